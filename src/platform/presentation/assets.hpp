// Assets the presentation reads: sound clips, textures, meshes, fonts and animation clip sets.
// Scene data names them as {"asset": "audio/shot.wav"} (a file under the game folder's assets/) or
// {"asset": "builtin:shot"} (generated in code, so the game has sound and pictures with no files).
// The registry loads each one once and keeps it for the whole game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/classes/registry.hpp"
#include "platform/runtime/load_preparer.hpp"

namespace sg {

class Game;
struct Manifest;

/// Sampled sound, mono or stereo, as 32-bit floats in -1..1 (interleaved when stereo). A synthesised
/// clip knows its length at once and makes its samples on first need (`pcm`), so a headless run that
/// never mixes never computes a sound.
struct AudioClip {
  std::string name;
  int sample_rate = 44100;  ///< samples per second per channel
  int channels = 1;
  /// Decoded samples; for a synthesised clip empty until `pcm` made them (read them through `pcm`).
  mutable std::vector<float> samples;
  /// Makes the samples of a synthesised clip (unset for a clip read from a file).
  std::function<std::vector<float>()> synthesise;
  float synth_seconds = 0;  ///< a synthesised clip's length, seconds
  /// Length in seconds.
  float length() const {
    if (synthesise) return synth_seconds;
    return samples.empty() ? 0.0f
                           : static_cast<float>(samples.size() / static_cast<size_t>(channels)) / sample_rate;
  }
  /// The samples, made now when the clip is synthesised and not made yet (safe from any thread).
  const std::vector<float>& pcm() const {
    if (synthesise) std::call_once(made_, [this] { samples = synthesise(); });
    return samples;
  }

 private:
  mutable std::once_flag made_;
};

/// A picture. Headless runs only need its size; pixels are decoded on demand by whoever draws it.
struct Texture {
  std::string name;
  int width = 0, height = 0;   ///< pixels
  std::filesystem::path file;  ///< the PNG/JPEG file, empty for generated textures
  std::vector<uint8_t> rgba;   ///< generated pixels (width * height * 4, top row first); empty for files
};

/// A triangle mesh: positions, normals, texture coordinates and indices, with its bounds.
struct Mesh {
  struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
  };
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  ///< three per triangle
  Vec3 bounds_min, bounds_max;    ///< axis-aligned bounds in the mesh's own space
  /// Counts changes to the vertices of a mesh that is deformed while drawn (whoever changes them
  /// raises it; the desktop uploads them again when it changed).
  uint32_t revision = 0;
  /// Radius of the sphere around the bounds' centre that holds the mesh.
  float bounds_radius() const { return (bounds_max - bounds_min).length() * 0.5f; }
  Vec3 bounds_center() const { return (bounds_min + bounds_max) * 0.5f; }
  /// Sets the bounds from the vertices.
  void compute_bounds();
};

/// A TrueType font file (glyphs are rasterised by the desktop front end).
struct Font {
  std::string name;
  std::filesystem::path file;
};

/// One keyframed curve of an animation clip: a local position, rotation (Euler degrees) or scale of
/// the object at `path` below the animated object ("" = the object itself).
struct AnimCurve {
  enum class Property : uint8_t { Position, Rotation, Scale };
  struct Key {
    float time = 0;  ///< seconds from the clip's start
    Vec3 value;
  };
  std::string path;
  Property property = Property::Position;
  std::vector<Key> keys;  ///< sorted by time
  /// The value at `t` seconds (linear between keys, held before the first and after the last).
  Vec3 sample(float t) const;
};

/// A named clip with a length and its curves.
struct AnimClip {
  enum class Wrap : uint8_t { Once, Loop, Clamp };
  std::string name;
  float length = 1;  ///< seconds
  Wrap wrap = Wrap::Once;
  std::vector<AnimCurve> curves;
};

