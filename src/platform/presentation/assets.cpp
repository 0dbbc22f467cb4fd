#include "platform/presentation/assets.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {

constexpr std::string_view kBuiltin = "builtin:";
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kSampleRate = 44100;  // Hz, of the generated sounds

bool is_builtin(std::string_view name) { return name.starts_with(kBuiltin); }

// ----- Generated sounds. A fixed-seed noise source keeps them identical from run to run.
struct Noise {
  uint32_t state = 0x2545F491u;
  float next() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

/// A decaying burst: noise low-passed by `smooth` (0 = raw) plus a sine thump.
void add_burst(std::vector<float>& out, float start_s, float length_s, float noise_amp, float smooth,
               float decay_per_s, float tone_hz = 0, float tone_amp = 0) {
  Noise n;
  float lp = 0;
  size_t first = static_cast<size_t>(start_s * kSampleRate);
  size_t count = static_cast<size_t>(length_s * kSampleRate);
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  for (size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float env = std::exp(-decay_per_s * t);
    lp = lp * smooth + n.next() * (1 - smooth);
    float s = lp * noise_amp * env;
    if (tone_amp > 0) s += std::sin(2 * kPi * tone_hz * t) * tone_amp * env;
    out[first + i] += s;
  }
}

void normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float x : s) m = std::max(m, std::fabs(x));
  if (m > 0)
    for (float& x : s) x *= peak / m;
}

// ----- Generated textures (RGBA, top row first).
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height, Color fill)
      : w(width), h(height), px(static_cast<size_t>(width * height) * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  void set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = static_cast<uint8_t>(std::lround(clamp01(c.r) * 255)),
    p[1] = static_cast<uint8_t>(std::lround(clamp01(c.g) * 255));
    p[2] = static_cast<uint8_t>(std::lround(clamp01(c.b) * 255)),
    p[3] = static_cast<uint8_t>(std::lround(clamp01(c.a) * 255));
  }
  void fill_rect(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
};

std::shared_ptr<Texture> texture_from(std::string name, Canvas&& c) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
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
    uint32_t i = vertex(a, n, {0, 0}), j = vertex(b, n, {1, 0}), k = vertex(c, n, {1, 1}),
             l = vertex(d, n, {0, 1});
    tri(i, j, k), tri(i, k, l);
  }
  /// A surface of revolution about Y: profile points (radius, height) with their normals' (r, y).
  void lathe(const std::vector<std::pair<Vec2, Vec2>>& profile, int segments) {
    uint32_t base = static_cast<uint32_t>(m->vertices.size());
    for (size_t i = 0; i < profile.size(); ++i)
      for (int s = 0; s <= segments; ++s) {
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
        uint32_t a = base + i * row + s, b = a + 1, c = a + row, d = c + 1;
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
  std::vector<std::pair<Vec2, Vec2>> out;
  for (int i = 0; i <= steps; ++i) {
    float a = (from_deg + (to_deg - from_deg) * static_cast<float>(i) / static_cast<float>(steps)) * kDeg2Rad;
    Vec2 n{std::cos(a), std::sin(a)};
    out.push_back({{n.x * radius, y_center + n.y * radius}, n});
  }
  return out;
}

template <class T>
std::string cache_key(std::string_view name) {
  return std::string(AssetKindOf<T>::kind) + ":" + std::string(name);
}

std::string read_file(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  return ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

}  // namespace

void Mesh::compute_bounds() {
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
  static const std::vector<std::string> audio{"shot", "bolt", "reload", "explosion", "tick"};
  static const std::vector<std::string> texture{"crosshair", "scope", "white"};
  static const std::vector<std::string> mesh{"cube", "sphere", "capsule", "cylinder", "plane", "quad"};
  static const std::vector<std::string> font{"default"};
  static const std::vector<std::string> none;
  if (kind == "audio") return audio;
  if (kind == "texture") return texture;
  if (kind == "mesh") return mesh;
  if (kind == "font") return font;
  return none;
}

std::shared_ptr<AudioClip> make_builtin_audio(std::string_view name) {
  std::vector<float> s;
  if (name == "shot") {
    add_burst(s, 0, 0.45f, 1.0f, 0.2f, 11, 70, 0.8f);
  } else if (name == "bolt") {
    add_burst(s, 0, 0.05f, 0.8f, 0.0f, 90, 1800, 0.3f);
    add_burst(s, 0.16f, 0.06f, 0.9f, 0.0f, 80, 1200, 0.3f);
  } else if (name == "reload") {
    add_burst(s, 0, 0.05f, 0.7f, 0.0f, 90, 1500, 0.3f);
    add_burst(s, 0.08f, 0.3f, 0.25f, 0.6f, 6);
    add_burst(s, 0.42f, 0.08f, 1.0f, 0.0f, 70, 900, 0.4f);
  } else if (name == "explosion") {
    add_burst(s, 0, 1.6f, 1.0f, 0.92f, 3.2f, 45, 0.6f);
  } else if (name == "tick") {
    add_burst(s, 0, 0.03f, 0.0f, 0.0f, 120, 2000, 1.0f);
  } else {
    return nullptr;
  }
  normalize(s, 0.9f);
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::string(kBuiltin) + std::string(name);
  clip->sample_rate = kSampleRate;
  clip->channels = 1;
  clip->samples = std::move(s);
  return clip;
}

std::shared_ptr<Texture> make_builtin_texture(std::string_view name) {
  std::string full = std::string(kBuiltin) + std::string(name);
  if (name == "white") return texture_from(full, Canvas(4, 4, Color::white()));
  if (name == "crosshair") {
    // A red cross with a dark rim, 64 px, solid in the middle so the centre always shows it.
    constexpr int kSide = 64, kHalfWidth = 2;
    Canvas c(kSide, kSide, Color::clear());
    Color rim{0, 0, 0, 0.9f}, red{1, 0.15f, 0.1f, 1};
    int m = kSide / 2;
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
        float dx = static_cast<float>(x) + 0.5f - mid, dy = static_cast<float>(y) + 0.5f - mid;
        float d = std::sqrt(dx * dx + dy * dy);
        if (d > r)
          c.set(x, y, Color::black());
        else if (std::fabs(dx) < 1.0f || std::fabs(dy) < 1.0f)
          c.set(x, y, Color{0, 0, 0, 0.85f});
        if (d < 3.0f) c.set(x, y, Color{1, 0.1f, 0.1f, 1});
      }
    return texture_from(full, std::move(c));
  }
  return nullptr;
}

