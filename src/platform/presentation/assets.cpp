// The asset cache: assets by name, built-in or read from the game's assets folder once each.
#include "platform/presentation/assets.hpp"

#include <algorithm>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {

bool is_builtin(std::string_view name) { return name.starts_with(kBuiltinPrefix); }

// Gives "kind:name", such as "audio:builtin:shot", so one name can be cached under several kinds.
// load() and read_ahead() put the same key together by hand; all three must agree, or an asset
// read ahead would not be found.
template <class T>
std::string cache_key(std::string_view name) {
  return std::string(AssetKindOf<T>::kind) + ":" + std::string(name);
}

/// Makes or reads an asset: a built-in one, or a file under `folder`. Touches nothing shared, so a
/// loading worker may call it.
template <class T>
std::shared_ptr<T> make_asset(const std::filesystem::path& folder, std::string_view name,
                              std::string& error) {
  // Stays null on each failing path, with the reason in error; callers tell success from failure
  // by the pointer alone.
  std::shared_ptr<T> made;
  if (is_builtin(name)) {
    std::string_view base = name.substr(kBuiltinPrefix.size());
    if constexpr (std::is_same_v<T, AudioClip>)
      made = make_builtin_audio(base);
    else if constexpr (std::is_same_v<T, Texture>)
      made = make_builtin_texture(base);
    else if constexpr (std::is_same_v<T, Mesh>)
      made = make_builtin_mesh(base);
    else if constexpr (std::is_same_v<T, Font>) {
      // The built-in font has an empty file path, which tells it apart from a font read from the
      // assets folder.
      if (base == "default") made = std::make_shared<Font>(Font{std::string(name), {}});
    }
    if (!made)
      error = "no built-in " + std::string(AssetKindOf<T>::kind) + " called \"" + std::string(base) + "\"";
  } else if (!valid_resource_name(name)) {
    error = "bad asset name \"" + std::string(name) + "\"";
  } else if (!inside_folder(folder, folder / std::string(name))) {
    // Checked after the form of the name and before a file is opened, because the path is also
    // judged by where it ends up, not just by how it is spelled.
    error = "\"" + std::string(name) + "\" lies outside the game's assets folder";
  } else {
    std::filesystem::path file = folder / std::string(name);
    if constexpr (std::is_same_v<T, AudioClip>)
      made = load_wav(file, error);
    else if constexpr (std::is_same_v<T, Texture>) {
      int w = 0, h = 0;
      if (read_image_size(file, w, h, error))
        made = std::make_shared<Texture>(Texture{std::string(name), w, h, file, {}});
    } else if constexpr (std::is_same_v<T, Mesh>)
      made = load_gltf_mesh(file, error);
    else if constexpr (std::is_same_v<T, Font>) {
      // Only the file's presence is checked; the font's contents are not read here, so a damaged
      // font still counts as loaded.
      if (std::filesystem::is_regular_file(file))
        made = std::make_shared<Font>(Font{std::string(name), file});
      else
        error = "cannot read " + file.string();
    } else if constexpr (std::is_same_v<T, AnimSet>) {
      made = load_anim_set(file, error);
    }
  }
  // The asset carries the full name it was asked for, prefix included ("builtin:shot", not
  // "shot"), whatever its maker set.
  if (made) made->name = std::string(name);
  return made;
}

/// make_asset by the kind's name; false for a kind the registry does not keep.
bool make_asset_of_kind(const std::filesystem::path& folder, std::string_view kind, std::string_view name,
                        std::shared_ptr<const void>& made, std::string& error) {
  // Turns a kind known only at run time into the matching template call. The result says whether
  // the kind is known, not whether the asset loaded: a missing file returns true with made null
  // and error set.
  if (kind == AssetKindOf<AudioClip>::kind)
    made = make_asset<AudioClip>(folder, name, error);
  else if (kind == AssetKindOf<Texture>::kind)
    made = make_asset<Texture>(folder, name, error);
  else if (kind == AssetKindOf<Mesh>::kind)
    made = make_asset<Mesh>(folder, name, error);
  else if (kind == AssetKindOf<Font>::kind)
    made = make_asset<Font>(folder, name, error);
  else if (kind == AssetKindOf<AnimSet>::kind)
    made = make_asset<AnimSet>(folder, name, error);
  else
    return false;
  return true;
}

}  // namespace

AssetRegistry::AssetRegistry(Game& game) : game_(game) {
  if (!game.options().game_dir.empty()) folder_ = game.options().game_dir / "assets";
}

// Frame's thread only. It looks the key up in the cache and, on a miss, makes the asset on the
// spot and hands it to keep(). The cast back to T is valid because the key begins with T's own
// kind.
template <class T>
std::shared_ptr<const T> AssetRegistry::load(std::string_view name) {
  // No lock to read: only this thread adds. The key is looked up from a buffer on the stack: what
  // is drawn every frame asks for its texture every frame, and a new key string was an allocation.
  constexpr size_t kKeyRoom = 256;
  std::string_view kind = AssetKindOf<T>::kind;
  // The room covers kind, colon and name: for "texture" that leaves 248 characters for the name. A
  // longer key takes the string lookup below.
  if (kind.size() + 1 + name.size() <= kKeyRoom) {
    char room[kKeyRoom];
    kind.copy(room, kind.size());
    room[kind.size()] = ':';
    name.copy(room + kind.size() + 1, name.size());
    // The map's transparent comparison allows a lookup by view without building a string. A cached
    // failure is found here too and returns null without touching the disk again.
    if (auto it = cache_.find(std::string_view(room, kind.size() + 1 + name.size())); it != cache_.end())
      return std::static_pointer_cast<const T>(it->second);
  }
  std::string key = cache_key<T>(name);
  if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<const T>(it->second);
  std::string error;
  std::shared_ptr<const T> made = make_asset<T>(folder_, name, error);
  // The place is left empty because a direct request doesn't know which part of a scene it serves.
  keep(std::move(key), made, AssetKindOf<T>::kind, name, error, "");
  return made;
}

