// Every class the game registers is met in play: each is placed by a shipped scene or template, as
// a component or as a class a component puts on (a choice of aimers). The engine's and the kits'
// classes (those registered under src/platform/) and the tests' own are aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/file_read.hpp"
#include "platform/classes/registry.hpp"
#include "platform/data/json.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

/// Whether `cls` is written in the game's folders of src/ (not the engine's, not a test's).
bool game_class(const ClassInfo& cls) {
  // The compiler may have been given the file relative to the build folder.
  std::filesystem::path file(cls.source);
  if (file.is_relative()) file = std::filesystem::path(SG_BINARY_DIR) / file;
  const std::string source = file.lexically_normal().generic_string();
  const std::string src =
      (std::filesystem::path(SG_SOURCE_DIR) / "src").lexically_normal().generic_string() + "/";
  return source.starts_with(src) && !source.starts_with(src + "platform/");
}

/// The class names a field's value places: those of a component-class field (or a list of them).
void add_named_classes(const FieldInfo& f, const Value& v, std::set<std::string>& placed) {
  if (f.type_name == FieldCodec<ComponentClassName>::type_name() && v.is_string()) placed.insert(v.text);
  if (f.type_name == FieldCodec<std::vector<ComponentClassName>>::type_name() && v.is_list())
    for (const Value& item : v.items)
      if (item.is_string()) placed.insert(item.text);
}

/// Every class an object (and what is below it) places.
void add_object(const Value& object, std::set<std::string>& placed) {
  if (!object.is_map()) return;
  if (const Value* comps = object.find("components"); comps && comps->is_list())
    for (const Value& c : comps->items) {
      const Value* cls = c.is_map() ? c.find("class") : nullptr;
      if (!cls || !cls->is_string()) continue;
      placed.insert(cls->text);
      const ClassInfo* info = Registry::find(cls->text);
      const Value* fields = c.find("fields");
      if (!info || !fields || !fields->is_map()) continue;
      for (const auto& [name, value] : fields->members)
        if (const FieldInfo* f = info->field(name)) add_named_classes(*f, value, placed);
    }
  for (const char* list : {"children", "objects"})
    if (const Value* l = object.find(list); l && l->is_list())
      for (const Value& o : l->items) add_object(o, placed);
  if (const Value* t = object.find("templates"); t && t->is_map())
    for (const auto& [name, tmpl] : t->members) add_object(tmpl, placed);
}

TEST(ShippedGame, EveryGameClassIsPlacedByAShippedSceneOrTemplate) {
  std::set<std::string> placed;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& entry : std::filesystem::directory_iterator(testkit::kShippedGame / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::string text, error;
      ASSERT_TRUE(read_regular_file(entry.path(), text, error)) << error;
      std::optional<Value> root = parse_json(text, entry.path().string(), error);
      ASSERT_TRUE(root) << error;
      add_object(*root, placed);
    }
  std::vector<std::string> unplaced;
  size_t game_classes = 0;
  for (const ClassInfo* cls : Registry::all()) {
    if (!game_class(*cls)) continue;
    ++game_classes;
    if (!placed.contains(cls->name)) unplaced.push_back(cls->name);
  }
  EXPECT_GT(game_classes, 100u) << "the game's classes are told by where they are registered";
  std::string names;
  for (const std::string& n : unplaced) names += (names.empty() ? "" : ", ") + n;
  EXPECT_TRUE(unplaced.empty()) << unplaced.size()
                                << " game classes are placed in no shipped scene or template: " << names;
}

}  // namespace
}  // namespace sg
