// What a player sees of each shot beside the rifle itself: the muzzle flash and the view's kick as
// the shot leaves, a hit marker and a line that says whether the shot hit a target and how far, and the
// rifle's ammunition (chamber, magazine, reserve) in a corner. It only listens to the rifle and bullet
// events; the rifle's own rules stay in Gun_2.
#pragma once

#include <string>
#include <string_view>

#include "core/bullet.hpp"
#include "core/gun_2.hpp"
#include "platform/base/handle.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

struct RaycastHit;

/// Whether a bullet's hit on `struck` is a hit on a target: something there takes the bullet's
/// damage message (the tracked bullet's goes up through the ancestors too) or reacts to the hit.
/// The ground, walls and scenery are none.
bool is_target(const Component& bullet, const SceneObject& struck);

class RifleHud : public Component {
 public:
  SG_FIELDS_BEGIN(RifleHud);
  SG_FIELD(Handle<Gun_2>, Rifle);              ///< the rifle shown and heard
  SG_FIELD(Handle<SceneObject>, MuzzleFlash);  ///< shown for `FlashTime` after each shot
  SG_FIELD(float, FlashTime) = 0.06f;          ///< seconds of game time the flash shows
  SG_FIELD(float, ShotKick) = 1.2f;            ///< degrees the view kicks up on a shot (through the rig)
  SG_FIELD(float, HitMarkerTime) = 0.4f;       ///< seconds the hit marker shows
  SG_FIELD(float, HitTextTime) = 2.5f;         ///< seconds the line naming the last hit shows
  SG_FIELD(int, FontSize) = 22;                ///< pixels on a 720-pixel-high screen
  SG_FIELD(bool, Visible) = true;              ///< draw the HUD (the flash and the kick stay)

 private:
  SG_STATE(double, flash_until_) = -1;  // game time the flash goes out (< 0: not showing)
  SG_STATE(double, hit_time_) = -1e9;   // game time of the last hit
  SG_STATE(std::string, hit_what_);     // the last hit object's name
  SG_STATE(float, hit_distance_) = 0;   // metres from the rifle's view
  SG_STATE(bool, hit_target_) = false;  // the last hit struck a target (see is_target)
  SG_FIELDS_END();

 public:
  void on_created();
  void on_frame();
  void on_gui();
  void on_destroyed();

  /// The ammunition line, as the HUD shows it ("Chamber 1   Magazine 4/5   Reserve 20").
  std::string ammo_text() const;
  /// Room for the ammunition line: three whole numbers and the longest notes.
  static constexpr size_t kAmmoTextRoom = 160;
  /// The ammunition line written into `buf` (no allocation: the HUD draws it every frame).
  std::string_view ammo_text(char (&buf)[kAmmoTextRoom]) const;
  /// The line telling the last hit ("" when none shows): "HIT  40.0 m" on a target, "MISS" elsewhere.
  std::string hit_text() const;
  /// The same into `out`, keeping its room.
  void hit_text(std::string& out) const;
  /// Whether the hit marker shows this frame.
  bool marker_shown() const;

 private:
  void shot(const Gun_2& gun);
  void hit(const Component& bullet, const RaycastHit& h);

  int shot_listener_ = 0, hit_listener_ = 0;
  TextureRef white_;      // the marker's dots
  std::string hit_line_;  // room for the hit line the GUI pass draws
};

}  // namespace sg
