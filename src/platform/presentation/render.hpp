// What the scene draws: mesh renderers with materials, sprite renderers and lights; and the frame's
// draw record that tests read and the desktop front end turns into pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/ordered_slots.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

/// Surface of a mesh: a colour (multiplied with the texture, if any).
struct Material {
  std::string name = "Default";
  Color color = Color::white();
  TextureRef texture;
  bool unlit = false;  ///< ignores the lights (flat colour)
};
using MaterialRef = std::shared_ptr<Material>;

/// A material in scene data: {"color": [r, g, b, a], "texture": {"asset": ...}, "unlit": false,
/// "name": "..."}. Every renderer that names the same map shares one material.
template <>
struct FieldCodec<MaterialRef> {
  static std::string type_name() { return "material"; }
  static std::optional<Resolver<MaterialRef>> decode(const Value& v, DecodeContext& ctx,
                                                     std::string& expected);
  static Value encode(const MaterialRef& m);
};

/// Draws a mesh with a material. `own_material()` gives the renderer its own copy on first use (so
/// changing it leaves the other users of the shared material alone); `shared_material()` does not.
class MeshRenderer : public Component {
 public:
  SG_FIELDS_BEGIN(MeshRenderer);
  SG_FIELD(MeshRef, mesh);          ///< "builtin:cube", "builtin:sphere", ..., or a glTF file
  SG_FIELD(MaterialRef, material);  ///< the material as configured (may be shared)
  SG_FIELD(bool, cast_shadows) = true;

 private:
  friend class Presentation;
  SG_STATE(MaterialRef, own_);             ///< its own copy of the material, once asked for
  SG_STATE(uint64_t, visible_frame_) = 0;  ///< the last drawn frame in which a camera saw it
  SG_FIELDS_END();

 public:
  void on_enabled();
  void on_disabled();

  /// This renderer's own material (copied from the configured one the first time).
  Material& own_material();
  /// The configured material (shared with other renderers); a default one when none is set.
  Material& shared_material();
  /// Whether some camera saw this renderer in the last drawn frame.
  bool is_visible() const { return visible_frame_ != 0 && visible_frame_ == seen_check_frame(); }
  /// World-space bounding sphere (kept from the last call while the object and the mesh stay put).
  void world_bounds(Vec3& center, float& radius) const;

 private:
  uint64_t seen_check_frame() const;
  /// Brings the kept bounds and world matrix up to date with the transform and the mesh.
  void update_placement() const;
  // What the draw record needs of the world pose, kept while it stands still: most renderers of a
  // scene never move, and these were computed for each of them every frame.
  mutable const Mesh* placed_mesh_ = nullptr;
  mutable uint32_t placed_version_ = 0;
  mutable bool placed_ = false;
  mutable float world_radius_ = 0;
  mutable Vec3 world_center_;
  mutable Mat4 world_;
  uint32_t draw_slot_ = UINT32_MAX;  // its place in the drawing model's list, while enabled
};

/// Draws a sprite (a texture at `pixels_per_unit`) facing the object's forward axis.
class SpriteRenderer : public Component {
 public:
  SG_FIELDS_BEGIN(SpriteRenderer);
  SG_FIELD(SpriteRef, sprite);
  SG_FIELD(Color, color) = Color::white();
  SG_FIELD(float, pixels_per_unit) = 100;
  SG_FIELD(bool, flip_x) = false;
  SG_FIELD(bool, flip_y) = false;
  SG_FIELD(int, sorting_order) = 0;

 private:
  friend class Presentation;
  SG_STATE(uint64_t, visible_frame_) = 0;  ///< the last drawn frame in which a camera saw it
  SG_FIELDS_END();

 public:
  void on_enabled();
  void on_disabled();
  /// Size in world units of the sprite's picture (0 when none).
  Vec2 world_size() const;
  /// Whether some camera saw this sprite in the last drawn frame.
  bool is_visible() const;
};

/// A light. The desktop uses the first directional light and up to 8 point/spot lights.
class Light : public Component {
 public:
  enum class Kind : uint8_t { Directional, Point, Spot };
  SG_FIELDS_BEGIN(Light);
  SG_FIELD(std::string, type) = "directional";  ///< "directional", "point" or "spot"
  SG_FIELD(Color, color) = Color::white();
  SG_FIELD(float, intensity) = 1;
  SG_FIELD(float, range) = 10;       ///< units (point and spot)
  SG_FIELD(float, spot_angle) = 30;  ///< degrees (spot)
  SG_FIELDS_END();
  void on_enabled();
  void on_disabled();
  Kind kind() const;
};

/// One thing drawn in a frame.
struct DrawItem {
  enum class Kind : uint8_t { Mesh, Sprite };
  Kind kind = Kind::Mesh;
  const Camera* camera = nullptr;
  const Component* renderer = nullptr;
  const Mesh* mesh = nullptr;
  const Texture* texture = nullptr;
  Color color;
  bool unlit = false;
  Mat4 world;  ///< object to world (sprites: scaled to their world size)
};

/// One light as drawn.
struct LightItem {
  Light::Kind kind = Light::Kind::Directional;
  Vec3 position, direction;
  Color color;
  float intensity = 1, range = 10, spot_angle = 30;
};

/// One camera's part of a frame.
struct CameraPass {
  const Camera* camera = nullptr;
  Mat4 view, projection;
  ViewRect pixels;
  Color background;
  bool clear_depth_only = false;
  size_t first_item = 0, item_count = 0;  ///< range of the frame's items
};

/// The drawing model (a game service and system): keeps the lists of renderers and lights,
/// advances animation after the every-frame hooks, and records the frame's draw list.
class Presentation : public System {
 public:
  explicit Presentation(Game& game);
  ~Presentation() override;

  /// The frame's draw record (valid until the next frame's drawing).
  const std::vector<CameraPass>& passes() const { return passes_; }
  const std::vector<DrawItem>& items() const { return items_; }
  const std::vector<LightItem>& lights() const { return light_items_; }

  /// Runs before the GUI pass: animation, then the draw record.
  void draw_scene() override;

  // Registration (the components call these when enabled and disabled).
  void add(MeshRenderer* r);
  void remove(MeshRenderer* r);
  void add(SpriteRenderer* r);
  void remove(SpriteRenderer* r);
  void add(Light* l);
  void remove(Light* l);
  /// The enabled mesh renderers, in the order they were enabled.
  const std::vector<MeshRenderer*>& mesh_renderers() { return meshes_.dense(); }
  const std::vector<SpriteRenderer*>& sprite_renderers() const { return sprites_; }
  /// The frame counter of the last draw record.
  uint64_t drawn_frame() const { return drawn_frame_; }

  /// Hooks other models run at the start of the drawing (animation registers here).
  std::vector<std::function<void()>> before_draw;
  /// Materials named in scene data, shared by every renderer that names them.
  std::map<std::string, MaterialRef, std::less<>> named_materials;

 private:
  Game& game_;
  // In the order they were enabled (the draw order); a level's thousands leave in one frame.
  OrderedSlots<MeshRenderer, &MeshRenderer::draw_slot_> meshes_;
  std::vector<SpriteRenderer*> sprites_;
  std::vector<Light*> lights_;
  std::vector<CameraPass> passes_;
  std::vector<DrawItem> items_;
  std::vector<LightItem> light_items_;
  uint64_t drawn_frame_ = 0;
};

/// The game's drawing model (installed, and added as a system, on first use).
Presentation& presentation_of(Game& game);

}  // namespace sg