std::shared_ptr<Mesh> make_builtin_mesh(std::string_view name) {
  MeshBuilder b;
  std::string full = std::string(kBuiltin) + std::string(name);
  if (name == "cube") {
    const float h = 0.5f;
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    b.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    b.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  } else if (name == "sphere") {
    b.lathe(arc(0.5f, 0, -90, 90, kSphereRings), kRoundSegments);
  } else if (name == "capsule") {
    auto p = arc(0.5f, -0.5f, -90, 0, kSphereRings / 2);
    auto top = arc(0.5f, 0.5f, 0, 90, kSphereRings / 2);
    p.insert(p.end(), top.begin(), top.end());
    b.lathe(p, kRoundSegments);
  } else if (name == "cylinder") {
    b.lathe({{{0, -1}, {0, -1}}, {{0.5f, -1}, {0, -1}}}, kRoundSegments);
    b.lathe({{{0.5f, -1}, {1, 0}}, {{0.5f, 1}, {1, 0}}}, kRoundSegments);
    b.lathe({{{0.5f, 1}, {0, 1}}, {{0, 1}, {0, 1}}}, kRoundSegments);
  } else if (name == "plane") {
    const float h = 5;
    b.quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
  } else if (name == "quad") {
    const float h = 0.5f;
    b.quad({h, -h, 0}, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {0, 0, -1});
  } else {
    return nullptr;
  }
  return b.done(full);
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {
uint32_t le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

std::shared_ptr<AudioClip> load_wav(const std::filesystem::path& file, std::string& error) {
  bool ok = false;
  std::string data = read_file(file, ok);
  if (!ok) return error = "cannot read " + file.string(), nullptr;
  auto* p = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return error = file.string() + ": not a RIFF WAVE file", nullptr;
  int format = 0, channels = 0, rate = 0, bits = 0;
  const unsigned char* samples = nullptr;
  size_t sample_bytes = 0;
  for (size_t pos = 12; pos + 8 <= data.size();) {
    uint32_t size = le(p + pos + 4, 4);
    size_t body = pos + 8;
    if (size > data.size() - body)
      size = static_cast<uint32_t>(data.size() - body);  // truncated: use what is there
    if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16) {
      format = static_cast<int>(le(p + body, 2));
      channels = static_cast<int>(le(p + body + 2, 2));
      rate = static_cast<int>(le(p + body + 4, 4));
      bits = static_cast<int>(le(p + body + 14, 2));
      if (format == 0xFFFE && size >= 26) format = static_cast<int>(le(p + body + 24, 2));  // extensible
    } else if (std::memcmp(p + pos, "data", 4) == 0) {
      samples = p + body, sample_bytes = size;
    }
    pos = body + size + (size & 1);
  }
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!samples || channels < 1 || channels > 2 || rate <= 0 || rate > 384000 || !(pcm || flt))
    return error = file.string() + ": unsupported WAVE format (PCM 8/16/24/32-bit or float, mono or stereo)",
           nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->sample_rate = rate, clip->channels = channels;
  size_t step = static_cast<size_t>(bits / 8);
  size_t n = sample_bytes / step / static_cast<size_t>(channels) * static_cast<size_t>(channels);
  clip->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* s = samples + i * step;
    float v;
    if (flt) {
      uint32_t u = le(s, 4);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      v = (static_cast<float>(s[0]) - 128.0f) / 128.0f;
    } else {
      uint32_t u = le(s, static_cast<int>(step)) << (32 - bits);
      v = static_cast<float>(static_cast<int32_t>(u)) / 2147483648.0f;
    }
    clip->samples[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  }
  return clip;
}

