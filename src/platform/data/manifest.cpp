// The manifest: the build list, the start scene, settings and layers.
#include <algorithm>

#include "platform/data/json.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/data/scene_reading.hpp"

namespace sg {

using namespace reading;

// Aliases are resolved first, so an alias gives the index of the scene it stands for; -1 means the
// name is neither a listed scene nor an alias of one.
int Manifest::index_of(std::string_view scene) const {
  scene = resolve(scene);
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == scene) return static_cast<int>(i);
  return -1;
}

// Follows one step only, which is enough because read_aliases accepts just listed scenes as
// targets. The view returned points into the caller's `name` or into the alias map, so it lives no
// longer than whichever it came from.
std::string_view Manifest::resolve(std::string_view name) const {
  if (aliases.empty()) return name;
  auto it = aliases.find(std::string(name));
  return it == aliases.end() ? name : std::string_view(it->second);
}

// The default stands in only for an absent key: a setting stored as an empty string comes back
// empty.
std::string Manifest::setting(std::string_view key, std::string_view def) const {
  auto it = settings.find(std::string(key));
  return it == settings.end() ? std::string(def) : it->second;
}

namespace {

// Faults go to `r` and reading carries on, so one load reports as many as it can. "names" is read
// before "ignore_collisions" whatever their order in the file, because the pairs may use the
// names.
void read_layers(const Value& v, Manifest& m, CarefulReader& r) {
  if (!v.is_map()) {
    r.error(v.loc, "\"layers\"",
            "expected {\"names\": [...], \"ignore_collisions\": [[a, b], ...]}, got " + v.describe());
    return;
  }
  if (const Value* names = v.find("names")) {
    // A list that is too long is refused whole: no name of it is stored, so pairs that use those
    // names are reported as well.
    if (!names->is_list() || names->items.size() > kLayerCount) {
      r.error(names->loc, "\"layers\"",
              "\"names\": expected a list of at most 32 layer names, got " + names->describe());
    } else {
      for (const Value& n : names->items) {
        // Empty names may repeat; they leave a layer unnamed. ["Ground", "", "Water"] makes Water
        // layer 2.
        if (!n.is_string())
          r.error(n.loc, "\"layers\"", "\"names\": expected a layer name, got " + n.describe());
        else if (std::find(m.layer_names.begin(), m.layer_names.end(), n.text) != m.layer_names.end() &&
                 !n.text.empty())
          r.error(n.loc, "\"layers\"", "layer name " + q(n.text) + " is given twice");
        // Stored even after an error: the position in the list is the layer number, and a skipped
        // entry would shift the names after it.
        m.layer_names.push_back(n.text);
      }
    }
  }
  // Turns a number or a name into a layer number, or reports the fault and returns -1. An empty
  // string matches no layer, although unnamed layers are stored as empty strings.
  auto layer_of = [&](const Value& x) -> int {
    // `integral` tells how the number was written, so 3 is a layer and 3.0 is not. The range is
    // checked before the cast to int.
    if (x.is_number() && x.integral && x.number >= 0 && x.number < kLayerCount)
      return static_cast<int>(x.number);
    if (x.is_string())
      for (size_t i = 0; i < m.layer_names.size(); ++i)
        if (m.layer_names[i] == x.text && !x.text.empty()) return static_cast<int>(i);
    r.error(x.loc, "\"layers\", \"ignore_collisions\"",
            "expected a layer name of \"names\" or a number 0..31, got " + x.describe() +
                (x.is_string() ? did_you_mean(x.text, m.layer_names) : ""));
    return -1;
  };
  if (const Value* pairs = v.find("ignore_collisions")) {
    if (!pairs->is_list()) {
      r.error(pairs->loc, "\"layers\"",
              "\"ignore_collisions\": expected a list of layer pairs, got " + pairs->describe());
    } else {
      for (const Value& p : pairs->items) {
        if (!p.is_list() || p.items.size() != 2) {
          r.error(p.loc, "\"layers\", \"ignore_collisions\"",
                  "expected a pair [layer, layer], got " + p.describe());
          continue;
        }
        // Both sides are looked up before either is tested, so a pair with two bad layers gives
        // two errors. Pairs are kept as written: [a, a] and repeated pairs go in too.
        int a = layer_of(p.items[0]), b = layer_of(p.items[1]);
        if (a >= 0 && b >= 0) m.ignored_layer_pairs.emplace_back(a, b);
      }
    }
  }
  for (const auto& [key, val] : v.members)
    if (std::find(kLayerKeys.begin(), kLayerKeys.end(), key) == kLayerKeys.end())
      r.error(val.loc, "\"layers\"", "unknown key " + q(key) + did_you_mean(key, kLayerKeys));
}

/// "aliases": other names of scenes of the build list, {"NAME": "SCENE", ...} (read after the list).
void read_aliases(const Value& v, Manifest& m, CarefulReader& r) {
  if (!v.is_map()) {
    r.error(v.loc, "", "\"aliases\": expected an object of other names of scenes, got " + v.describe());
    return;
  }
  for (const auto& [name, scene] : v.members) {
    // An alias may not carry a listed scene's name: index_of resolves aliases first, so it would
    // hide that scene. Targets must be in the list themselves, so with scenes ["A"], "B": "A" is
    // accepted and "C": "B" is refused.
    if (!valid_resource_name(name) || std::find(m.scenes.begin(), m.scenes.end(), name) != m.scenes.end())
      r.error(scene.loc, "\"aliases\"",
              "name " + q(name) + " is no valid scene name, or a scene of the build list");
    else if (!scene.is_string() || std::find(m.scenes.begin(), m.scenes.end(), scene.text) == m.scenes.end())
      r.error(scene.loc, "\"aliases\"",
              "name " + q(name) + ": expected a scene of the build list, got " + scene.describe() +
                  (scene.is_string() ? did_you_mean(scene.text, m.scenes) : ""));
    else
      m.aliases[name] = scene.text;
  }
}

}  // namespace

