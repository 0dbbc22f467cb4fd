// The cash balance on screen, and the small components that add or take a fixed amount of it. The
// balance itself is `GlobalCashShared::TotalCash` (core/saved_state.hpp), changed only through
// `change_cash`, which loads the stored balance before its first change, so no order of first
// frames can lose stored cash.
#pragma once

#include <cstdint>

#include "core/saved_state.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Reloads the balance from the store when its scene starts and shows it every frame.
class GlobalCash : public Component {
 public:
  SG_FIELDS_BEGIN(GlobalCash);
  SG_FIELD(int32_t, CashValue) = 0;      ///< a copy of the balance, refreshed every frame
  SG_FIELD(Handle<Label>, CashDisplay);  ///< shows the balance as a bare number
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

/// When an adder pays.
enum class CashWhen { FirstFrame, Enabled };

/// What tells the adder classes apart: one row per class, read across as "at WHEN, change COUNT by
/// AMOUNT".
struct CashAdderRow {
  const char* name;
  CashWhen when;                        ///< once on its first frame, or at every enabling
  int32_t (*count)(Game&, int32_t by);  ///< the count it changes, through that count's own rule
  int32_t amount;                       ///< how much; negative takes
};

// clang-format off
inline constexpr CashAdderRow kCashAdders[] = {
  {.name = "addcash",    .when = CashWhen::FirstFrame, .count = change_cash, .amount = 5000},
  {.name = "addcash10",  .when = CashWhen::FirstFrame, .count = change_cash, .amount = 10},
  {.name = "addcash50",  .when = CashWhen::FirstFrame, .count = change_cash, .amount = 50},
  {.name = "addcash100", .when = CashWhen::Enabled,    .count = change_cash, .amount = 100},
  {.name = "takecash",   .when = CashWhen::FirstFrame, .count = change_cash, .amount = -100},
};
// clang-format on

/// Changes its row's count by its row's amount, once on its first frame or at every enabling.
template <ClassName N>
class CashAdder : public Component {
  static constexpr const CashAdderRow& R = row_named(kCashAdders, N.view());

 public:
  void on_first_frame() requires(R.when == CashWhen::FirstFrame) { pay(); }
  void on_enabled() requires(R.when == CashWhen::Enabled) { pay(); }

 private:
  void pay() { R.count(game(), R.amount); }
};

}  // namespace sg
