// The two animator slots of the head-up display: game-wide references that the announcement
// animators put themselves in, so components anywhere can play a state on them without holding
// references of their own.
#pragma once

#include <string_view>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Animator;
class Game;

/// Which slot.
enum class AnimSlot { anim1, anim2 };

/// The slots, shared by the whole running game (`game.shared<AnimatorSlots>()`); empty at start.
/// A slot reads empty again once its animator is destroyed.
struct AnimatorSlots {
  Handle<Animator> anim1;
  Handle<Animator> anim2;
  Handle<Animator>& operator[](AnimSlot s) { return s == AnimSlot::anim1 ? anim1 : anim2; }
};

/// Plays `state` on the animator in `slot`. False (and nothing played) when the slot is empty.
bool play_on_slot(Game& game, AnimSlot slot, std::string_view state);

/// What tells the filler classes apart: one row per class.
struct SlotFillerRow {
  const char* name;
  AnimSlot slot;  ///< the slot it fills
};

// clang-format off
inline constexpr SlotFillerRow kSlotFillers[] = {
  {.name = "aC1_", .slot = AnimSlot::anim1},
  {.name = "aC2_", .slot = AnimSlot::anim2},
};
// clang-format on

/// On its first frame, puts the animator of its own object in its slot (the last to run wins).
template <ClassName N>
class SlotFiller : public Component {
  static constexpr const SlotFillerRow& R = row_named(kSlotFillers, N.view());

 public:
  void on_first_frame();
};

}  // namespace sg