// A game without a manifest file is no error: it gets a default Manifest with only `dir` set. A
// file that is there but has any fault gives its errors and no manifest.
LoadResult<Manifest> load_manifest(const std::filesystem::path& game_dir) {
  auto m = std::make_shared<Manifest>();
  m->dir = game_dir;
  std::filesystem::path file = game_dir / "manifest.json";
  std::error_code ec;
  // With `ec` given, a failed query returns false instead of throwing, so it counts as a missing
  // file.
  if (!std::filesystem::exists(file, ec)) return {m, {}};
  std::string text, error;
  if (!read_text(file, text, error)) return failed<Manifest>({error});
  auto root = parse_json(text, file.string(), error);
  if (!root) return failed<Manifest>({error});
  std::vector<std::string> errors;
  SceneReadOptions none;
  CarefulReader r(none, errors);
  if (!root->is_map()) {
    r.error(root->loc, "",
            "expected a manifest {\"scenes\": [...], \"start\": ...}, got " + root->describe());
    return failed<Manifest>(std::move(errors));
  }
  // These point into the tree held by `root`, which lives to the end of the function. They put off
  // the checks that need the whole build list, since keys may come in any order.
  const Value* start = nullptr;
  const Value* aliases = nullptr;
  for (const auto& [key, val] : root->members) {
    if (key == "scenes") {
      if (!val.is_list()) {
        r.error(val.loc, "",
                "\"scenes\": expected the build list, a list of scene names, got " + val.describe());
        continue;
      }
      for (const Value& s : val.items) {
        // `m->aliases` is still empty during this loop, so index_of compares plain names with the
        // scenes read so far.
        if (!s.is_string() || !valid_resource_name(s.text))
          r.error(s.loc, "\"scenes\"",
                  "expected a scene name (a file of scenes/ without \".json\"), got " + s.describe());
        else if (m->index_of(s.text) >= 0)
          r.error(s.loc, "\"scenes\"", "scene " + q(s.text) + " is listed twice");
        else
          m->scenes.push_back(s.text);
      }
    } else if (key == "start") {
      if (val.is_string())
        start = &val, m->start = val.text;
      else
        r.error(val.loc, "", "\"start\": expected a scene name, got " + val.describe());
    } else if (key == "settings") {
      if (!val.is_map()) {
        r.error(val.loc, "", "\"settings\": expected an object of named settings, got " + val.describe());
        continue;
      }
      for (const auto& [sk, sv] : val.members) {
        if (sv.is_string())
          m->settings[sk] = sv.text;
        else
          r.error(sv.loc, "\"settings\"", "setting " + q(sk) + ": expected a string, got " + sv.describe());
      }
    } else if (key == "layers") {
      read_layers(val, *m, r);
    } else if (key == "aliases") {
      aliases = &val;
    } else {
      r.error(val.loc, "", "unknown key " + q(key) + " of the manifest" + did_you_mean(key, kManifestKeys));
    }
  }
  // Aliases come before the start check, so "start" may name an alias. With an empty build list
  // there is nothing to check against, and any start name passes.
  if (aliases) read_aliases(*aliases, *m, r);
  if (start && !m->scenes.empty() && m->index_of(m->start) < 0)
    r.error(start->loc, "\"start\"",
            "scene " + q(m->start) + " is not in the build list" + did_you_mean(m->start, m->scenes));
  if (!errors.empty()) return failed<Manifest>(std::move(errors));
  return {m, {}};
}

}  // namespace sg
