// Cameras: field of view, clip planes, drawing order, viewport, and the conversions between screen
// pixels (origin bottom left, like touches) and world points.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/base/math.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Game;

/// The screen the game draws to, and how often it wants frames. Headless it is a plain setting.
struct Screen {
  int width = 1920, height = 1080;  ///< pixels
  bool fullscreen = false;
  int target_frame_rate = -1;  ///< frames per second; -1 = the platform's default (60 on the desktop)
  int vsync_count = 1;         ///< 0 = no vertical sync (the target frame rate paces frames)
  bool sleep_allowed = true;   ///< the phone may dim its screen
  float dpi = 0;               ///< pixels per inch where the platform knows it, else 0
  // What the player asks of the picture (the settings screen sets them):
  float text_scale = 1;        ///< labels of the UI and the GUI are drawn this much larger
  bool left_handed = false;    ///< the on-screen controls are mirrored left for right
  bool shape_markers = false;  ///< markers tell targets apart by shape as well as by colour
  /// Changes the resolution (the desktop resizes its window).
  void set_resolution(int w, int h, bool full) { width = w, height = h, fullscreen = full; }
  float aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
  /// The UI is laid out for a screen of this size (the headless one); on another screen its pixel
  /// positions, sizes and font sizes are scaled by `ui_scale`, so every element stays in view.
  static constexpr float kUiReferenceWidth = 1920, kUiReferenceHeight = 1080;
  /// The UI's scale on this screen: the largest that fits the reference size in both directions.
  float ui_scale() const {
    if (width <= 0 || height <= 0) return 1.0f;
    float sx = static_cast<float>(width) / kUiReferenceWidth,
          sy = static_cast<float>(height) / kUiReferenceHeight;
    return sx < sy ? sx : sy;
  }
};

/// The game's screen settings (a service, installed on first use).
Screen& screen_of(Game& game);

/// A rectangle in pixels or in viewport fractions: left, bottom, width, height.
struct ViewRect {
  float x = 0, y = 0, width = 1, height = 1;
  constexpr bool operator==(const ViewRect&) const = default;
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

/// A rectangle in scene data: [x, y, width, height].
template <>
struct FieldCodec<ViewRect> {
  static std::string type_name() { return "rectangle"; }
  static std::optional<Resolver<ViewRect>> decode(const Value& v, DecodeContext&, std::string& expected) {
    auto n = detail::numbers(v, 4, 4);
    if (!n) return expected = "a list of 4 numbers [x, y, width, height]", std::nullopt;
    return detail::constant(ViewRect{(*n)[0], (*n)[1], (*n)[2], (*n)[3]});
  }
  static Value encode(ViewRect r) { return detail::number_list({r.x, r.y, r.width, r.height}); }
};

/// What a camera sees, worked out once for many visibility tests.
struct ViewVolume {
  Vec3 position;
  Quat inverse_rotation;
  Vec2 extents;  ///< half width and height of the view at depth 1
  Vec2 slack;    ///< sqrt(1 + extent²): how a radius widens the side planes
  float near_clip = 0.3f, far_clip = 1000;
  /// Whether a sphere (world centre, radius) is at least partly inside.
  bool sees(Vec3 center, float radius) const {
    Vec3 local = inverse_rotation * (center - position);
    if (local.z + radius < near_clip || local.z - radius > far_clip) return false;
    return std::fabs(local.x) <= local.z * extents.x + radius * slack.x &&
           std::fabs(local.y) <= local.z * extents.y + radius * slack.y;
  }
};

/// A view into the scene. Cameras draw in increasing `depth`; the main camera is the first enabled
/// camera on an active object tagged "MainCamera", else the enabled camera with the lowest depth.
class Camera : public Component {
 public:
  SG_FIELDS_BEGIN(Camera);
  SG_FIELD(float, field_of_view) = 60;  ///< vertical, degrees
  SG_FIELD(float, near_clip) = 0.3f;    ///< units
  SG_FIELD(float, far_clip) = 1000;     ///< units
  SG_FIELD(float, depth) = 0;           ///< drawing order: greater draws later (on top)
  SG_FIELD(ViewRect, viewport);         ///< fractions of the screen
  SG_FIELD(Color, background){0.19f, 0.30f, 0.47f, 1};
  SG_FIELD(bool,
           clear_depth_only) = false;  ///< draws over the cameras before it without clearing their colour
  SG_FIELD(int, culling_mask) = -1;    ///< layers drawn (bit per layer)
  SG_FIELDS_END();
  void on_enabled();
  void on_disabled();

  /// The camera's pixel rectangle on the current screen.
  ViewRect pixel_rect() const;
  /// The world point at screen pixel (p.x, p.y) and `p.z` units in front of the camera.
  Vec3 screen_to_world(Vec3 p) const;
  /// Screen pixel (x, y) of a world point, and its depth in front of the camera in z (negative behind).
  Vec3 world_to_screen(Vec3 world) const;
  /// Viewport fractions (0..1 across the camera's rectangle) of a world point, depth in z.
  Vec3 world_to_viewport(Vec3 world) const;
  /// The ray from the camera through screen pixel (x, y): origin on the near plane, unit direction.
  void screen_ray(Vec2 pixel, Vec3& origin, Vec3& direction) const;
  /// World to camera space (the camera looks along +Z in its own space; the matrix flips to -Z for GL).
  Mat4 view_matrix() const;
  /// Perspective projection for the camera's rectangle.
  Mat4 projection_matrix() const;
  /// Whether a sphere (world centre, radius) is at least partly inside the camera's view volume.
  bool sees_sphere(Vec3 center, float radius) const { return view_volume().sees(center, radius); }
  /// The view volume as it stands now.
  ViewVolume view_volume() const;
};

/// The main camera (see Camera), or null.
Camera* main_camera(Game& game);
/// Every enabled camera on an active object, in drawing order (depth, then creation).
const std::vector<Camera*>& cameras(Game& game);

}  // namespace sg
