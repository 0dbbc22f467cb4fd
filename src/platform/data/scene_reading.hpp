// What the scene readers, the checks and the assembly of a scene or template share: file text, the
// key tables, the references of a building unit and the careful reader. Internal to data/.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/name.hpp"
#include "platform/base/near_names.hpp"
#include "platform/base/value.hpp"
#include "platform/data/scene_data.hpp"

namespace sg::reading {

/// Reads a whole file into `out`, with the parser's padding (zeroed) spare past its end so the text
/// is walked where it lies.
bool read_text(const std::filesystem::path& file, std::string& out, std::string& error);

/// A buffer for a file's text, borrowed for one read (see Borrowed): a level's text lands in memory
/// that is already there rather than in fresh pages each load.
struct FileText {
  std::string text;
  bool keep() const { return text.capacity() <= kKeptBufferBytes; }
};

/// " (did you mean X, Y or Z?)" for names found near another, or "" for none.
inline std::string suggestion(const std::vector<std::string>& near) {
  if (near.empty()) return "";
  std::string s = " (did you mean ";
  for (size_t i = 0; i < near.size(); ++i) {
    if (i) s += i + 1 == near.size() ? " or " : ", ";
    s += near[i];
  }
  return s + "?)";
}

/// " (did you mean X?)" for the names of `candidates` closest to `name`, or "". A very long name
/// gets no hint (comparing it would take long, and nothing is near it).
inline std::string did_you_mean(std::string_view name, const std::vector<std::string>& candidates) {
  if (name.size() > NearNames::kLongestName) return "";
  return suggestion(nearest_names(name, candidates, 3));
}

/// `s` in double quotes; a long one is cut (the message shows its start and its size).
inline std::string q(std::string_view s) {
  constexpr size_t kShown = 60;  // bytes
  std::string out;
  if (s.size() > 2 * kShown) {
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    out.reserve(cut + 40);
    out.append(1, '"').append(s.substr(0, cut)).append("...\" (");
    out.append(std::to_string(s.size())).append(" bytes)");
    return out;
  }
  // Appended in pieces: GCC 12 at -O3 sees a false overlap in `"\"" + std::string(s)`.
  out.reserve(s.size() + 2);
  out.append(1, '"').append(s).append(1, '"');
  return out;
}

inline const std::vector<std::string> kSceneKeys = {"objects", "templates"};
inline const std::vector<std::string> kObjectKeys = {"name",     "tag",   "layer",      "active",  "position",
                                                     "rotation", "scale", "components", "children"};
inline const std::vector<std::string> kComponentKeys = {"class", "enabled", "fields"};
inline const std::vector<std::string> kManifestKeys = {"scenes", "aliases", "start", "settings", "layers"};
inline const std::vector<std::string> kLayerKeys = {"names", "ignore_collisions"};
constexpr int kLayerCount = 32;  // layers 0..31, as physics masks are 32 bits

/// A layer given by number or by a name of the manifest's layers; false when it is neither.
inline bool known_layer(const Value& val, const std::vector<std::string>* names, int& layer) {
  if (val.is_number() && val.integral && val.number >= 0 && val.number < kLayerCount) {
    layer = static_cast<int>(val.number);
    return true;
  }
  if (val.is_string() && names)
    for (size_t i = 0; i < names->size(); ++i)
      if ((*names)[i] == val.text) {
        layer = static_cast<int>(i);
        return true;
      }
  return false;
}

/// An object's place in the file while it is read: its path is built only when an error needs it.
struct PathNode {
  const PathNode* parent;
  std::string_view name;
  std::string str() const { return parent ? parent->str() + "/" + std::string(name) : std::string(name); }
};

/// The references of one building unit (the scene's roots, or one template), checked together.
struct Unit {
  DecodeContext ctx;
  std::vector<std::string> ref_where, template_where, asset_where;  // who made each reference