/// A file of clips (game/assets/anim/NAME.json):
///   {"clips": [{"name": "Bolt", "length": 1.2, "wrap": "once" | "loop" | "clamp",
///               "curves": [{"path": "Bolt", "property": "position" | "rotation" | "scale",
///                           "keys": [[time, x, y, z], ...]}]}]}
/// An animator's states live in the same file format under "states":
///   {"states": [{"name": "Idle", "length": 1, "loop": true, "clip": "Idle", "next": "Idle"}],
///    "default": "Idle",
///    "transitions": [{"from": "Any" | "Idle", "to": "Shoot", "trigger": "Fire"},
///                    {"from": "Any", "to": "Idle2", "int": "Idle", "equals": 2}]}
struct AnimSet {
  /// A change of state when a trigger is set or an integer parameter takes a value.
  struct Transition {
    std::string from;  ///< a state, or "Any"
    std::string to;
    std::string trigger;    ///< consumed when the transition is taken
    std::string int_param;  ///< else: taken when this integer equals `equals` (and not already in `to`)
    int equals = 0;
  };
  struct State {
    std::string name;
    float length = 1;   ///< seconds at speed 1
    bool loop = false;  ///< else it holds at its end, or moves to `next` when that is set
    std::string clip;   ///< a clip of this set sampled while the state plays ("" = none)
    std::string next;   ///< state entered when a non-looping state ends ("" = hold)
  };
  std::string name;
  std::vector<AnimClip> clips;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::string default_state;
  const AnimClip* clip(std::string_view n) const;
  const State* state(std::string_view n) const;
};

/// Parses an animation set; an error names the file, line and column, and what is wrong.
std::shared_ptr<AnimSet> parse_anim_set(std::string_view text, const std::string& file_name,
                                        std::string& error);

// ---------------------------------------------------------------------------------------------
// References in configured fields

template <class T>
struct AssetKindOf;
template <>
struct AssetKindOf<AudioClip> {
  static constexpr const char* kind = "audio";
};
template <>
struct AssetKindOf<Texture> {
  static constexpr const char* kind = "texture";
};
template <>
struct AssetKindOf<Mesh> {
  static constexpr const char* kind = "mesh";
};
template <>
struct AssetKindOf<Font> {
  static constexpr const char* kind = "font";
};
template <>
struct AssetKindOf<AnimSet> {
  static constexpr const char* kind = "anim";
};

/// A configured reference to an asset: empty, or the loaded asset and the name it was given by.
template <class T>
struct AssetRef {
  std::shared_ptr<const T> asset;
  std::string name;  ///< as written in scene data ("builtin:shot", "audio/shot.wav")

  AssetRef() = default;
  AssetRef(std::shared_ptr<const T> a, std::string n) : asset(std::move(a)), name(std::move(n)) {}
  const T* get() const { return asset.get(); }
  const T* operator->() const { return asset.get(); }
  const T& operator*() const { return *asset; }
  explicit operator bool() const { return asset != nullptr; }
  bool operator==(const AssetRef& o) const { return asset == o.asset; }
};

using AudioClipRef = AssetRef<AudioClip>;
using TextureRef = AssetRef<Texture>;
using SpriteRef = AssetRef<Texture>;  // a sprite is a texture drawn at its pixel size
using MeshRef = AssetRef<Mesh>;
using FontRef = AssetRef<Font>;
using AnimSetRef = AssetRef<AnimSet>;

/// The registry of loaded assets (a game service). For a scene loading in the background it reads
/// and decodes the scene's assets on the loading worker (a LoadPreparer), and the frame's thread
/// takes them over before the scene's objects are made; a fault is logged then, with the place in
/// the scene that asked for the asset.
class AssetRegistry : public LoadPreparer {
 public:
  explicit AssetRegistry(Game& game);

  /// Loads (once) and returns an asset, or null with a debug log line that says what and why.
  std::shared_ptr<const AudioClip> audio(std::string_view name);
  std::shared_ptr<const Texture> texture(std::string_view name);
  std::shared_ptr<const Mesh> mesh(std::string_view name);
  std::shared_ptr<const Font> font(std::string_view name);
  std::shared_ptr<const AnimSet> anim(std::string_view name);
  template <class T>
  AssetRef<T> ref(std::string_view name);