void AssetRegistry::keep(std::string key, std::shared_ptr<const void> made, std::string_view kind,
                         std::string_view name, const std::string& error, const std::string& where) {
  if (!made)
    game_.log().log((where.empty() ? "" : where + ": ") + "Asset " + std::string(kind) + " \"" +
                    std::string(name) + "\" not loaded: " + error);
  // A failure is cached too, so a missing file is reported once, not every time it is asked for.
  std::lock_guard lock(cache_mutex_);
  cache_[std::move(key)] = std::move(made);
}

namespace {
/// What a loading worker read ahead for the frame's thread.
struct ReadAhead {
  struct Item {
    std::string key;
    const AssetUse* use;  // in the scene description, which the load keeps
    std::shared_ptr<const void> made;
    std::string error;
  };
  std::vector<Item> items;
};
}  // namespace

// Runs on the loading worker and never changes the cache: results wait in a ReadAhead until
// adopt() takes them on the frame's thread. Items point into `assets`, so that list must outlive
// the adoption.
std::shared_ptr<void> AssetRegistry::read_ahead(const std::vector<AssetUse>& assets) {
  auto read = std::make_shared<ReadAhead>();
  for (const AssetUse& a : assets) {
    std::string key = a.kind + ":" + a.name;
    {
      // Held for the lookup only, so a slow file read below doesn't keep the frame's thread
      // waiting in keep().
      std::lock_guard lock(cache_mutex_);
      if (cache_.count(key)) continue;
    }
    ReadAhead::Item item{std::move(key), &a, nullptr, {}};
    // A failed read is kept with its error, for adopt() to log; only an unknown kind is dropped.
    // An asset listed twice is read twice, and adopt() keeps the first.
    if (make_asset_of_kind(folder_, a.kind, a.name, item.made, item.error))
      read->items.push_back(std::move(item));
  }
  return read;
}

void AssetRegistry::adopt(std::shared_ptr<void> read) {
  // The cast is unchecked, so the pointer must be one that read_ahead() returned; null means
  // nothing was read.
  auto* r = static_cast<ReadAhead*>(read.get());
  if (!r) return;
  for (ReadAhead::Item& item : r->items)
    if (!cache_.count(item.key))  // this thread may have loaded it meanwhile
      keep(std::move(item.key), std::move(item.made), item.use->kind, item.use->name, item.error,
           item.use->where);
}

std::shared_ptr<const AudioClip> AssetRegistry::audio(std::string_view n) { return load<AudioClip>(n); }
std::shared_ptr<const Texture> AssetRegistry::texture(std::string_view n) { return load<Texture>(n); }
std::shared_ptr<const Mesh> AssetRegistry::mesh(std::string_view n) { return load<Mesh>(n); }
std::shared_ptr<const Font> AssetRegistry::font(std::string_view n) { return load<Font>(n); }
std::shared_ptr<const AnimSet> AssetRegistry::anim(std::string_view n) { return load<AnimSet>(n); }

AssetRegistry& assets_of(Game& game) {
  if (auto* a = game.service<AssetRegistry>()) return *a;
  auto a = std::make_shared<AssetRegistry>(game);
  // The registry is registered both as load preparer and as service, sharing one object. The
  // service lookup above makes this happen once per game; a second registry would adopt assets
  // into a cache that nobody asks.
  game.add_load_preparer(a);
  return game.set_service(std::move(a));
}

// Answers from the manifest alone, without a Game and without loading, so a file that exists may
// still fail to decode.
bool asset_exists(const Manifest& manifest, std::string_view kind, std::string_view name) {
  if (is_builtin(name)) {
    auto& names = builtin_asset_names(kind);
    return std::find(names.begin(), names.end(), name.substr(kBuiltinPrefix.size())) != names.end();
  }
  if (!valid_resource_name(name)) return false;
  std::filesystem::path dir = manifest.dir / "assets", file = dir / std::string(name);
  std::error_code ec;
  // With the error code given, a file system failure counts as "not there" instead of throwing.
  return inside_folder(dir, file) && std::filesystem::is_regular_file(file, ec);
}

namespace detail {
// An empty result has two meanings: with is_null set the field was null, which is valid; otherwise
// the value was refused and `expected` says what was wanted. Callers must test is_null first.
std::optional<std::string> decode_asset(const Value& v, DecodeContext& ctx, const char* kind,
                                        std::string& expected, bool& is_null) {
  is_null = v.is_null();
  if (is_null) return std::nullopt;
  // The map must hold "asset" and nothing else, so {"asset": "audio/shot.wav", "volume": 1} is
  // refused.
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
  // Recorded with its source location for well-formed names only; whether the asset exists is not
  // asked here.
  ctx.asset_refs.push_back({kind, a->text, a->loc});
  return a->text;
}

// The returned pointer has lost its type, and the field codec casts it back by the same kind, so
// each kind here must lead to the type that AssetKindOf pairs with it. Without a game the result
// is null, though the reference built from it still keeps its name.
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
