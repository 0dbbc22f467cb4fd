// Reading a scene or a template: the fast reader first, the careful one when it gives up, then the
// checks of every reference; a file with any fault gives its errors and nothing else.
#include "platform/data/scene_data.hpp"

#include <map>
#include <span>
#include <unordered_set>

#include "platform/data/scene_reading.hpp"

namespace sg {

using namespace reading;

namespace {

/// Gathers the assets named by units and templates, each once, with the place of its first use.
class AssetUses {
 public:
  // `out` is kept by reference and must outlive this object. Entries already in it are not looked
  // at: only assets added through this object count as seen.
  explicit AssetUses(std::vector<AssetUse>& out) : out_(out) {}
  void add(const Unit& u) {
    for (size_t i = 0; i < u.ctx.asset_refs.size(); ++i) {
      const auto& a = u.ctx.asset_refs[i];
      // The line break keeps kind and name apart in the key, so "ab" with "c" differs from "a"
      // with "bc". One name used as two kinds gives two entries.
      if (!seen_.insert(a.kind + '\n' + a.name).second) continue;
      std::string where = a.loc.str();
      if (i < u.asset_where.size() && !u.asset_where[i].empty()) where += ": " + u.asset_where[i];
      out_.push_back({a.kind, a.name, std::move(where)});
    }
  }
  // Takes over the lists the target templates already carry, with their places unchanged, so such
  // an entry still says where the template's own text names the asset.
  void add(const std::vector<PendingSlot>& templates) {
    for (const PendingSlot& p : templates)
      if (p.target)
        for (const AssetUse& a : p.target->assets)
          if (seen_.insert(a.kind + '\n' + a.name).second) out_.push_back(a);
  }

 private:
  std::vector<AssetUse>& out_;
  std::unordered_set<std::string> seen_;
};

/// Parses scene text of which `capacity` bytes can be read (see JsonStream).
LoadResult<SceneDesc> parse_scene_text(std::string_view text, size_t capacity, const std::string& file_name,
                                       const SceneReadOptions& options) {
  // `reader` reports into this same vector, so the tests of `errors` below also see what the
  // checks found.
  std::vector<std::string> errors;
  CarefulReader reader(options, errors);
  SceneParts parts;
  // The fast reader only says that it gave up, not why. The careful one starts again from the
  // beginning of the text to find the faults, with fresh parts so that nothing half read is left
  // in them.
  if (!read_scene_fast(text, capacity, file_name, options, parts)) {
    parts = SceneParts();
    // References of broken objects mislead: the faults of the text come alone.
    if (!read_scene_careful(text, file_name, reader, errors, parts))
      return failed<SceneDesc>(std::move(errors));
  }
  auto& desc = parts.desc;
  desc->file = file_name;

  // Slots and their targets are only noted here; nothing is written to a slot until every check
  // has passed.
  std::vector<PendingSlot> pending;
  check_object_refs(reader, parts.scene_unit, desc->roots, false);
  check_assets(reader, parts.scene_unit, options);
  // The file's own templates win over the loader's. No edges are gathered for the scene itself,
  // since no template can refer back to it.
  resolve_templates(reader, parts.scene_unit, &parts.local, options, pending, nullptr);
  // For each template of this file, the other templates of this file it names: if A uses B,
  // edges["A"] holds "B". The cycle check needs all of them, so it runs after the loop.
  std::map<std::string, std::vector<std::string>> edges;
  for (auto& [name, u] : parts.template_units) {
    const Template& t = *parts.local.at(name);
    check_object_refs(reader, u, std::span<const ObjectDesc>(&t.root, 1), true);
    check_assets(reader, u, options);
    resolve_templates(reader, u, &parts.local, options, pending, &edges[name]);
  }
  check_template_cycles(reader, parts.local, edges);
  // This must stay ahead of filling the slots: a cycle found above is then never closed with real
  // references, which would keep its templates alive for good.
  if (!errors.empty()) return failed<SceneDesc>(std::move(errors));

  // Fills the slots that FieldCodec<TemplateRef>::decode handed out; the resolvers made there read
  // them when they are called.
  for (auto& p : pending) *p.slot = p.target;
  for (auto& [name, t] : parts.local) desc->templates.emplace(name, t);
  AssetUses uses(desc->assets);
  // The order decides which place is kept for a shared asset: the scene's own use first, then this
  // file's templates, then the lists of the templates referred to.
  uses.add(parts.scene_unit);
  for (auto& [name, u] : parts.template_units) uses.add(u);
  uses.add(pending);
  return {desc, {}};
}

/// Parses a template of which `capacity` bytes can be read (see JsonStream).
LoadResult<Template> parse_template_text(std::string_view text, size_t capacity, const std::string& file_name,
                                         const std::string& name, const SceneReadOptions& options) {
  std::vector<std::string> errors;
  CarefulReader reader(options, errors);
  auto t = std::make_shared<Template>();
  t->name = name;
  Unit u;
  const std::string prefix = "template " + q(name) + ", ";
  if (!read_template_fast(text, capacity, file_name, options, prefix, *t, u)) {
    // The Template object and its name stay; root, arena and unit start afresh for the second
    // reading.
    t->root = ObjectDesc();
    t->arena.reset();
    u = Unit();
    if (!read_template_careful(text, file_name, reader, errors, prefix, *t, u))
      return failed<Template>(std::move(errors));
  }
  std::vector<PendingSlot> pending;
  check_object_refs(reader, u, std::span<const ObjectDesc>(&t->root, 1), true);
  check_assets(reader, u, options);
  // A template file has no templates of its own, so every name goes to the loader in `options`;
  // without a loader, each reference is an error.
  resolve_templates(reader, u, nullptr, options, pending, nullptr);
  if (!errors.empty()) return failed<Template>(std::move(errors));
  for (auto& p : pending) *p.slot = p.target;
  AssetUses uses(t->assets);
  uses.add(u);
  uses.add(pending);
  return {t, {}};
}

}  // namespace

LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const SceneReadOptions& options) {
  // Capacity 0 makes no promise about bytes past the end of the caller's text.
  return parse_scene_text(text, 0, file_name, options);
}

LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return parse_scene(text, file_name, options);
}

LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const SceneReadOptions& options) {
  Borrowed<FileText> buffer;
  std::string& text = buffer->text;
  std::string error;
  if (!read_text(file, text, error)) return failed<SceneDesc>({error});
  // The string's capacity, not its size, is passed on, so the reader knows how much room lies past
  // the text. The buffer is borrowed for this call only, so the result must not point into it.
  return parse_scene_text(text, text.capacity(), file.string(), options);
}

LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return load_scene_file(file, options);
}

LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const SceneReadOptions& options) {
  return parse_template_text(text, 0, file_name, name, options);
}

LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return parse_template(text, file_name, name, options);
}

// The name comes from the caller, not from the path; it becomes Template::name, which encode
// writes out.
LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const SceneReadOptions& options) {
  Borrowed<FileText> buffer;
  std::string& text = buffer->text;
  std::string error;
  if (!read_text(file, text, error)) return failed<Template>({error});
  return parse_template_text(text, text.capacity(), file.string(), name, options);
}

LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return load_template_file(file, name, options);
}

// Accepts null, or an object whose one member is "template" with a string: {"template": "Lamp",
// "x": 1} is refused. The name is not looked up here, only noted in `ctx` for resolve_templates.
std::optional<Resolver<TemplateRef>> FieldCodec<TemplateRef>::decode(const Value& v, DecodeContext& ctx,
                                                                     std::string& expected) {
  if (v.is_null()) return detail::constant(TemplateRef());
  const Value* t = v.is_map() ? v.find("template") : nullptr;
  if (!t || !t->is_string() || v.members.size() != 1) {
    expected = "a template {\"template\": \"Name\"} or null";
    return std::nullopt;
  }
  // The slot is shared by the noted reference and the resolver. It is still empty now, so the
  // resolver must read it when called; copying its value here would always give a null template.
  auto slot = std::make_shared<TemplateRef>();
  ctx.template_refs.push_back({t->text, slot, t->loc});
  return [slot](const BuildContext&) { return *slot; };
}

// Writes the name alone, in the form decode reads; the template's contents are not written.
Value FieldCodec<TemplateRef>::encode(const TemplateRef& t) {
  if (!t) return Value::null();
  return Value::map({{"template", Value::of(t->name)}});
}

}  // namespace sg
