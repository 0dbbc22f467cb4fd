/*
 * Loads the stored cash balance on the first frame, then copies the shared balance every frame and
 * prints it on a label.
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

SG_FAMILY(CashAdder, kCashAdders);

}  // namespace sg