  size_t ref_count() const {
    return ctx.object_refs.size() + ctx.template_refs.size() + ctx.asset_refs.size();
  }
  /// Names the field that made the references added since the last call (built only if there are any).
  template <class Where>
  void note_where(const Where& field_where) {
    if (ref_where.size() < ctx.object_refs.size() || template_where.size() < ctx.template_refs.size() ||
        asset_where.size() < ctx.asset_refs.size()) {
      std::string w = field_where();
      ref_where.resize(ctx.object_refs.size(), w);
      template_where.resize(ctx.template_refs.size(), w);
      asset_where.resize(ctx.asset_refs.size(), w);
    }
  }
};

/// The careful reader: reads a parsed Value tree, reports every fault with its place and goes on.
class CarefulReader {
 public:
  CarefulReader(const SceneReadOptions& options, std::vector<std::string>& errors)
      : options_(options), errors_(errors) {}

  void error(const SourceLoc& loc, const std::string& where, const std::string& what) {
    errors_.push_back(loc.str() + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  /// Reads one object description with its subtree. `prefix` names the template being read, if any.
  void object(const Value& v, const PathNode* parent, const std::string& prefix, ObjectDesc& out, Unit& u);

 private:
  template <class Where>
  void layer(const Value& val, ObjectDesc& out, const Where& where);
  template <class Where>
  bool component(const Value& v, const Where& object_where, ComponentDesc& out, Unit& u);
  template <class Where>
  bool field(const ClassInfo& cls, const std::string& name, const Value& val, const Where& where,
             ComponentDesc& out, Unit& u);
  const std::vector<std::string>& class_names();

  const SceneReadOptions& options_;
  std::vector<std::string>& errors_;
  std::vector<std::string> class_names_;
};

/// A template a reference will point at once the whole file is known to be sound.
struct PendingSlot {
  std::shared_ptr<std::shared_ptr<const Template>> slot;
  TemplateRef target;
};

using LocalTemplates = std::map<std::string, std::shared_ptr<Template>, std::less<>>;

/// What reading a scene's text gives before its references are checked.
struct SceneParts {
  std::shared_ptr<SceneDesc> desc = std::make_shared<SceneDesc>();
  LocalTemplates local;
  std::vector<std::pair<std::string, Unit>> template_units;
  Unit scene_unit;
};

// The fast reader (fast_reader.cpp): one pass over the on-demand parser; false when the careful
// reader must look.

/// Reads a sound scene into `p`.
bool read_scene_fast(std::string_view text, size_t capacity, const std::string& file_name,
                     const SceneReadOptions& options, SceneParts& p);
/// Reads a sound template into `t` (its arena is made here) and the references into `u`.
bool read_template_fast(std::string_view text, size_t capacity, const std::string& file_name,
                        const SceneReadOptions& options, const std::string& prefix, Template& t, Unit& u);

// The careful reader (careful_reader.cpp): false when there were faults, each reported.

/// Reads a scene's text with a full Value tree.
bool read_scene_careful(std::string_view text, const std::string& file_name, CarefulReader& reader,
                        std::vector<std::string>& errors, SceneParts& p);
/// Reads a template's text with a full Value tree.
bool read_template_careful(std::string_view text, const std::string& file_name, CarefulReader& reader,
                           std::vector<std::string>& errors, const std::string& prefix, Template& t, Unit& u);

// The checks of a unit's references (scene_checks.cpp), reported through `r`.

/// Checks the object references of a unit against its objects.
void check_object_refs(CarefulReader& r, const Unit& u, std::span<const ObjectDesc> roots,
                       bool template_mode);
/// Checks that the assets a unit names exist inside the game's folder.
void check_assets(CarefulReader& r, const Unit& u, const SceneReadOptions& options);
/// Resolves a unit's template references: the file's own templates first, then the loader.
void resolve_templates(CarefulReader& r, const Unit& u, const LocalTemplates* local,
                       const SceneReadOptions& options, std::vector<PendingSlot>& pending,
                       std::vector<std::string>* local_edges);
/// Reports cycles among a file's own templates (each would keep the others alive forever).
void check_template_cycles(CarefulReader& r, const LocalTemplates& local,
                           const std::map<std::string, std::vector<std::string>>& edges);

template <class T>
LoadResult<T> failed(std::vector<std::string> errors) {
  return {nullptr, std::move(errors)};
}

}  // namespace sg::reading
