/*
 * Decodes materials, keeps the lists of live renderers and lights, and builds each frame's draw
 * record from them. Components join their list when enabled and leave it when disabled. draw_scene
 * runs the hooks, records the lights, then lets each enabled camera append the meshes and sprites
 * it sees to one shared item list. Whatever a camera sees is stamped with the frame number, which
 * is how is_visible answers until the next drawing.
 */
#include "platform/presentation/render.hpp"

#include <algorithm>

#include "platform/runtime/game.hpp"

namespace sg {

// ----- Materials

std::optional<Resolver<MaterialRef>> FieldCodec<MaterialRef>::decode(const Value& v, DecodeContext& ctx,
                                                                     std::string& expected) {
  if (v.is_null()) return detail::constant(MaterialRef());
  if (!v.is_map())
    return expected = "a material {\"color\": [r, g, b, a], \"texture\": {\"asset\": ...}}", std::nullopt;
  std::string name;
  bool unlit = false;
  std::optional<Resolver<Color>> color;
  std::optional<Resolver<TextureRef>> texture;
  // Keys are checked strictly: an unknown key, or a "name" or "unlit" of the wrong type, ends in
  // the last branch and fails the whole material.
  for (auto& [key, value] : v.members) {
    std::string sub;
    if (key == "color") {
      if (!(color = FieldCodec<Color>::decode(value, ctx, sub)))
        return expected = "material color: " + sub, std::nullopt;
    } else if (key == "texture") {
      if (!(texture = FieldCodec<TextureRef>::decode(value, ctx, sub)))
        return expected = "material texture: " + sub, std::nullopt;
    } else if (key == "name" && value.is_string()) {
      name = value.text;
    } else if (key == "unlit" && value.kind == Value::Kind::Bool) {
      unlit = value.boolean;
    } else {
      return expected =
                 "a material with only \"name\", \"color\", \"texture\" and \"unlit\" (not \"" + key + "\")",
             std::nullopt;
    }
  }
  // Captures by value because the resolver runs later, at build time, when the locals of decode
  // are gone.
  return [=](const BuildContext& b) {
    // A named material is made once per game and shared by every renderer that names it.
    if (!name.empty() && b.game)
      if (auto it = presentation_of(*b.game).named_materials.find(name);
          it != presentation_of(*b.game).named_materials.end())
        return it->second;
    // Reached by unnamed materials, which get a new object per build, and by the first use of a
    // name. The first definition wins: if "steel" is built red, a later map naming "steel" in blue
    // still yields the red one.
    auto m = std::make_shared<Material>();
    if (!name.empty()) m->name = name;
    if (color) m->color = (*color)(b);
    if (texture) m->texture = (*texture)(b);
    m->unlit = unlit;
    if (!name.empty() && b.game) presentation_of(*b.game).named_materials[name] = m;
    return m;
  };
}

Value FieldCodec<MaterialRef>::encode(const MaterialRef& m) {
  if (!m) return Value::null();
  Value v = Value::map({{"name", Value::of(m->name)}, {"color", FieldCodec<Color>::encode(m->color)}});
  // Texture and unlit are written only when set; decode starts from the same defaults, so leaving
  // them out loses nothing.
  if (m->texture) v.members.push_back({"texture", FieldCodec<TextureRef>::encode(m->texture)});
  if (m->unlit) v.members.push_back({"unlit", Value::of(true)});
  return v;
}

// ----- Renderers

void MeshRenderer::on_enabled() { presentation_of(game()).add(this); }
void MeshRenderer::on_disabled() { presentation_of(game()).remove(this); }

// The copy is taken once. From then on drawing prefers it, so later changes to the configured
// material no longer show on this renderer.
Material& MeshRenderer::own_material() {
  if (!own_) own_ = std::make_shared<Material>(material ? *material : Material{});
  return *own_;
}

Material& MeshRenderer::shared_material() {
  // Stores the new material in the field, so later calls return the same object and drawing uses
  // it.
  if (!material) material = std::make_shared<Material>();
  return *material;
}

uint64_t MeshRenderer::seen_check_frame() const { return presentation_of(game()).drawn_frame(); }

void MeshRenderer::update_placement() const {
  const Transform& t = transform();
  const uint32_t version = t.pose_version();
  // The pose version and the mesh pointer are the whole cache key, so a mesh whose bounds change
  // in place keeps the old sphere here. placed_ forces the first computation even when both happen
  // to match their initial values.
  if (placed_ && version == placed_version_ && mesh.get() == placed_mesh_) return;
  Vec3 s = t.lossy_scale();
  // The largest axis scale keeps the sphere around the mesh under uneven scaling, and fabs covers
  // mirrored axes: a scale of (1, -3, 2) turns a radius of 0.5 into 1.5.
  float k = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  if (mesh) {
    world_center_ = t.transform_point(mesh->bounds_center());
    world_radius_ = mesh->bounds_radius() * k;
  } else {
    world_center_ = t.position(), world_radius_ = 0;
  }
  world_ = t.world_matrix();
  placed_mesh_ = mesh.get();
  placed_version_ = version;
  placed_ = true;
}

void MeshRenderer::world_bounds(Vec3& center, float& radius) const {
  update_placement();
  center = world_center_, radius = world_radius_;
}

void SpriteRenderer::on_enabled() { presentation_of(game()).add(this); }
void SpriteRenderer::on_disabled() { presentation_of(game()).remove(this); }

Vec2 SpriteRenderer::world_size() const {
  // Also guards the divisions below; a size of zero comes back instead.
  if (!sprite || pixels_per_unit <= 0) return {};
  return {static_cast<float>(sprite->width) / pixels_per_unit,
          static_cast<float>(sprite->height) / pixels_per_unit};
}

bool SpriteRenderer::is_visible() const {
  // Zero means never seen, which must not match a drawing model that has not drawn yet and still
  // reports frame 0.
  return visible_frame_ != 0 && visible_frame_ == presentation_of(game()).drawn_frame();
}

void Light::on_enabled() { presentation_of(game()).add(this); }
void Light::on_disabled() { presentation_of(game()).remove(this); }
Light::Kind Light::kind() const {
  if (type == "point") return Kind::Point;
  if (type == "spot") return Kind::Spot;
  // Any other text, misspellings included, counts as directional.
  return Kind::Directional;
}

// ----- The drawing model

Presentation::Presentation(Game& game) : game_(game) {}
Presentation::~Presentation() = default;

Presentation& presentation_of(Game& game) { return game.system_service<Presentation>(); }

namespace {
const Material kNoMaterial;  // what a renderer without a material draws with

template <class T>
void add_unique(std::vector<T*>& v, T* x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}
}  // namespace

// A renderer is added as it becomes live and removed as it stops, never twice in a row (the engine
// pairs those moments), so adding needs no search and leaving none either: a level of thousands
// goes live, or goes, in one frame.
void Presentation::add(MeshRenderer* r) {
  // The slot number stored in the renderer tells whether it is listed, so a repeated add does
  // nothing and costs no search.
  if (r->draw_slot_ == decltype(meshes_)::kNotListed) meshes_.add(r);
}
void Presentation::remove(MeshRenderer* r) { meshes_.remove(r); }
void Presentation::add(SpriteRenderer* r) { add_unique(sprites_, r); }
void Presentation::remove(SpriteRenderer* r) { std::erase(sprites_, r); }
void Presentation::add(Light* l) { add_unique(lights_, l); }
void Presentation::remove(Light* l) { std::erase(lights_, l); }

void Presentation::draw_scene() {
  // Hooks run before anything is recorded, so poses they change are in this frame's record.
  // drawn_frame_ still holds the previous frame here, so is_visible answers for that one.
  for (auto& hook : before_draw) hook();
  // Plus one keeps frame 0 apart from the zero that marks a renderer as never seen.
  drawn_frame_ = game_.time().frame_count + 1;
  passes_.clear();
  items_.clear();
  light_items_.clear();
  for (Light* l : lights_) {
    if (!l->active_and_enabled()) continue;
    const Transform& t = l->transform();
    light_items_.push_back(
        {l->kind(), t.position(), t.forward(), l->color, l->intensity, l->range, l->spot_angle});
  }
  for (Camera* cam : cameras(game_)) {
    if (!cam->active_and_enabled()) continue;
    CameraPass pass;
    pass.camera = cam;
    pass.view = cam->view_matrix();
    pass.projection = cam->projection_matrix();
    pass.pixels = cam->pixel_rect();
    pass.background = cam->background;
    pass.clear_depth_only = cam->clear_depth_only;
    // A pass stores indexes, not pointers, since items_ may reallocate as it grows. If the first
    // camera adds 5 items and the second 3, their ranges start at 0 and 5.
    pass.first_item = items_.size();
    auto mask = static_cast<uint32_t>(cam->culling_mask);
    const ViewVolume view = cam->view_volume();
    for (MeshRenderer* r : meshes_.with_holes()) {
      // The list may contain null holes, hence the first test. Bit n of the mask stands for layer
      // n: a mask of 5 draws layers 0 and 2.
      if (!r || !r->mesh || !r->active_and_enabled() || !((mask >> r->object().layer()) & 1u)) continue;
      // Must come before the view test and the item below, which read the cached sphere and matrix
      // directly.
      r->update_placement();
      if (!view.sees(r->world_center_, r->world_radius_)) continue;
      r->visible_frame_ = drawn_frame_;
      // Every branch a reference: with a temporary default among them the whole expression was a
      // copy of the material, its name's string and all, for every renderer drawn.
      const Material& m = r->own_ ? *r->own_ : r->material ? *r->material : kNoMaterial;
      // The item holds plain pointers and keeps neither the mesh nor the texture alive, so it must
      // not be used past the frame's record.
      items_.push_back(
          {DrawItem::Kind::Mesh, cam, r, r->mesh.get(), m.texture.get(), m.color, m.unlit, r->world_});
    }
    for (SpriteRenderer* s : sprites_) {
      if (!s->sprite || !s->active_and_enabled() || !((mask >> s->object().layer()) & 1u)) continue;
      const Transform& t = s->transform();
      Vec2 size = s->world_size();
      Vec3 scale = t.lossy_scale();
      // The radius is the full diagonal, twice what reaches the corners, so the test leans towards
      // drawing: a 6 by 8 sprite is tested with 10.
      if (!view.sees(t.position(), Vec2{size.x * scale.x, size.y * scale.y}.length())) continue;
      s->visible_frame_ = drawn_frame_;
      // Flipping negates an axis of the scale, so a flip on an object already mirrored along that
      // axis cancels out.
      Vec3 sz{size.x * scale.x * (s->flip_x ? -1.0f : 1.0f), size.y * scale.y * (s->flip_y ? -1.0f : 1.0f),
              1};
      // Sprites are recorded as unlit, so lights do not affect them. They follow all of this
      // camera's meshes in the list.
      items_.push_back({DrawItem::Kind::Sprite, cam, s, nullptr, s->sprite.get(), s->color, true,
                        Mat4::trs(t.position(), t.rotation(), sz)});
    }
    pass.item_count = items_.size() - pass.first_item;
    passes_.push_back(pass);
  }
}

SG_COMPONENT(MeshRenderer);
SG_COMPONENT(SpriteRenderer);
SG_COMPONENT(Light);

}  // namespace sg
