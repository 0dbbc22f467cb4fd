/*
 * Handles two kinds of choice made through buttons, whose handlers are registered by name in
 * describe(). The carousel keeps a list of child objects and an index into it, and each step hides
 * the old entry, moves the index and shows the new one. The three-button picker holds no choice of
 * its own: the buttons' interactable flags are the only record.
 */
#include "toolkit/pickers.hpp"

#include <string>

#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void Carousel<N>::describe(ClassBuilder<Carousel>& c) {
  c.action("ToggleRight", &Carousel::ToggleRight).action("ToggleLeft", &Carousel::ToggleLeft);
}

template <ClassName N>
[[gnu::used]] void Carousel<N>::on_first_frame() {
  CharacterListLoadScene.clear();
  const Transform& t = transform();
  for (size_t i = 0; i < t.child_count(); ++i) CharacterListLoadScene.emplace_back(&t.child(i).object());
  for (auto& entry : CharacterListLoadScene) entry->set_active(false);
  // An empty list stops here with index untouched; step() makes the same check, which also keeps
  // it from dividing by zero.
  if (CharacterListLoadScene.empty()) {
    warn_once("children", "it has no children to show; its buttons do nothing");
    return;
  }
  if (index < 0 || index >= static_cast<int>(CharacterListLoadScene.size())) {
    warn_once("index", "index " + std::to_string(index) + " is outside its " +
                           std::to_string(CharacterListLoadScene.size()) + " children; 0 is shown");
    index = 0;
  }
  show(true);
}

template <ClassName N>
[[gnu::used]] void Carousel<N>::show(bool on) {
  // An entry whose handle reads empty is passed over, yet step() still moves the index on to it.
  if (SceneObject* o = CharacterListLoadScene[static_cast<size_t>(index)].get()) {
    o->set_active(on);
    if (on) tell_toolkit(*this, [&] { return "shows " + std::to_string(index) + " '" + o->name() + "'"; });
  }
}

template <ClassName N>
[[gnu::used]] void Carousel<N>::step(int by) {
  const int n = static_cast<int>(CharacterListLoadScene.size());
  if (n == 0) return;
  // Hiding has to come before the index changes, since show() acts on the current index.
  show(false);
  // In C++ the remainder keeps the sign of the dividend, hence the added n: with n = 3, index 0
  // and by -1 give -1, then 2.
  index = ((index + by) % n + n) % n;
  show(true);
}

SG_FAMILY(Carousel, kCarousels);

void DisableButtons_::describe(ClassBuilder<DisableButtons_>& c) {
  c.action("pick1", &DisableButtons_::pick1)
      .action("pick2", &DisableButtons_::pick2)
      .action("pick3", &DisableButtons_::pick3);
}

void DisableButtons_::pick(int chosen) {
  Handle<Button>* buttons[] = {&pick1_, &pick2_, &pick3_};
  static constexpr const char* kNames[] = {"pick1_", "pick2_", "pick3_"};
  for (int i = 0; i < 3; ++i) {
    if (Button* b = buttons[i]->get())
      b->interactable = i != chosen;
    else
      warn_once(kNames[i], std::string(kNames[i]) + " is not set; it is left as it is");
  }
  tell_toolkit(*this, [&] { return "picked " + std::to_string(chosen + 1); });
}

SG_COMPONENT(DisableButtons_);

}  // namespace sg