bool read_image_size(const std::filesystem::path& file, int& width, int& height, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in || !in.read(reinterpret_cast<char*>(h), sizeof h))
    return error = "cannot read " + file.string(), false;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(h, kPng, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
    return error = file.string() + ": not a PNG file", false;
  auto be = [&](int at) {
    return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3];
  };
  uint32_t w = be(16), hh = be(20);
  constexpr uint32_t kMaxSide = 16384;  // pixels; larger is a damaged or hostile header
  if (w == 0 || hh == 0 || w > kMaxSide || hh > kMaxSide)
    return error = file.string() + ": bad image size", false;
  width = static_cast<int>(w), height = static_cast<int>(hh);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Animation sets

Vec3 AnimCurve::sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  float span = b.time - a.time;
  return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

const AnimClip* AnimSet::clip(std::string_view n) const {
  for (auto& c : clips)
    if (c.name == n) return &c;
  return nullptr;
}
const AnimSet::State* AnimSet::state(std::string_view n) const {
  for (auto& s : states)
    if (s.name == n) return &s;
  return nullptr;
}

namespace {
std::shared_ptr<AnimSet> parse_anim_set_checked(std::string_view text, const std::string& file_name,
                                                std::string& error) {
  using nlohmann::json;
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return error = file_name + ": not a JSON object", nullptr;
  auto set = std::make_shared<AnimSet>();
  set->name = file_name;
  auto fail = [&](const std::string& where, const std::string& what) {
    error = file_name + ": " + where + ": " + what;
    return nullptr;
  };
  auto positive = [](const json& v) {
    return v.is_number() && v.get<double>() > 0 && std::isfinite(v.get<double>());
  };
  if (doc.contains("clips")) {
    if (!doc["clips"].is_array()) return fail("clips", "expected a list");
    for (size_t i = 0; i < doc["clips"].size(); ++i) {
      const json& c = doc["clips"][i];
      std::string where = "clips[" + std::to_string(i) + "]";
      if (!c.is_object() || !c.contains("name") || !c["name"].is_string())
        return fail(where, "expected {\"name\": ...}");
      AnimClip clip;
      clip.name = c["name"].get<std::string>();
      where += " \"" + clip.name + "\"";
      if (c.contains("length")) {
        if (!positive(c["length"])) return fail(where, "length must be a positive number of seconds");
        clip.length = c["length"].get<float>();
      }
      std::string wrap = c.value("wrap", "once");
      if (wrap == "once")
        clip.wrap = AnimClip::Wrap::Once;
      else if (wrap == "loop")
        clip.wrap = AnimClip::Wrap::Loop;
      else if (wrap == "clamp")
        clip.wrap = AnimClip::Wrap::Clamp;
      else
        return fail(where, "wrap must be \"once\", \"loop\" or \"clamp\"");
      if (c.contains("curves")) {
        if (!c["curves"].is_array()) return fail(where, "curves: expected a list");
        for (const json& k : c["curves"]) {
          AnimCurve curve;
          if (!k.is_object()) return fail(where, "curve: expected an object");
          curve.path = k.value("path", "");
          std::string prop = k.value("property", "position");
          if (prop == "position")
            curve.property = AnimCurve::Property::Position;
          else if (prop == "rotation")
            curve.property = AnimCurve::Property::Rotation;
          else if (prop == "scale")
            curve.property = AnimCurve::Property::Scale;
          else
            return fail(where, "property must be \"position\", \"rotation\" or \"scale\"");
          if (!k.contains("keys") || !k["keys"].is_array())
            return fail(where, "curve keys: expected [[time, x, y, z], ...]");
          for (const json& key : k["keys"]) {
            if (!key.is_array() || key.size() != 4 ||
                !std::all_of(key.begin(), key.end(), [](const json& x) { return x.is_number(); }))
              return fail(where, "curve key: expected [time, x, y, z]");
            AnimCurve::Key kk{key[0].get<float>(),
                              {key[1].get<float>(), key[2].get<float>(), key[3].get<float>()}};
            if (!curve.keys.empty() && kk.time < curve.keys.back().time)
              return fail(where, "curve keys must be in time order");
            curve.keys.push_back(kk);
          }
          clip.curves.push_back(std::move(curve));
        }
      }
      set->clips.push_back(std::move(clip));
    }
  }
  if (doc.contains("states")) {
    if (!doc["states"].is_array()) return fail("states", "expected a list");
    for (size_t i = 0; i < doc["states"].size(); ++i) {
      const json& s = doc["states"][i];
      std::string where = "states[" + std::to_string(i) + "]";
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
        return fail(where, "expected {\"name\": ...}");
      AnimSet::State st;
      st.name = s["name"].get<std::string>();
      if (s.contains("length")) {
        if (!positive(s["length"])) return fail(where, "length must be a positive number of seconds");
        st.length = s["length"].get<float>();
      }
      st.loop = s.value("loop", false);
      st.clip = s.value("clip", "");
      st.next = s.value("next", "");
      set->states.push_back(std::move(st));
    }
    for (auto& st : set->states) {
      if (!st.next.empty() && !set->state(st.next))
        return fail("state \"" + st.name + "\"", "next state \"" + st.next + "\" is not defined");
      if (!st.clip.empty() && !set->clip(st.clip))
        return fail("state \"" + st.name + "\"", "clip \"" + st.clip + "\" is not defined");
    }
  }
  if (doc.contains("transitions")) {
    if (!doc["transitions"].is_array()) return fail("transitions", "expected a list");
    for (size_t i = 0; i < doc["transitions"].size(); ++i) {
      const json& t = doc["transitions"][i];
      std::string where = "transitions[" + std::to_string(i) + "]";
      if (!t.is_object() || !t.contains("to") || !t["to"].is_string())
        return fail(where, "expected {\"to\": ...}");
      AnimSet::Transition tr;
      tr.from = t.value("from", "Any");
      tr.to = t["to"].get<std::string>();
      tr.trigger = t.value("trigger", "");
      tr.int_param = t.value("int", "");
      if (t.contains("equals") && !t["equals"].is_number_integer())
        return fail(where, "equals must be a whole number");
      tr.equals = t.value("equals", 0);
      if (tr.trigger.empty() == tr.int_param.empty())
        return fail(where, "give either \"trigger\" or \"int\"");
      if (!set->state(tr.to)) return fail(where, "state \"" + tr.to + "\" is not defined");
      if (tr.from != "Any" && !set->state(tr.from))
        return fail(where, "state \"" + tr.from + "\" is not defined");
      set->transitions.push_back(std::move(tr));
    }
  }
  set->default_state = doc.value("default", set->states.empty() ? "" : set->states.front().name);
  if (!set->default_state.empty() && !set->state(set->default_state))
    return fail("default", "state \"" + set->default_state + "\" is not defined");
  return set;
}
}  // namespace

