// The two animator slots of the head-up display: game-wide references that the announcement
// animators put themselves in, so components anywhere can play a state on them without holding
// references of their own.
#pragma once

#include <string_view>

#include "platform/base/handle.hpp"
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

/// One row per filler class: the slot it fills.
struct SlotFillerRow {
  AnimSlot slot;
};

/// On its first frame, puts the animator of its own object in its slot (the last to run wins).
template <const SlotFillerRow& R>
class SlotFiller : public Component {
 public:
  void on_first_frame();
};

inline constexpr SlotFillerRow aC1__row{.slot = AnimSlot::anim1};
inline constexpr SlotFillerRow aC2__row{.slot = AnimSlot::anim2};
using aC1_ = SlotFiller<aC1__row>;
using aC2_ = SlotFiller<aC2__row>;

}  // namespace sg
