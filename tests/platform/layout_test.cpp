// The source tree keeps its promises: the engine's folders and the game's include only the layers
// before them (in the orders docs/architecture.md gives), the engine includes no game code, no two
// kits include each other, every source file under src/ and tests/ is compiled, and every component
// class written under src/ is registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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

/// The folder each quoted include of `file` names right after `prefix` ("platform/kits/x/..." gives
/// "x" for the prefix "platform/kits/"), with its line.
std::vector<std::pair<int, std::string>> included_folders(const fs::path& file, const std::string& prefix) {
  std::regex include("^\\s*#\\s*include\\s+\"" + prefix + "([a-z_]+)/");
  std::vector<std::pair<int, std::string>> out;
  std::istringstream lines(read_file(file));
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.emplace_back(n, m[1]);
  }
  return out;
}

/// The folders in order, from the numbered list under `heading` (up to the next heading).
std::vector<std::string> layer_order(const std::string& architecture, const std::string& heading) {
  size_t at = architecture.find(heading);
  if (at == std::string::npos) return {};
  size_t end = architecture.find("\n#", at + 1);
  std::string section = architecture.substr(at, end - at);
  std::vector<std::string> out;
  std::regex item(R"((\d+)\.\s+`([a-z_]+)/`)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[2]);
  return out;
}

const std::string kEngineLayers = "## Layers of the engine";
const std::string kGameLayers = "### Layers of the game";

/// The game's folders in order, below them the engine as one layer.
std::vector<std::string> game_order(const std::string& architecture) {
  std::vector<std::string> order = layer_order(architecture, kGameLayers);
  order.insert(order.begin(), "platform");
  return order;
}

/// Each include of a later layer (or a folder the order leaves out) by a file under `root`: the
/// engine's layers are the folders of src/platform/ (`prefix` "platform/"), the game's those of src/
/// with the engine first (`prefix` "").
std::vector<std::string> layer_faults(const fs::path& root, const std::vector<std::string>& order,
                                      const std::string& prefix = "platform/") {
  auto rank = [&](const std::string& folder) {
    auto it = std::find(order.begin(), order.end(), folder);
    return it == order.end() ? -1 : int(it - order.begin());
  };
  std::vector<std::string> faults;
  for (const fs::path& file : files_under(root, {".hpp", ".cpp"})) {
    std::string layer = fs::relative(file, root).begin()->string();
    std::string where = fs::relative(file, root.parent_path()).string();
    if (rank(layer) < 0) {
      faults.push_back(where + ": the folder " + layer + "/ is not in the order of layers");
      continue;
    }
    for (const auto& [n, folder] : included_folders(file, prefix))
      if (rank(folder) > rank(layer))
        faults.push_back(where + ":" + std::to_string(n) + ": " + layer + "/ includes " + folder +
                         "/, a later layer");
  }
  return faults;
}

/// Each include by one kit of another that leads back to it, directly or through other kits: a kit
/// may use another one way only.
std::vector<std::string> kit_loops(const fs::path& kits) {
  struct Use {
    std::string where, kit, used;
  };
  std::vector<Use> uses;
  for (const fs::path& file : files_under(kits, {".hpp", ".cpp"})) {
    std::string kit = fs::relative(file, kits).begin()->string();
    std::string where = fs::relative(file, kits.parent_path().parent_path()).string();
    for (const auto& [n, used] : included_folders(file, "platform/kits/"))
      if (used != kit) uses.push_back({where + ":" + std::to_string(n), kit, used});
  }
  auto reaches = [&](const std::string& from, const std::string& to) {
    std::set<std::string> seen{from};
    for (std::vector<std::string> next{from}; !next.empty();) {
      std::string k = next.back();
      next.pop_back();
      for (const Use& u : uses)
        if (u.kit == k && seen.insert(u.used).second) next.push_back(u.used);
    }
    return seen.count(to) > 0;
  };
  std::vector<std::string> faults;
  for (const Use& u : uses)
    if (reaches(u.used, u.kit))
      faults.push_back(u.where + ": kits/" + u.kit + "/ includes kits/" + u.used +
                       "/, which leads back to kits/" + u.kit + "/");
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
  std::vector<std::string> order = layer_order(read_file(kSource / "docs/architecture.md"), kEngineLayers);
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

TEST(Layout, TheEngineIncludesNoGameCodeAndEachGameLayerOnlyTheLayersBeforeIt) {
  std::vector<std::string> order = game_order(read_file(kSource / "docs/architecture.md"));
  ASSERT_GE(order.size(), 13u);
  EXPECT_EQ(order[1], "core");
  EXPECT_EQ(order.back(), "app");
  EXPECT_EQ(joined(layer_faults(kSource / "src", order, "")), "");

  // The check itself: the engine reaching into the game and the runner, a subsystem reaching up (to
  // a folder not written yet too), and a folder the order does not know.
  TempTree t;
  t.write("src/platform/kits/touch/a.cpp",
          "#include \"platform/runtime/game.hpp\"\n#include \"core/gun_2.hpp\"\n");
  t.write("src/platform/base/b.hpp", "#include \"app/cli.hpp\"\n");
  t.write(
      "src/core/c.cpp",
      "#include \"platform/base/math.hpp\"\n#include \"core/d.hpp\"\n#include \"flow/level_outcome.hpp\"\n");
  t.write("src/enemies/e.cpp", "#include \"aiming/turners.hpp\"\n#include \"economy/shop.hpp\"\n");
  t.write("src/app/f.cpp",
          "#include \"services/daily_reward.hpp\"\n#include \"platform/kits/touch/a.hpp\"\n");
  t.write("src/extras/g.hpp", "");
  EXPECT_EQ(joined(layer_faults(t.root / "src", order, "")),
            "src/core/c.cpp:3: core/ includes flow/, a later layer\n"
            "src/enemies/e.cpp:2: enemies/ includes economy/, a later layer\n"
            "src/extras/g.hpp: the folder extras/ is not in the order of layers\n"
            "src/platform/base/b.hpp:1: platform/ includes app/, a later layer\n"
            "src/platform/kits/touch/a.cpp:2: platform/ includes core/, a later layer\n");
}

TEST(Layout, NoTwoKitsIncludeEachOther) {
  EXPECT_EQ(joined(kit_loops(kSource / "src/platform/kits")), "");

  // The check itself: a kit used one way, two that include each other, and a loop through three.
  TempTree t;
  t.write("platform/kits/rig/a.cpp", "#include \"platform/kits/touch/t.hpp\"\n");
  t.write("platform/kits/touch/t.cpp",
          "#include \"platform/kits/touch/t.hpp\"\n#include \"platform/kits/bullettime/c.hpp\"\n");
  t.write("platform/kits/bullettime/c.hpp", "#include \"platform/kits/touch/t.hpp\"\n");
  t.write("platform/kits/fade/f.cpp", "#include \"platform/kits/loading/l.hpp\"\n");
  t.write("platform/kits/loading/l.cpp", "#include \"platform/kits/pool/p.hpp\"\n");
  t.write("platform/kits/pool/p.hpp", "#include \"platform/kits/fade/f.hpp\"\n");
  EXPECT_EQ(joined(kit_loops(t.root / "platform/kits")),
            "platform/kits/bullettime/c.hpp:1: kits/bullettime/ includes kits/touch/, which leads back to "
            "kits/bullettime/\n"
            "platform/kits/fade/f.cpp:1: kits/fade/ includes kits/loading/, which leads back to kits/fade/\n"
            "platform/kits/loading/l.cpp:1: kits/loading/ includes kits/pool/, which leads back to "
            "kits/loading/\n"
            "platform/kits/pool/p.hpp:1: kits/pool/ includes kits/fade/, which leads back to kits/pool/\n"
            "platform/kits/touch/t.cpp:2: kits/touch/ includes kits/bullettime/, which leads back to "
            "kits/touch/\n");
}

/// Source files under `src` that are not among `compiled`; the browser's side of the front end
/// (`app/web/`) is compiled by the browser build alone.
std::vector<std::string> uncompiled(const fs::path& src, const std::set<fs::path>& compiled) {
  std::vector<std::string> out;
  for (const fs::path& f : files_under(src, {".cpp"})) {
    std::string rel = fs::relative(f, src).generic_string();
    if (!compiled.count(fs::weakly_canonical(f)) && !rel.starts_with("app/web/")) out.push_back(rel);
  }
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

/// `text` with its comments blanked out (string and character literals kept whole, raw ones too).
std::string without_comments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto starts = [&](const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
    size_t end = i + 1;
    bool blank = false;
    if (starts("//")) {
      end = std::min(text.find('\n', i), text.size()), blank = true;
    } else if (starts("/*")) {
      end = std::min(text.find("*/", i + 2), text.size() - 2) + 2, blank = true;
    } else if (starts("R\"")) {
      size_t open = text.find('(', i);
      std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      end = std::min(text.find(close, open), text.size() - close.size()) + close.size();
    } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isalnum(uint8_t(text[i - 1]))))) {
      for (end = i + 1; end < text.size() && text[end] != text[i] && text[end] != '\n'; ++end)
        if (text[end] == '\\') ++end;
      end = std::min(end + 1, text.size());
    }
    if (blank)
      out += ' ';
    else
      out.append(text, i, end - i);
    i = end;
  }
  return out;
}