  /// The folder files are read from (game folder's assets/).
  const std::filesystem::path& folder() const { return folder_; }

  std::shared_ptr<void> read_ahead(const std::vector<AssetUse>& assets) override;
  void adopt(std::shared_ptr<void> read) override;

 private:
  template <class T>
  std::shared_ptr<const T> load(std::string_view name);
  /// Caches an asset, or its failure (logged once, after `where` when that is known).
  void keep(std::string key, std::shared_ptr<const void> made, std::string_view kind, std::string_view name,
            const std::string& error, const std::string& where);
  Game& game_;
  std::filesystem::path folder_;
  // "kind:name" -> asset. Only the frame's thread adds to it (under the lock); a loading worker
  // reads it under the lock to skip what is cached already.
  std::map<std::string, std::shared_ptr<const void>, std::less<>> cache_;
  std::mutex cache_mutex_;
};

/// The game's asset registry (installed on first use).
AssetRegistry& assets_of(Game& game);

/// Whether an asset of `kind` ("audio", "texture", "mesh", "font", "anim") called `name` exists:
/// a known built-in name, or a readable file under the manifest's folder's assets/.
bool asset_exists(const Manifest& manifest, std::string_view kind, std::string_view name);
/// What a built-in asset's name starts with ("builtin:shot").
inline constexpr std::string_view kBuiltinPrefix = "builtin:";
/// The built-in names of a kind.
const std::vector<std::string>& builtin_asset_names(std::string_view kind);

/// Generated assets, so a game with no asset files still sounds and looks right.
std::shared_ptr<AudioClip> make_builtin_audio(std::string_view name);
std::shared_ptr<Texture> make_builtin_texture(std::string_view name);
std::shared_ptr<Mesh> make_builtin_mesh(std::string_view name);

/// Reads a RIFF WAVE file (PCM 8/16/24/32-bit or 32-bit float); null with `error` set otherwise.
std::shared_ptr<AudioClip> load_wav(const std::filesystem::path& file, std::string& error);
/// Reads a PNG's size from its header (pixels are decoded by the front end).
bool read_image_size(const std::filesystem::path& file, int& width, int& height, std::string& error);
/// Reads an animation-set file (see parse_anim_set).
std::shared_ptr<AnimSet> load_anim_set(const std::filesystem::path& file, std::string& error);
/// Reads the first mesh of a glTF file (.gltf or .glb).
std::shared_ptr<Mesh> load_gltf_mesh(const std::filesystem::path& file, std::string& error);

namespace detail {
std::optional<std::string> decode_asset(const Value& v, DecodeContext& ctx, const char* kind,
                                        std::string& expected, bool& is_null);
std::shared_ptr<const void> resolve_asset(Game* game, const char* kind, const std::string& name);
}  // namespace detail

/// {"asset": "name"} or null.
template <class T>
struct FieldCodec<AssetRef<T>> {
  static std::string type_name() { return std::string(AssetKindOf<T>::kind) + " asset"; }
  static std::optional<Resolver<AssetRef<T>>> decode(const Value& v, DecodeContext& ctx,
                                                     std::string& expected) {
    bool is_null = false;
    auto name = detail::decode_asset(v, ctx, AssetKindOf<T>::kind, expected, is_null);
    if (is_null) return detail::constant(AssetRef<T>());
    if (!name) return std::nullopt;
    return [n = *name](const BuildContext& b) {
      return AssetRef<T>(
          std::static_pointer_cast<const T>(detail::resolve_asset(b.game, AssetKindOf<T>::kind, n)), n);
    };
  }
  static Value encode(const AssetRef<T>& r) {
    if (!r) return Value::null();
    return Value::map({{"asset", Value::of(r.name)}});
  }
};

template <class T>
AssetRef<T> AssetRegistry::ref(std::string_view name) {
  return AssetRef<T>(load<T>(name), std::string(name));
}

}  // namespace sg
