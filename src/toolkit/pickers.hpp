// What the player picks from: a carousel that shows one of its object's children at a time (the
// character browser's left and right buttons), and three buttons of which the pressed one stays
// unusable until another is pressed.
#pragma once

#include <vector>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Button;

/// The carousels: one row per class (the two are alike).
struct CarouselRow {
  const char* name;
};

// clang-format off
inline constexpr CarouselRow kCarousels[] = {
  {.name = "EntityArray"},
  {.name = "EntityArray1"},
};
// clang-format on

/// On its first frame takes its object's children, in child order, as the list, hides them all and
/// shows the one at `index`. `ToggleRight` and `ToggleLeft` hide the shown entry and show the next
/// or the previous one, going round at the ends. The index lives only in the component. An index
/// outside the list is taken as 0 (said once); with no children the actions do nothing.
template <ClassName N>
class Carousel : public Component {
  static constexpr const CarouselRow& R = row_named(kCarousels, N.view());

 public:
  SG_FIELDS_BEGIN(Carousel);
  SG_FIELD(int, index) = 0;
  SG_STATE(std::vector<Handle<SceneObject>>, CharacterListLoadScene);  ///< built on the first frame
  SG_FIELDS_END();

  static void describe(ClassBuilder<Carousel>& c);
  void on_first_frame();
  void ToggleRight() { step(+1); }
  void ToggleLeft() { step(-1); }

 private:
  void step(int by);
  void show(bool on);
};

/// Three exclusive choices: `pick1` makes `pick1_` not interactable and the other two interactable,
/// and so on for `pick2` and `pick3`.
class DisableButtons_ : public Component {
 public:
  SG_FIELDS_BEGIN(DisableButtons_);
  SG_FIELD(Handle<Button>, pick1_);
  SG_FIELD(Handle<Button>, pick2_);
  SG_FIELD(Handle<Button>, pick3_);
  SG_FIELDS_END();

  static void describe(ClassBuilder<DisableButtons_>& c);
  void pick1() { pick(0); }
  void pick2() { pick(1); }
  void pick3() { pick(2); }

 private:
  void pick(int chosen);
};

}  // namespace sg
