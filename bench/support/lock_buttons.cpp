/*
 * Supplies two workloads over the same number of buttons. One builds a game with a grid of
 * buttons, optionally attaches a lock component to each, and steps it until it settles; the other
 * reads flags from a store and writes plain buttons directly, with no game stepping. Both set the
 * same two flags first, so the checks meet set and unset keys alike.
 */
#include "support/lock_buttons.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "economy/unlock_flags.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg::bench {
namespace {
constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kSettle = 120;         // frames
constexpr std::array<const char*, 4> kLocks = {"LockGun1", "Gun2", "Luck_Button2", "LockButton_"};
}  // namespace

std::unique_ptr<Game> lock_button_screen(bool locked) {
  auto g = std::make_unique<Game>();
  install_presentation(*g);
  set_flag(g->store(), keys::Gun1);
  set_flag(g->store(), keys::b2);
  for (int i = 0; i < kLockButtons; ++i) {
    SceneObject& o = g->create_object("Item" + std::to_string(i));
    Button& b = o.add<Button>();
    // Ten to a row, 190 apart across and 160 apart between rows: item 23 is column 3 of row 2, so
    // it lands at (-330, -80).
    b.position = {static_cast<float>(-900 + (i % 10) * 190), static_cast<float>(-400 + (i / 10) * 160)};
    b.text = "Item";
    if (!locked) continue;
    // Lock classes are created by name in rotation, so item 5 gets kLocks[1], "Gun2". The name
    // must be registered, since the result is dereferenced at once.
    Component& lock = o.add(*Registry::find(kLocks[static_cast<size_t>(i) % kLocks.size()]));
    // Each lock's `buybutton` is the button beside it.
    if (auto* l = dynamic_cast<FlagLock<"LockGun1">*>(&lock)) l->buybutton = b;
    if (auto* l = dynamic_cast<FlagLock<"Gun2">*>(&lock)) l->buybutton = b;
    if (auto* l = dynamic_cast<FlagLock<"Luck_Button2">*>(&lock)) l->buybutton = b;
    if (auto* l = dynamic_cast<FlagLock<"LockButton_">*>(&lock)) l->buybutton = b;
  }
  for (int i = 0; i < kSettle; ++i) g->step(kFrame);
  return g;
}

void bare_flag_reads(benchmark::State& state) {
  PersistentStore store(":memory:");
  set_flag(store, keys::Gun1);
  set_flag(store, keys::b2);
  const IntKey flags[] = {keys::Gun1, keys::Gun2, keys::b2, keys::NexLev};
  std::vector<Button> buttons(kLockButtons);
  for (auto _ : state) {
    for (int i = 0; i < kLockButtons; ++i) {
      // Button 5 reads flags[1], Gun2, which is not set above, so the key's own default goes along
      // with the read.
      const IntKey& k = flags[i % 4];
      buttons[static_cast<size_t>(i)].interactable = store.get_int(k.name(), k.def()) != 0;
    }
    // Together these two calls make the buttons' memory count as observed; otherwise the compiler
    // could drop the stores being measured.
    benchmark::DoNotOptimize(buttons.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace sg::bench
