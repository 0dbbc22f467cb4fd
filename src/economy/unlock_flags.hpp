// The bought flags: the setters that write them when the scene switches them on, the lock buttons
// that keep a button unusable until their flag is set (every frame, so a purchase unlocks at once),
// and the covers that hide a locked item until its flag is set (read when their scene starts).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// When a setter acts.
enum class SetterWhen { FirstFrame, Enabled };

/// What tells the setters apart: one row per class, read across as "at WHEN, set KEY to 1, then play
/// STATE on the slot `anim1`".
struct UnlockSetterRow {
  const char* name;
  SetterWhen when;
  std::optional<IntKey> key;    ///< the flag it sets, if any
  std::string_view anim_state;  ///< a state played on `anim1` after it ("": none)
};

// clang-format off
inline constexpr UnlockSetterRow kUnlockSetters[] = {
  {.name = "UnlockGun1",     .when = SetterWhen::FirstFrame, .key = keys::Gun1,    .anim_state = ""},
  {.name = "Gun2Unlock",     .when = SetterWhen::FirstFrame, .key = keys::Gun2,    .anim_state = ""},
  {.name = "Unlocksvd",      .when = SetterWhen::FirstFrame, .key = keys::svd,     .anim_state = ""},
  {.name = "Unlockm24",      .when = SetterWhen::FirstFrame, .key = keys::m24,     .anim_state = ""},
  {.name = "Unlock50c",      .when = SetterWhen::FirstFrame, .key = keys::k50c,    .anim_state = ""},
  {.name = "Unlock_Button2", .when = SetterWhen::FirstFrame, .key = keys::b2,      .anim_state = ""},
  {.name = "UnlockNexLevB",  .when = SetterWhen::Enabled,    .key = keys::NexLev,  .anim_state = "l2"},
  {.name = "aC1_play_gun1",  .when = SetterWhen::FirstFrame, .key = std::nullopt,  .anim_state = "uGun1"},
};
// clang-format on

/// The flag a component of class `class_name` sets, if it is a setter that sets one.
std::optional<IntKey> flag_set_by(std::string_view class_name);

template <ClassName N>
class UnlockSetter : public Component {
  static constexpr const UnlockSetterRow& R = row_named(kUnlockSetters, N.view());

 public:
  void on_first_frame() requires(R.when == SetterWhen::FirstFrame) { act(); }
  void on_enabled() requires(R.when == SetterWhen::Enabled) { act(); }

 private:
  void act();
};

/// What tells the locks apart: one row per class. A lock button makes `buybutton` usable while its
/// flag is non-zero, every frame; a cover shows `enabObj` only while its flag is 0, read on its first
/// frame (so a cover goes the next time its scene starts).
struct FlagLockRow {
  const char* name;
  IntKey key;
  bool cover;  ///< a cover (first frame) rather than a lock button (every frame)
};

// clang-format off
inline constexpr FlagLockRow kFlagLocks[] = {
  {.name = "LockGun1",     .key = keys::Gun1,    .cover = false},
  {.name = "Gun2",         .key = keys::Gun2,    .cover = false},
  {.name = "Luck_Button2", .key = keys::b2,      .cover = false},
  {.name = "LockButton_",  .key = keys::NexLev,  .cover = false},
  {.name = "Luck50c",      .key = keys::k50c,    .cover = true},
  {.name = "Luckm24",      .key = keys::m24,     .cover = true},
  {.name = "Lucksvd",      .key = keys::svd,     .cover = true},
};
// clang-format on

template <ClassName N>
class FlagLock : public Component {
  static constexpr const FlagLockRow& R = row_named(kFlagLocks, N.view());

 public:
  SG_FIELDS_BEGIN(FlagLock);
  SG_FIELD_IF(!R.cover, int32_t, NexLevbutton) = 0;    ///< the flag value last read
  SG_FIELD_IF(!R.cover, Handle<Button>, buybutton);    ///< the button it locks
  SG_FIELD_IF(R.cover, int32_t, EnabObj) = 0;          ///< the flag value read
  SG_FIELD_IF(R.cover, Handle<SceneObject>, enabObj);  ///< the cover
  SG_FIELDS_END();

  void on_frame() requires(!R.cover) { follow_flag(); }
  void on_first_frame() requires(R.cover) { place_cover(); }

 private:
  void follow_flag();
  void place_cover();
};

}  // namespace sg
