// `check`: every scene and template of a game folder read, built and checked, every fault listed.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <set>

#include "app/cli_shared.hpp"
#include "platform/presentation/object_needs.hpp"
#include "platform/presentation/presentation.hpp"

namespace sg::cli {

namespace {

/// Every .json entry under `dir` but folders as a resource name (relative path without ".json"),
/// sorted. A pipe or device under a scene's name is listed too, so its reading says what it is.
std::vector<std::string> resource_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return names;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind) || it->path().extension() != ".json") continue;
    std::string rel = it->path().lexically_relative(dir).replace_extension().generic_string();
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int check_command(const std::string& dir, std::ostream& out, std::ostream& err) {
  if (!check_game_dir(dir, err)) return kExitBadOption;
  std::filesystem::path game_dir = dir;
  size_t errors = 0;
  auto report = [&](const std::string& e) {
    err << e << '\n';
    ++errors;
  };
  auto manifest = load_manifest(game_dir);
  if (!manifest) {
    for (auto& e : manifest.errors) report(e);
    err << "check: " << errors << " error(s)\n";
    return kExitBadContent;
  }
  std::error_code ec;
  const Manifest& m = *manifest.value;
  if (!std::filesystem::exists(game_dir / "manifest.json", ec))
    report((game_dir / "manifest.json").string() + ": missing");
  auto scenes = resource_names(game_dir / "scenes");
  for (const std::string& s : m.scenes)
    if (std::find(scenes.begin(), scenes.end(), s) == scenes.end())
      report((game_dir / "manifest.json").string() + ": scene \"" + s +
             "\" of the build list has no file scenes/" + s + ".json");
  if (m.start.empty()) report((game_dir / "manifest.json").string() + ": no \"start\" scene");

  Game::Options opt;
  opt.game_dir = game_dir;
  Game game(opt);
  SceneReadOptions read;
  read.templates = [&game](std::string_view n, std::string& e) { return game.find_template(n, e); };
  read.game_dir = game_dir;
  read.layer_names = &game.manifest().layer_names;
  // What components need of their objects (the clips of the clip player beside a rifle, ...) shows
  // once a sound scene or template is built: each is built, not run, in a game of its own.
  // An asset file that is there but cannot be read (a broken animation set, sound or mesh) shows
  // as the probe loads it; each is reported once, however many scenes use it.
  std::set<std::string> asset_faults;
  auto check_needs = [&](const std::filesystem::path& file, const auto& build) {
    Game::Options probe_opt = opt;
    probe_opt.store_path = ":memory:";
    Game probe(probe_opt);
    install_presentation(probe);
    for (SceneObject* root : build(probe)) {
      for (const std::string& e : unmet_needs(*root)) report(file.string() + ": " + e);
      for (const std::string& e : unlisted_scenes(*root, m)) report(file.string() + ": " + e);
    }
    for (const std::string& line : probe.log().lines())
      if (line.rfind("Asset ", 0) == 0 && asset_faults.insert(line).second) report(line);
  };
  for (const std::string& s : scenes) {
    if (!valid_resource_name(s)) {
      report((game_dir / "scenes" / s).string() + ".json: not a valid scene name");
      continue;
    }
    auto r = load_scene_file(game_dir / "scenes" / (s + ".json"), read);
    for (auto& e : r.errors) report(e);
    if (r && !m.scenes.empty() && m.index_of(s) < 0)
      err << "note: scene \"" << s << "\" is not in the build list\n";
    if (r)
      check_needs(game_dir / "scenes" / (s + ".json"), [&](Game& probe) {
        probe.activate_scene(r.value);
        return probe.roots();
      });
  }
  auto templates = resource_names(game_dir / "templates");
  for (const std::string& t : templates) {
    std::string e;
    TemplateRef found = game.find_template(t, e);
    if (!found) {
      report(e.empty() ? "template \"" + t + "\" could not be loaded" : e);
      continue;
    }
    check_needs(game_dir / "templates" / (t + ".json"),
                [&](Game& probe) { return std::vector<SceneObject*>{&probe.spawn(*found, {}, {})}; });
  }
  if (errors) {
    err << "check: " << errors << " error(s)\n";
    return kExitBadContent;
  }
  out << "check: " << scenes.size() << " scene(s) and " << templates.size() << " template(s), no errors\n";
  return 0;
}

void add_check_options(CLI::App& cmd, std::string& dir) {
  dir = "game";
  cmd.add_option("--game", dir, "Game folder")->capture_default_str();
}

}  // namespace

Command add_check_command(CLI::App& app) {
  return make_command(app.add_subcommand("check", "Check every scene and template of the game"),
                      add_check_options, check_command);
}

}  // namespace sg::cli
