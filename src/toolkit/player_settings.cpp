/*
 * Keeps the player's settings in memory, in the store and in effect together. The constructor
 * reads and cleans the stored values without applying them; each setter cleans its input, writes
 * it to the store and then applies it. The sound switch is the exception, as it is read from the
 * saved state whenever it is needed and has no copy here.
 */
#include "toolkit/player_settings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/saved_state.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

namespace {
// These are positions in kSettingsKeys, so the order must match its rows; a row inserted there
// without its entry here would make settings read each other's keys.
enum KeyIndex : size_t {
  kSoundLevel,
  kFrameRateCap,
  kWidth,
  kHeight,
  kLeftHanded,
  kLargeText,
  kShapeMarkers
};
const SavedKey& key(KeyIndex i) { return kSettingsKeys[i]; }
int32_t read_int(const PersistentStore& s, KeyIndex i) { return s.get_int(key(i).name, key(i).int_default); }
bool read_flag(const PersistentStore& s, KeyIndex i) { return read_int(s, i) != 0; }

/// The loud `value` as the store may hold it: a number in 0..1.
float sound_level_of(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
// Zero and below mean no cap, and 500 becomes 240.
int32_t cap_of(int32_t fps) { return fps <= 0 ? 0 : std::min(fps, kMaxFrameRate); }
// A size counts only if both sides are positive: 1280 x 0 becomes {0, 0}, so a width above 0
// guarantees a usable height too.
Resolution resolution_of(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {0, 0};
  return {std::min(w, kMaxResolutionSide), std::min(h, kMaxResolutionSide)};
}
}  // namespace

PlayerSettings::PlayerSettings(Game& game)
    : game_(game),
      sound_level_(
          sound_level_of(game.store().get_float(key(kSoundLevel).name, key(kSoundLevel).float_default))),
      frame_rate_cap_(cap_of(read_int(game.store(), kFrameRateCap))),
      resolution_(resolution_of(read_int(game.store(), kWidth), read_int(game.store(), kHeight))),
      left_handed_(read_flag(game.store(), kLeftHanded)),
      large_text_(read_flag(game.store(), kLargeText)),
      shape_markers_(read_flag(game.store(), kShapeMarkers)) {}

// Exactly 50 counts as on. Reading the store each time means a switch changed elsewhere is picked
// up by the next apply_sound().
bool PlayerSettings::sound_on() const { return read_key(game_.store(), keys::volume) == 50; }

void PlayerSettings::set_sound_on(bool on) {
  write_key(game_.store(), keys::volume, on ? 50 : 0);
  apply_sound();
}

void PlayerSettings::set_sound_level(float level) {
  // A non-finite level is dropped before anything changes; without this check sound_level_of()
  // would turn it into full loudness.
  if (!std::isfinite(level)) return;
  sound_level_ = sound_level_of(level);
  game_.store().set_float(key(kSoundLevel).name, sound_level_);
  apply_sound();
}

void PlayerSettings::set_frame_rate_cap(int32_t fps) {
  frame_rate_cap_ = cap_of(fps);
  game_.store().set_int(key(kFrameRateCap).name, frame_rate_cap_);
  apply();
}

void PlayerSettings::set_resolution(Resolution r) {
  resolution_ = resolution_of(r.width, r.height);
  game_.store().set_int(key(kWidth).name, resolution_.width);
  game_.store().set_int(key(kHeight).name, resolution_.height);
  apply();
}

void PlayerSettings::set_left_handed(bool on) {
  left_handed_ = on;
  game_.store().set_int(key(kLeftHanded).name, on ? 1 : 0);
  apply();
}

void PlayerSettings::set_large_text(bool on) {
  large_text_ = on;
  game_.store().set_int(key(kLargeText).name, on ? 1 : 0);
  apply();
}

void PlayerSettings::set_shape_markers(bool on) {
  shape_markers_ = on;
  game_.store().set_int(key(kShapeMarkers).name, on ? 1 : 0);
  apply();
}

// Switching off leaves sound_level_ alone, so switching on again brings back the earlier loudness.
void PlayerSettings::apply_sound() { audio_of(game_).master_volume = sound_on() ? sound_level_ : 0.0f; }

void PlayerSettings::apply() {
  apply_sound();
  Screen& s = screen_of(game_);
  // A cap of 0 writes nothing, leaving whatever rate is already set in force.
  if (frame_rate_cap_ > 0) s.target_frame_rate = frame_rate_cap_;
  // apply() runs after changes to unrelated settings too, so the comparison avoids resetting a
  // window that already has this size.
  if (resolution_.width > 0 && (s.width != resolution_.width || s.height != resolution_.height))
    s.set_resolution(resolution_.width, resolution_.height, false);
  s.left_handed = left_handed_;
  s.text_scale = large_text_ ? kLargeTextScale : 1.0f;
  s.shape_markers = shape_markers_;
}

// The first call creates the service and applies the stored settings; later calls return the same
// object without applying again.
PlayerSettings& player_settings_of(Game& game) {
  if (PlayerSettings* s = game.service<PlayerSettings>()) return *s;
  PlayerSettings& s = game.set_service(std::make_shared<PlayerSettings>(game));
  s.apply();
  return s;
}

}  // namespace sg
