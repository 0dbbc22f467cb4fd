#include "toolkit/animator_slots.hpp"

#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

bool play_on_slot(Game& game, AnimSlot slot, std::string_view state) {
  Animator* a = game.shared<AnimatorSlots>()[slot].get();
  if (!a) return false;
  a->play(state);
  return true;
}

template <ClassName N>
[[gnu::used]] void SlotFiller<N>::on_first_frame() {
  // An object without an animator empties the slot, as the last filler to run decides.
  game().template shared<AnimatorSlots>()[R.slot] = object().template get<Animator>();
}

SG_FAMILY(SlotFiller, kSlotFillers);

}  // namespace sg
