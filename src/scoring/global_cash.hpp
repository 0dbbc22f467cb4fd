// The cash balance on screen, and the small components that add or take a fixed amount of it. The
// balance itself is `GlobalCashShared::TotalCash` (core/saved_state.hpp), changed only through
// `change_cash`, which loads the stored balance before its first change, so no order of first
// frames can lose stored cash.
#pragma once

#include <cstdint>

#include "platform/base/handle.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Reloads the balance from the store when its scene starts and shows it every frame.
class GlobalCash : public Component {
 public:
  SG_FIELDS_BEGIN(GlobalCash);
  SG_FIELD(int32_t, CashValue) = 0;       ///< a copy of the balance, refreshed every frame
  SG_FIELD(Handle<Label>, CashDisplay);   ///< shows the balance as a bare number
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

/// When an adder pays.
enum class CashWhen { FirstFrame, Enabled };

/// One row per adder class: the amount and when it is paid.
struct CashAdderRow {
  int32_t amount;
  CashWhen when;
};

/// Changes the balance by its row's amount, once on its first frame or at every enabling.
template <const CashAdderRow& R>
class CashAdder : public Component {
 public:
  void on_first_frame() requires(R.when == CashWhen::FirstFrame);
  void on_enabled() requires(R.when == CashWhen::Enabled);
};

inline constexpr CashAdderRow addcash_row{.amount = 5000, .when = CashWhen::FirstFrame};
inline constexpr CashAdderRow addcash10_row{.amount = 10, .when = CashWhen::FirstFrame};
inline constexpr CashAdderRow addcash50_row{.amount = 50, .when = CashWhen::FirstFrame};
inline constexpr CashAdderRow addcash100_row{.amount = 100, .when = CashWhen::Enabled};
inline constexpr CashAdderRow takecash_row{.amount = -100, .when = CashWhen::FirstFrame};
using addcash = CashAdder<addcash_row>;
using addcash10 = CashAdder<addcash10_row>;
using addcash50 = CashAdder<addcash50_row>;
using addcash100 = CashAdder<addcash100_row>;
using takecash = CashAdder<takecash_row>;

}  // namespace sg
