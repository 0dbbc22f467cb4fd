// Built-in assets: sounds, textures and meshes generated in code, so a game with no asset files
// still sounds and looks right.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/presentation/assets.hpp"
#include "platform/presentation/synth.hpp"

namespace sg {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ----- Generated textures (RGBA, top row first).
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height, Color fill)
      : w(width), h(height), px(static_cast<size_t>(width * height) * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  // Pixels outside the canvas are ignored, so shapes may overhang its edges. Channels are clamped
  // to 0..1 and rounded: 0.15 becomes 38.25, stored as 38.
  void set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = static_cast<uint8_t>(std::lround(clamp01(c.r) * 255)),
    p[1] = static_cast<uint8_t>(std::lround(clamp01(c.g) * 255));
    p[2] = static_cast<uint8_t>(std::lround(clamp01(c.b) * 255)),
    p[3] = static_cast<uint8_t>(std::lround(clamp01(c.a) * 255));
  }
  // x1 and y1 are exclusive.
  void fill_rect(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
};

std::shared_ptr<Texture> texture_from(std::string name, Canvas&& c) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  // The size must agree with the pixel buffer moved in below: width × height × 4 bytes.
  t->width = c.w, t->height = c.h;
  t->rgba = std::move(c.px);
  return t;
}

// ----- Generated meshes.
struct MeshBuilder {
  std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m->vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(m->vertices.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) { m->indices.insert(m->indices.end(), {a, b, c}); }
  /// A quad a b c d (counter-clockwise seen from the side `n` points to).
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Each quad gets four vertices of its own, so neighbouring faces share no normals and edges
    // stay sharp.
    uint32_t i = vertex(a, n, {0, 0}), j = vertex(b, n, {1, 0}), k = vertex(c, n, {1, 1}),
             l = vertex(d, n, {0, 1});
    tri(i, j, k), tri(i, k, l);
  }
  /// A surface of revolution about Y: profile points (radius, height) with their normals' (r, y).
  void lathe(const std::vector<std::pair<Vec2, Vec2>>& profile, int segments) {
    // Indices are offset by the vertices already present, so several lathes can build up one mesh,
    // as the cylinder does. The profile needs at least two points, because the texture's v divides
    // by its size minus one.
    uint32_t base = static_cast<uint32_t>(m->vertices.size());
    for (size_t i = 0; i < profile.size(); ++i)
      for (int s = 0; s <= segments; ++s) {
        // s runs up to and including `segments`: the last column repeats the first one's position
        // but has u = 1 instead of 0, so the texture doesn't run backwards across the seam.
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        float c = std::cos(a), sn = std::sin(a);
        auto [p, n] = profile[i];
        vertex({p.x * c, p.y, p.x * sn}, Vec3{n.x * c, n.y, n.x * sn}.normalized(),
               {static_cast<float>(s) / static_cast<float>(segments),
                static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
      }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i + 1 < profile.size(); ++i)
      for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        // a and b are neighbours on ring i, c and d the same columns on ring i + 1. With base 0
        // and 24 segments a row is 25, so i = 1, s = 2 gives 27, 28, 52 and 53.
        uint32_t a = base + i * row + s, b = a + 1, c = a + row, d = c + 1;
        // The winding faces outwards only if the profile runs from the bottom, out and up, then
        // back in to the axis. A reversed profile turns the surface inside out.
        tri(a, c, b), tri(b, c, d);
      }
  }
  std::shared_ptr<Mesh> done(std::string name) {
    m->name = std::move(name);
    m->compute_bounds();
    return m;
  }
};

constexpr int kRoundSegments = 24;  // around a sphere, capsule or cylinder
constexpr int kSphereRings = 16;

std::vector<std::pair<Vec2, Vec2>> arc(float radius, float y_center, float from_deg, float to_deg,
                                       int steps) {
  // Angles are measured from the horizontal, so -90 is the bottom pole and 90 the top. Each entry
  // pairs a point with its unit normal, and there are steps + 1 of them: radius 0.5, centre -0.5,
  // -90 to 0 in 8 steps gives 9 points from (0, -1) to (0.5, -0.5).
  std::vector<std::pair<Vec2, Vec2>> out;
  for (int i = 0; i <= steps; ++i) {
    float a = (from_deg + (to_deg - from_deg) * static_cast<float>(i) / static_cast<float>(steps)) * kDeg2Rad;
    Vec2 n{std::cos(a), std::sin(a)};
    out.push_back({{n.x * radius, y_center + n.y * radius}, n});
  }
  return out;
}

}  // namespace

void Mesh::compute_bounds() {
  // An empty mesh keeps the bounds it had. Otherwise they start from the first vertex, not from
  // zero, so a mesh away from the origin isn't stretched to include it.
  if (vertices.empty()) return;
  bounds_min = bounds_max = vertices[0].position;
  for (auto& v : vertices) {
    bounds_min = {std::min(bounds_min.x, v.position.x), std::min(bounds_min.y, v.position.y),
                  std::min(bounds_min.z, v.position.z)};
    bounds_max = {std::max(bounds_max.x, v.position.x), std::max(bounds_max.y, v.position.y),
                  std::max(bounds_max.z, v.position.z)};
  }
}

// ---------------------------------------------------------------------------------------------
// Built-ins

