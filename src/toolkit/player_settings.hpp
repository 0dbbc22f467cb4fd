// What the player sets about sound, frames and the screen, kept in the store under keys of its own
// (`kSettingsKeys`, beside the saved state's and with the same rules), read on first use and
// written at once when they change, and applied at once: the loudness while the sound switch
// ("volume" of the saved state) is on, the frame-rate cap and the resolution. A stored value out of
// range reads as the nearest sound one.
//
// The components of the scenes defer to the player: `SetTargetFrameRate` keeps the player's cap
// instead of its own `target` once the player has chosen one, and `resulation` the player's
// resolution instead of 640 x 480.
#pragma once

#include <array>
#include <cstdint>

#include "core/saved_keys.hpp"

namespace sg {

class Game;

/// The settings' store keys.
inline constexpr std::array<SavedKey, 7> kSettingsKeys{{
    detail::float_row("SoundLevel", 1.0f),  // 0..1: how loud the game is while the sound switch is on
    detail::int_row("FrameRateCap", 0),     // frames per second the player chose; 0: the scene's
    detail::int_row("ResolutionWidth", 0),  // pixels the player chose (with the height); 0: the scene's
    detail::int_row("ResolutionHeight", 0),
    detail::int_row("LeftHanded", 0),    // 1: the on-screen controls are mirrored left for right
    detail::int_row("LargeText", 0),     // 1: labels are drawn larger
    detail::int_row("ShapeMarkers", 0),  // 1: hit markers and the waypoint differ by shape, not colour alone
}};

/// The frame-rate caps the settings offer (frames per second).
inline constexpr std::array<int32_t, 4> kFrameRateCaps{30, 60, 90, 120};
/// Sizes the settings offer, pixels; a window that cannot take one keeps what it got.
struct Resolution {
  int32_t width, height;
};
inline constexpr std::array<Resolution, 4> kResolutions{{{640, 480}, {1280, 720}, {1600, 900}, {1920, 1080}}};
/// What `resulation` sets where the player has chosen nothing.
inline constexpr Resolution kSceneResolution{640, 480};
/// How much larger labels are with large text.
inline constexpr float kLargeTextScale = 1.35f;
/// The largest frame-rate cap taken from the store; a larger one reads as this.
inline constexpr int32_t kMaxFrameRate = 240;
/// The largest side of a resolution taken from the store, pixels.
inline constexpr int32_t kMaxResolutionSide = 8192;

/// The game's player settings (`player_settings_of`).
class PlayerSettings {
 public:
  explicit PlayerSettings(Game& game);

  /// The sound switch ("volume": 50 on, anything else off) and the loudness while it is on.
  bool sound_on() const;
  void set_sound_on(bool on);
  float sound_level() const { return sound_level_; }
  /// 0..1; a value that is no number is refused.
  void set_sound_level(float level);

  /// The player's frame-rate cap, or 0 while the player has chosen none.
  int32_t frame_rate_cap() const { return frame_rate_cap_; }
  /// Sets the cap (0: the scenes' own) and applies it at once.
  void set_frame_rate_cap(int32_t fps);

  /// The player's resolution, or {0, 0} while the player has chosen none.
  Resolution resolution() const { return resolution_; }
  /// Sets it ({0, 0}: the scenes' own) and applies it at once, in a window (not full screen).
  void set_resolution(Resolution r);

  bool left_handed() const { return left_handed_; }
  void set_left_handed(bool on);
  bool large_text() const { return large_text_; }
  void set_large_text(bool on);
  bool shape_markers() const { return shape_markers_; }
  void set_shape_markers(bool on);

  /// Puts every setting into effect (the sound's loudness, the cap, the resolution, the layout).
  void apply();
  /// Puts the loudness into effect: the sound level while the switch is on, silence while it is off.
  void apply_sound();

 private:
  Game& game_;
  float sound_level_;
  int32_t frame_rate_cap_;
  Resolution resolution_;
  bool left_handed_, large_text_, shape_markers_;
};

/// The game's player settings, read from the store (and applied) on first use.
PlayerSettings& player_settings_of(Game& game);

}  // namespace sg
