// Placeholder until the scene-file reader lands.
#include "platform/scene_data.hpp"

namespace sg {

// Looks up scenes and settings in a manifest, checks resource names and supplies the loaders. Both
// lookups signal a miss through the return value: -1, or the caller's own default. The four scene
// and template loaders open nothing and return a null result with one message that starts with the
// file name.
int Manifest::index_of(std::string_view scene) const {
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == scene) return static_cast<int>(i);
  return -1;
}

// A key stored with an empty value yields that empty value; `def` is used only when the key is
// missing.
std::string Manifest::setting(std::string_view key, std::string_view def) const {
  auto it = settings.find(std::string(key));
  return it == settings.end() ? std::string(def) : it->second;
}

LoadResult<SceneDesc> parse_scene(std::string_view, const std::string& f, const TemplateLoader&) {
  return {nullptr, {f + ": scene files cannot be read yet"}};
}
LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& f, const TemplateLoader&) {
  return {nullptr, {f.string() + ": scene files cannot be read yet"}};
}
LoadResult<Template> parse_template(std::string_view, const std::string& f, const std::string&, const TemplateLoader&) {
  return {nullptr, {f + ": template files cannot be read yet"}};
}
LoadResult<Template> load_template_file(const std::filesystem::path& f, const std::string&, const TemplateLoader&) {
  return {nullptr, {f.string() + ": template files cannot be read yet"}};
}
LoadResult<Manifest> load_manifest(const std::filesystem::path& dir) {
  auto m = std::make_shared<Manifest>();
  m->dir = dir;
  return {m, {}};
}
bool valid_resource_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '/') return false;
  size_t start = 0;
  // With <= a trailing slash is refused too: for "a/" start becomes 2, equal to the size, and the
  // last segment is empty.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    // The cast below is needed because std::isalnum is undefined for negative values, which a
    // non-ASCII char may have.
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.')) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace sg