const std::vector<std::string>& builtin_asset_names(std::string_view kind) {
  const std::vector<std::string>& audio = synth_sound_names();
  // The texture and mesh names here repeat the branches of make_builtin_texture and
  // make_builtin_mesh; a new asset must be added in both places.
  static const std::vector<std::string> texture{"crosshair", "scope", "white"};
  static const std::vector<std::string> mesh{"cube", "sphere", "capsule", "cylinder", "plane", "quad"};
  static const std::vector<std::string> font{"default"};
  // Static because a reference to it is returned for an unknown kind.
  static const std::vector<std::string> none;
  if (kind == "audio") return audio;
  if (kind == "texture") return texture;
  if (kind == "mesh") return mesh;
  if (kind == "font") return font;
  return none;
}

// Returns null when synth_length gives no positive length. The generator captures its own copy of
// the name, since the view passed in may be gone by the time samples are needed.
std::shared_ptr<AudioClip> make_builtin_audio(std::string_view name) {
  float seconds = synth_length(name);
  if (seconds <= 0) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::string(kBuiltinPrefix) + std::string(name);
  clip->sample_rate = kSynthRate;
  clip->channels = 1;
  clip->synth_seconds = seconds;
  // Made when first mixed: a headless run knows every length and never computes a sample.
  clip->synthesise = [n = std::string(name)] { return synthesise_sound(n); };
  return clip;
}

std::shared_ptr<Texture> make_builtin_texture(std::string_view name) {
  std::string full = std::string(kBuiltinPrefix) + std::string(name);
  if (name == "white") return texture_from(full, Canvas(4, 4, Color::white()));
  if (name == "crosshair") {
    // A red cross with a dark rim, 64 px, solid in the middle so the centre always shows it.
    constexpr int kSide = 64, kHalfWidth = 2;
    Canvas c(kSide, kSide, Color::clear());
    Color rim{0, 0, 0, 0.9f}, red{1, 0.15f, 0.1f, 1};
    int m = kSide / 2;
    // With m = 32 the rim covers pixels 29 to 34 and the red bar 30 to 33, leaving one dark pixel
    // on each side. Both rims are drawn before both bars; otherwise the second rim would cut
    // through the first bar at the centre.
    c.fill_rect(m - kHalfWidth - 1, 0, m + kHalfWidth + 1, kSide, rim);
    c.fill_rect(0, m - kHalfWidth - 1, kSide, m + kHalfWidth + 1, rim);
    c.fill_rect(m - kHalfWidth, 1, m + kHalfWidth, kSide - 1, red);
    c.fill_rect(1, m - kHalfWidth, kSide - 1, m + kHalfWidth, red);
    return texture_from(full, std::move(c));
  }
  if (name == "scope") {
    // Black outside a round lens, thin black reticle lines inside, a red dot at the centre.
    constexpr int kSide = 512;
    Canvas c(kSide, kSide, Color::clear());
    float r = kSide * 0.48f, mid = kSide * 0.5f;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Measured at pixel centres. The side is even, so the middle falls between two pixels (dx
        // = -0.5 and 0.5), and the test for less than 1 below makes lines two pixels wide.
        float dx = static_cast<float>(x) + 0.5f - mid, dy = static_cast<float>(y) + 0.5f - mid;
        float d = std::sqrt(dx * dx + dy * dy);
        if (d > r)
          c.set(x, y, Color::black());
        else if (std::fabs(dx) < 1.0f || std::fabs(dy) < 1.0f)
          c.set(x, y, Color{0, 0, 0, 0.85f});
        // Tested last and on its own, so that the dot covers the reticle lines where they cross.
        if (d < 3.0f) c.set(x, y, Color{1, 0.1f, 0.1f, 1});
      }
    return texture_from(full, std::move(c));
  }
  return nullptr;
}

std::shared_ptr<Mesh> make_builtin_mesh(std::string_view name) {
  MeshBuilder b;
  std::string full = std::string(kBuiltinPrefix) + std::string(name);
  if (name == "cube") {
    const float h = 0.5f;
    // Corners run counter-clockwise seen from outside, as quad() expects; six faces give 24
    // vertices.
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    b.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    b.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  } else if (name == "sphere") {
    // A half circle from pole to pole: 17 rings of 25 vertices. The triangles touching the poles
    // have no area, as all vertices of a pole ring coincide.
    b.lathe(arc(0.5f, 0, -90, 90, kSphereRings), kRoundSegments);
  } else if (name == "capsule") {
    // Two quarter arcs, joined bottom first. Their ends at heights -0.5 and 0.5 share the radius
    // 0.5, so the strip that lathe() makes between them is the straight wall; the whole capsule is
    // 2 units high.
    auto p = arc(0.5f, -0.5f, -90, 0, kSphereRings / 2);
    auto top = arc(0.5f, 0.5f, 0, 90, kSphereRings / 2);
    p.insert(p.end(), top.begin(), top.end());
    b.lathe(p, kRoundSegments);
  } else if (name == "cylinder") {
    // Bottom cap, wall and top cap are separate lathes, because each rim needs two normals: one
    // along the axis and one pointing outwards. A single profile with shared rim points would
    // shade the edges as if rounded.
    b.lathe({{{0, -1}, {0, -1}}, {{0.5f, -1}, {0, -1}}}, kRoundSegments);
    b.lathe({{{0.5f, -1}, {1, 0}}, {{0.5f, 1}, {1, 0}}}, kRoundSegments);
    b.lathe({{{0.5f, 1}, {0, 1}}, {{0, 1}, {0, 1}}}, kRoundSegments);
  } else if (name == "plane") {
    const float h = 5;
    b.quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
  } else if (name == "quad") {
    const float h = 0.5f;
    // Faces -Z, towards a camera that looks along +Z.
    b.quad({h, -h, 0}, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {0, 0, -1});
  } else {
    return nullptr;
  }
  return b.done(full);
}

}  // namespace sg