std::shared_ptr<AnimSet> parse_anim_set(std::string_view text, const std::string& file_name,
                                        std::string& error) {
  try {
    return parse_anim_set_checked(text, file_name, error);
  } catch (const nlohmann::json::exception& e) {
    // A value of the wrong type ("loop": "yes") surfaces here.
    error = file_name + ": " + e.what();
    return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Registry

AssetRegistry::AssetRegistry(Game& game) : game_(game) {
  if (!game.options().game_dir.empty()) folder_ = game.options().game_dir / "assets";
}

template <class T>
std::shared_ptr<const T> AssetRegistry::load(std::string_view name) {
  std::string key = cache_key<T>(name);
  if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<const T>(it->second);
  std::shared_ptr<T> made;
  std::string error;
  if (is_builtin(name)) {
    std::string_view base = name.substr(kBuiltin.size());
    if constexpr (std::is_same_v<T, AudioClip>)
      made = make_builtin_audio(base);
    else if constexpr (std::is_same_v<T, Texture>)
      made = make_builtin_texture(base);
    else if constexpr (std::is_same_v<T, Mesh>)
      made = make_builtin_mesh(base);
    else if constexpr (std::is_same_v<T, Font>) {
      if (base == "default") made = std::make_shared<Font>(Font{std::string(name), {}});
    }
    if (!made)
      error = "no built-in " + std::string(AssetKindOf<T>::kind) + " called \"" + std::string(base) + "\"";
  } else if (!valid_resource_name(name)) {
    error = "bad asset name \"" + std::string(name) + "\"";
  } else if (!inside_folder(folder_, folder_ / std::string(name))) {
    error = "\"" + std::string(name) + "\" lies outside the game's assets folder";
  } else {
    std::filesystem::path file = folder_ / std::string(name);
    if constexpr (std::is_same_v<T, AudioClip>)
      made = load_wav(file, error);
    else if constexpr (std::is_same_v<T, Texture>) {
      int w = 0, h = 0;
      if (read_image_size(file, w, h, error))
        made = std::make_shared<Texture>(Texture{std::string(name), w, h, file, {}});
    } else if constexpr (std::is_same_v<T, Mesh>)
      made = load_gltf_mesh(file, error);
    else if constexpr (std::is_same_v<T, Font>) {
      if (std::filesystem::is_regular_file(file))
        made = std::make_shared<Font>(Font{std::string(name), file});
      else
        error = "cannot read " + file.string();
    } else if constexpr (std::is_same_v<T, AnimSet>) {
      bool ok = false;
      std::string text = read_file(file, ok);
      if (!ok)
        error = "cannot read " + file.string();
      else
        made = parse_anim_set(text, std::string(name), error);
    }
  }
  if (made)
    made->name = std::string(name);
  else
    game_.log().log("Asset " + std::string(AssetKindOf<T>::kind) + " \"" + std::string(name) +
                    "\" not loaded: " + error);
  // A failure is cached too, so a missing file is reported once, not every time it is asked for.
  cache_[key] = made;
  return made;
}

std::shared_ptr<const AudioClip> AssetRegistry::audio(std::string_view n) { return load<AudioClip>(n); }
std::shared_ptr<const Texture> AssetRegistry::texture(std::string_view n) { return load<Texture>(n); }
std::shared_ptr<const Mesh> AssetRegistry::mesh(std::string_view n) { return load<Mesh>(n); }
std::shared_ptr<const Font> AssetRegistry::font(std::string_view n) { return load<Font>(n); }
std::shared_ptr<const AnimSet> AssetRegistry::anim(std::string_view n) { return load<AnimSet>(n); }

AssetRegistry& assets_of(Game& game) {
  if (auto* a = game.service<AssetRegistry>()) return *a;
  return game.set_service(std::make_shared<AssetRegistry>(game));
}

bool asset_exists(const Manifest& manifest, std::string_view kind, std::string_view name) {
  if (is_builtin(name)) {
    auto& names = builtin_asset_names(kind);
    return std::find(names.begin(), names.end(), name.substr(kBuiltin.size())) != names.end();
  }
  if (!valid_resource_name(name)) return false;
  std::filesystem::path dir = manifest.dir / "assets", file = dir / std::string(name);
  std::error_code ec;
  return inside_folder(dir, file) && std::filesystem::is_regular_file(file, ec);
}

namespace detail {
std::optional<std::string> decode_asset(const Value& v, DecodeContext& ctx, const char* kind,
                                        std::string& expected, bool& is_null) {
  is_null = v.is_null();
  if (is_null) return std::nullopt;
  const Value* a = v.is_map() && v.members.size() == 1 ? v.find("asset") : nullptr;
  if (!a || !a->is_string() || a->text.empty()) {
    expected =
        std::string("a ") + kind + " asset {\"asset\": \"builtin:NAME\" or \"path/under/assets\"} or null";
    return std::nullopt;
  }
  if (!is_builtin(a->text) && !valid_resource_name(a->text)) {
    expected = "an asset name made of relative '/'-separated segments (got \"" + a->text + "\")";
    return std::nullopt;
  }
  ctx.asset_refs.push_back({kind, a->text, a->loc});
  return a->text;
}

std::shared_ptr<const void> resolve_asset(Game* game, const char* kind, const std::string& name) {
  if (!game) return nullptr;
  AssetRegistry& r = assets_of(*game);
  std::string_view k = kind;
  if (k == "audio") return r.audio(name);
  if (k == "texture") return r.texture(name);
  if (k == "mesh") return r.mesh(name);
  if (k == "font") return r.font(name);
  if (k == "anim") return r.anim(name);
  return nullptr;
}
}  // namespace detail

}  // namespace sg
