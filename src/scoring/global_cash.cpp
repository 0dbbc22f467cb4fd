/*
 * Copies the shared cash balance to a label each frame and pays the adder rows through
 * `change_cash`, so a payment reaches the label through the shared total, with no call between the
 * components.
 */
#include "scoring/global_cash.hpp"

#include <string>

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void GlobalCash::on_first_frame() { CashValue = load_cash(game()); }

void GlobalCash::on_frame() {
  CashValue = game().shared<GlobalCashShared>().TotalCash;
  if (Label* l = CashDisplay.get()) l->text = std::to_string(CashValue);
}

SG_COMPONENT(GlobalCash);

// The `requires` clauses leave each row one hook: `takecash` takes 100 on its first frame,
// `addcash100` pays 100 at every enabling.
template <const CashAdderRow& R>
void CashAdder<R>::on_first_frame() requires(R.when == CashWhen::FirstFrame) {
  change_cash(game(), R.amount);
}

template <const CashAdderRow& R>
void CashAdder<R>::on_enabled() requires(R.when == CashWhen::Enabled) {
  change_cash(game(), R.amount);
}

SG_FAMILY_COMPONENT(addcash, CashAdder, addcash_row);
SG_FAMILY_COMPONENT(addcash10, CashAdder, addcash10_row);
SG_FAMILY_COMPONENT(addcash50, CashAdder, addcash50_row);
SG_FAMILY_COMPONENT(addcash100, CashAdder, addcash100_row);
SG_FAMILY_COMPONENT(takecash, CashAdder, takecash_row);

}  // namespace sg
