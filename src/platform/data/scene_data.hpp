// Scene data: the checked, decoded form of scene and template files, ready to be built.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/math.hpp"
#include "platform/base/value.hpp"
#include "platform/classes/registry.hpp"

namespace sg {

/// One component of an object description.
struct ComponentDesc {
  // Provided, not defaulted: readers add descriptions by the thousand, and value-initializing a class
  // without a constructor of its own would zero all of it before setting each member.
  ComponentDesc() noexcept {}  // NOLINT(modernize-use-equals-default)
  const ClassInfo* cls = nullptr;
  bool enabled = true;
  ArenaVector<Applier> fields;                // decoded configured values, applied in order
  std::function<void(Component&)> configure;  // for templates built in code
};

/// The tag of an object given none.
inline constexpr char kUntaggedTag[] = "Untagged";

/// One object of a scene or a template, with its subtree. Descriptions read from a file keep their
/// lists in the arena of the scene or template they belong to.
struct ObjectDesc {
  ObjectDesc() {}  // NOLINT(modernize-use-equals-default): see ComponentDesc()
  std::string name = "Object";
  std::string tag = kUntaggedTag;
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
  ArenaVector<ComponentDesc> components;
  ArenaVector<ObjectDesc> children;
  SourceLoc loc;

  /// Adds a component of class `T`, configured in code by `configure(T&)`.
  template <class T, class F>
  ObjectDesc& with(F configure) {
    ComponentDesc c;
    c.cls = &class_info_of<T>();
    c.configure = [configure](Component& comp) { configure(static_cast<T&>(comp)); };
    components.push_back(std::move(c));
    return *this;
  }
  template <class T>
  ObjectDesc& with() {
    ComponentDesc c;
    c.cls = &class_info_of<T>();
    components.push_back(std::move(c));
    return *this;
  }
  /// Adds a child and returns it.
  ObjectDesc& child(std::string child_name) {
    children.emplace_back();
    children.back().name = std::move(child_name);
    return children.back();
  }
};

/// An asset that a scene's or a template's values name, with the place of its first use
/// ("file:line:column: object path: Component.field"), so whoever reads it ahead can say where it
/// was asked for.
struct AssetUse {
  std::string kind;  // "audio", "texture", "mesh", "font", "anim"
  std::string name;
  std::string where;
};

/// A subtree of objects with components that can be spawned any number of times.
struct Template {
  std::shared_ptr<Arena> arena;  // the memory of the descriptions read from a file (first: freed last)
  std::string name;
  ObjectDesc root;
  std::vector<AssetUse> assets;  // each once: its own and those of the templates it names (read from files)
};

/// A template: {"template": "Name"} (the scene's own templates first, then game/templates/Name.json).
using TemplateRef = std::shared_ptr<const Template>;
template <>
struct FieldCodec<TemplateRef> {
  static std::string type_name() { return "template"; }
  static std::optional<Resolver<TemplateRef>> decode(const Value& v, DecodeContext& ctx,
                                                     std::string& expected);
  static Value encode(const TemplateRef& t);
};

/// A scene file, checked and decoded.
struct SceneDesc {
  std::shared_ptr<Arena> arena;  // the memory of the descriptions read from a file (first: freed last)
  std::string name;
  std::string file;
  ArenaVector<ObjectDesc> roots;
  std::map<std::string, TemplateRef> templates;  // the scene's own templates, by name
  std::vector<AssetUse> assets;  // each once: the scene's, its own templates' and those it names
};

/// The game's manifest (game/manifest.json): the build list, the start scene, the outside-service
/// settings and the physics layers.
struct Manifest {
  std::filesystem::path dir;                    // the game folder
  std::vector<std::string> scenes;              // build list: index = position
  std::map<std::string, std::string> aliases;   // other names of scenes of the build list: name -> scene
  std::string start;                            // the scene the game opens with
  std::map<std::string, std::string> settings;  // outside-service identifiers and addresses
  std::vector<std::string> layer_names;         // up to 32; index = layer number
  /// Pairs of layers that do not collide (physics reads it).
  std::vector<std::pair<int, int>> ignored_layer_pairs;

  /// The build index of `scene` (or of the scene it is another name of), or -1.
  int index_of(std::string_view scene) const;
  /// The scene of the build list that `name` names: itself, or the scene it is another name of.
  std::string_view resolve(std::string_view name) const;
  /// A setting, or `def` when absent.
  std::string setting(std::string_view key, std::string_view def = "") const;
};

/// What loading a file gave: the result, or every error found (then nothing is loaded).
template <class T>
struct LoadResult {
  std::shared_ptr<T> value;
  std::vector<std::string> errors;
  explicit operator bool() const { return value != nullptr; }
};

/// Finds templates by resource name (game/templates/NAME.json) for references in scene data.
using TemplateLoader = std::function<TemplateRef(std::string_view name, std::string& error)>;

/// What reading scene data may consult besides the text itself.
struct SceneReadOptions {
  TemplateLoader templates;        ///< finds templates not defined in the file itself
  std::filesystem::path game_dir;  ///< asset files are looked for under game_dir/assets ("" = names only)
  const std::vector<std::string>* layer_names = nullptr;  ///< lets "layer" name a layer of the manifest
  /// Told (bytes read, bytes in all) as a scene's root objects are read; may be empty. Called on the
  /// reading thread.
  std::function<void(size_t, size_t)> progress;
};

/// Parses and checks scene text. Errors name file, line and column, object path, component and
/// field, and what was expected; with any error, nothing is returned.
LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const TemplateLoader& loader);
/// Reads and parses a scene file.
LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const TemplateLoader& loader);
/// Parses and checks a template file (one object at the top).
LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const TemplateLoader& loader);
/// Reads and parses a template file.
LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const TemplateLoader& loader);
/// Parses and checks scene text with everything `options` offers.
LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const SceneReadOptions& options);
/// Reads and parses a scene file with everything `options` offers.
LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const SceneReadOptions& options);
/// Parses and checks a template with everything `options` offers.
LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const SceneReadOptions& options);
/// Reads and parses a template file with everything `options` offers.
LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const SceneReadOptions& options);

/// Checks that an asset reference can be served: "builtin:..." names are the presentation layer's
/// own; any other name must be a valid resource name of an existing file under game_dir/assets
/// (no way out of that folder, symbolic links included). Returns "" or what is wrong.
std::string check_asset(const std::filesystem::path& game_dir, std::string_view kind, std::string_view name);

/// Whether `file` lies inside `dir` once both are resolved (symbolic links and "..").
bool inside_folder(const std::filesystem::path& dir, const std::filesystem::path& file);

/// Reads the manifest of a game folder. A folder without manifest.json gives an empty manifest.
LoadResult<Manifest> load_manifest(const std::filesystem::path& game_dir);

/// Whether `name` is a safe resource name: relative, '/'-separated segments of letters, digits,
/// '_', '-', ' ' and '.', with no empty, "." or ".." segment.
bool valid_resource_name(std::string_view name);

}  // namespace sg
