// The source tree keeps its promises: the engine's folders include only the layers before them (in
// the order docs/architecture.md gives), every source file under src/ and tests/ is compiled, and
// every component class written under src/ is registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/registry.hpp"
#include "platform/data/json.hpp"

namespace sg {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = SG_SOURCE_DIR;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> files_under(const fs::path& dir, std::initializer_list<const char*> extensions) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    for (const char* ext : extensions)
      if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

/// The layers in order, from the numbered list under "## Layers of the engine".
std::vector<std::string> layer_order(const std::string& architecture) {
  size_t at = architecture.find("## Layers of the engine");
  size_t end = architecture.find("\n## ", at + 1);
  std::string section = architecture.substr(at, end - at);
  std::vector<std::string> out;
  std::regex item(R"((\d+)\.\s+`([a-z_]+)/`)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[2]);
  return out;
}

/// Each include of a later layer (or of a folder the order leaves out) by a file under `platform`.
std::vector<std::string> layer_faults(const fs::path& platform, const std::vector<std::string>& order) {
  auto rank = [&](const std::string& folder) {
    auto it = std::find(order.begin(), order.end(), folder);
    return it == order.end() ? -1 : int(it - order.begin());
  };
  std::vector<std::string> faults;
  std::regex include(R"(^\s*#\s*include\s+"platform/([a-z_]+)/)");
  for (const fs::path& file : files_under(platform, {".hpp", ".cpp"})) {
    std::string layer = fs::relative(file, platform).begin()->string();
    std::string where = fs::relative(file, platform.parent_path()).string();
    if (rank(layer) < 0) {
      faults.push_back(where + ": the folder " + layer + "/ is not in the order of layers");
      continue;
    }
    std::istringstream lines(read_file(file));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
      std::smatch m;
      if (std::regex_search(line, m, include) && rank(m[1]) > rank(layer))
        faults.push_back(where + ":" + std::to_string(n) + ": " + layer + "/ includes " + std::string(m[1]) +
                         "/, a later layer");
    }
  }
  return faults;
}

std::string joined(const std::vector<std::string>& xs) {
  std::string out;
  for (const std::string& x : xs) out += x + "\n";
  return out;
}

struct TempTree {
  fs::path root = fs::temp_directory_path() /
                  ("sg_layout_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempTree() { fs::create_directories(root); }
  ~TempTree() { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
};

TEST(Layout, EachLayerIncludesOnlyTheLayersBeforeIt) {
  std::vector<std::string> order = layer_order(read_file(kSource / "docs/architecture.md"));
  ASSERT_GE(order.size(), 9u);
  EXPECT_EQ(order.front(), "base");
  EXPECT_EQ(order.back(), "kits");
  EXPECT_EQ(joined(layer_faults(kSource / "src/platform", order)), "");

  // The check itself: a base file reaching up, and a folder the order does not know.
  TempTree t;
  t.write("platform/base/a.hpp",
          "#include \"platform/base/b.hpp\"\n#include \"platform/runtime/game.hpp\"\n");
  t.write("platform/runtime/c.cpp", "#include \"platform/classes/registry.hpp\"\n");
  t.write("platform/extras/d.hpp", "");
  EXPECT_EQ(joined(layer_faults(t.root / "platform", order)),
            "platform/base/a.hpp:2: base/ includes runtime/, a later layer\n"
            "platform/extras/d.hpp: the folder extras/ is not in the order of layers\n");
}

/// Source files under `src` that are not among `compiled`.
std::vector<std::string> uncompiled(const fs::path& src, const std::set<fs::path>& compiled) {
  std::vector<std::string> out;
  for (const fs::path& f : files_under(src, {".cpp"}))
    if (!compiled.count(fs::weakly_canonical(f))) out.push_back(fs::relative(f, src).string());
  return out;
}

TEST(Layout, EverySourceFileUnderSrcAndTestsIsCompiled) {
  fs::path commands = fs::path(SG_BINARY_DIR) / "compile_commands.json";
  std::string error;
  auto list = parse_json(read_file(commands), commands.string(), error);
  ASSERT_TRUE(list && list->is_list()) << error;
  std::set<fs::path> compiled;
  for (const Value& c : list->items) compiled.insert(fs::weakly_canonical(c.find("file")->text));
  EXPECT_EQ(joined(uncompiled(kSource / "src", compiled)), "");
  // A test folder that mirrors no folder of src/ has no test program.
  EXPECT_EQ(joined(uncompiled(kSource / "tests", compiled)), "");

  TempTree t;
  t.write("src/core/built.cpp", "");
  t.write("src/newfolder/forgotten.cpp", "");
  EXPECT_EQ(joined(uncompiled(t.root / "src", {fs::weakly_canonical(t.root / "src/core/built.cpp")})),
            "newfolder/forgotten.cpp\n");
}

/// Component classes written under `src` that are not registered: concrete classes deriving from
/// Component (directly or through another class), and the names a family gives its template with
/// `using Name = Family<...>`. A class others derive from is a base and needs no registration.
std::vector<std::string> unregistered(const fs::path& src) {
  std::regex declaration(
      R"((template\s*<(?:[^<>]|<[^<>]*>)*>\s*)?\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]+)\{)");
  std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  std::regex alias(R"(\busing\s+(\w+)\s*=\s*(\w+)\s*<)");
  struct Declared {
    std::vector<std::string> bases;
    bool is_template = false;
  };
  std::map<std::string, Declared> classes;
  std::vector<std::pair<std::string, std::string>> aliases;  // name, template
  for (const fs::path& f : files_under(src, {".hpp", ".cpp"})) {
    std::string text = std::regex_replace(read_file(f), comment, " ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator();
         ++it) {
      Declared& d = classes[(*it)[2]];
      d.is_template = (*it)[1].matched;
      std::string bases = (*it)[3];
      std::regex base(R"((?:(?:public|protected|private|virtual)\s+)*(?:\w+::)*(\w+))");
      for (auto b = std::sregex_iterator(bases.begin(), bases.end(), base); b != std::sregex_iterator();
           ++b) {
        d.bases.push_back((*b)[1]);
        std::string rest = b->suffix();  // skip template arguments and go to the next base
        if (size_t comma = rest.find(','); comma != std::string::npos && rest.find('<') > comma) continue;
        break;
      }
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), alias); it != std::sregex_iterator(); ++it)
      aliases.emplace_back((*it)[1], (*it)[2]);
  }
  std::set<std::string> components{"Component"};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [name, d] : classes)
      for (const std::string& b : d.bases)
        if (components.count(b) && components.insert(name).second) grew = true;
  }
  std::set<std::string> bases;
  for (auto& [name, d] : classes)
    for (const std::string& b : d.bases) bases.insert(b);
  std::vector<std::string> out;
  for (auto& [name, d] : classes)
    if (name != "Component" && components.count(name) && !d.is_template && !bases.count(name) &&
        !Registry::find(name))
      out.push_back(name);
  for (auto& [name, family] : aliases)
    if (classes.count(family) && classes[family].is_template && components.count(family) &&
        !Registry::find(name))
      out.push_back(name);
  return out;
}

TEST(Layout, EveryComponentClassWrittenUnderSrcIsRegistered) {
  EXPECT_EQ(joined(unregistered(kSource / "src")), "");

  // The check itself: a component, one through a base, and a family member, none registered.
  TempTree t;
  t.write("src/a.hpp",
          "class LayoutOrphan : public Component {};\n"
          "class LayoutBase : public Component {};\n"
          "class LayoutLeaf final : public LayoutBase, public Other {};\n"
          "template <const Row& R>\nclass LayoutFamily : public Component {};\n"
          "using LayoutMember = LayoutFamily<LayoutMember_row>;\n"
          "struct NotAComponent : System {};\n"
          "class Gun_2 : public Component {};\n");
  EXPECT_EQ(joined(unregistered(t.root / "src")), "LayoutLeaf\nLayoutOrphan\nLayoutMember\n");
}

}  // namespace
}  // namespace sg