/// Component classes written under `src` that are not registered: concrete classes deriving from
/// Component (directly or through another class), the names a family gives its template with
/// `using Name = Family<...>`, the rows of a family's table (one given to SG_FAMILY or read with
/// row_named), and a family's template (over a ClassName) that no SG_FAMILY registers. A class others
/// derive from is a base and needs no registration.
std::vector<std::string> unregistered(const fs::path& src) {
  std::regex declaration(
      R"((template\s*<(?:[^<>]|<[^<>]*>)*>\s*)?\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]+)\{)");
  std::regex alias(R"(\busing\s+(\w+)\s*=\s*(\w+)\s*<)");
  std::regex family_line(R"(\bSG_FAMILY\(\s*(\w+)\s*,\s*(\w+)\s*\))");
  std::regex read_row(R"(\brow_named\(\s*(\w+)\s*,)");
  std::regex table(R"(\bconstexpr\s+[\w:]+\s+(\w+)\s*\[\s*\]\s*=\s*\{)");
  std::regex row_name(R"re(\.name\s*=\s*"([^"]*)")re");
  struct Declared {
    std::vector<std::string> bases;
    bool is_template = false;
    bool over_name = false;  // a family's template: over a class name
  };
  std::map<std::string, Declared> classes;
  std::vector<std::pair<std::string, std::string>> aliases;  // name, template
  std::set<std::string> family_templates, family_tables;     // registered by SG_FAMILY; tables of a family
  std::map<std::string, std::vector<std::string>> rows;      // a table's rows by their names
  for (const fs::path& f : files_under(src, {".hpp", ".cpp"})) {
    std::string text = without_comments(read_file(f));
    // Each match of `re`, looked for only in a file that has `word` (the searches are slow).
    auto each = [&](const std::regex& re, const char* word, auto&& found) {
      if (text.find(word) == std::string::npos) return;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found(*it);
    };
    each(family_line, "SG_FAMILY", [&](const std::smatch& m) {
      family_templates.insert(m[1]);
      family_tables.insert(m[2]);
    });
    each(read_row, "row_named", [&](const std::smatch& m) { family_tables.insert(m[1]); });
    each(table, "[]", [&](const std::smatch& m) {
      size_t open = size_t(m.position() + m.length() - 1), close = open;
      for (int depth = 0; close < text.size(); ++close) {
        depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
        if (depth == 0) break;
      }
      std::string body = text.substr(open, close - open);
      for (auto r = std::sregex_iterator(body.begin(), body.end(), row_name); r != std::sregex_iterator();
           ++r)
        rows[m[1]].push_back((*r)[1]);
    });
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator();
         ++it) {
      Declared& d = classes[(*it)[2]];
      d.is_template = (*it)[1].matched;
      d.over_name = d.is_template && (*it)[1].str().find("ClassName") != std::string::npos;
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
  for (auto& [name, d] : classes)
    if (d.over_name && components.count(name) && !bases.count(name) && !family_templates.count(name))
      out.push_back(name + " (a family that no SG_FAMILY registers)");
  for (const std::string& t : family_tables)
    for (const std::string& row : rows[t])
      if (!Registry::find(row)) out.push_back(row + " (a row of " + t + ")");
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

  // Families over a table: a row no class is registered under (a row in a comment, or in a table no
  // family reads, is none), and a family's template that SG_FAMILY does not register. Literals that
  // look like comments or braces do not end a row or a table.
  t.write("families/src/b.hpp",
          "inline constexpr LayoutRow kLayoutRows[] = {\n"
          "  {.name = \"BulletScript1\", .url = \"https://x/*\", .open = '{'},  // registered\n"
          "  // {.name = \"LayoutCommentedOut\"},\n"
          "  {.name = \"LayoutRowOrphan\", .pair = {1, 2}, .text = R\"(}\")\"},\n"
          "  /* {.name = \"LayoutCommentedOut2\"}, */ {.name = \"LayoutLastRow\"},\n"
          "};\n"
          "inline constexpr LayoutRow kLayoutUnread[] = {{.name = \"LayoutNotAFamilyRow\"}};\n"
          "template <ClassName N>\nclass LayoutRowFamily : public Component {\n"
          "  static constexpr const LayoutRow& R = row_named(kLayoutRows, N.view());\n};\n"
          "template <ClassName N>\nclass LayoutUnlisted : public Component {};\n");
  t.write("families/src/b.cpp", "SG_FAMILY(LayoutRowFamily, kLayoutRows);\n");
  EXPECT_EQ(joined(unregistered(t.root / "families/src")),
            "LayoutUnlisted (a family that no SG_FAMILY registers)\n"
            "LayoutRowOrphan (a row of kLayoutRows)\n"
            "LayoutLastRow (a row of kLayoutRows)\n");
}

}  // namespace
}  // namespace sg
