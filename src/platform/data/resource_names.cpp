// Resource names: what a scene, template or asset may be called, where its file lies, and reading
// a resource file's text.
#include <simdjson.h>

#include <algorithm>
#include <cctype>

#include "platform/base/file_read.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/data/scene_reading.hpp"

namespace sg {

// Checks the name one '/'-separated segment at a time: "audio/shot.wav" passes as "audio" and
// "shot.wav", while "a//b" and "../a" fail. Backslashes and colons fail the character test.
bool valid_resource_name(std::string_view name) {
  constexpr size_t kMaxNameLength = 200;  // characters; longer names are not ours
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '/') return false;
  size_t start = 0;
  // `<=` matters for a trailing slash: for "a/" the loop runs once more with start at 2, finds an
  // empty segment and refuses the name.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view seg =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.'))
        return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// weakly_canonical resolves links in the part of a path that exists, so a link leading out of
// `dir` is caught and a missing file can still be judged. The relative path then decides: "a.wav"
// is inside, "../a.wav" is not, and "." is the folder itself.
bool inside_folder(const std::filesystem::path& dir, const std::filesystem::path& file) {
  std::error_code ec;
  auto canon_dir = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return false;
  auto canon = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  auto rel = canon.lexically_relative(canon_dir);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// Returns "" when the asset is acceptable, otherwise the message. Names starting with "builtin:"
// skip every check, and an empty `game_dir` limits the check to the name's form.
std::string check_asset(const std::filesystem::path& game_dir, std::string_view kind, std::string_view name) {
  constexpr std::string_view kBuiltin = "builtin:";
  if (name.substr(0, kBuiltin.size()) == kBuiltin) return "";
  std::string what =
      (kind.empty() ? std::string("asset") : std::string(kind)) + " \"" + std::string(name) + "\"";
  if (!valid_resource_name(name))
    return what + " is not a valid asset name (a relative path like \"audio/shot.wav\")";
  if (game_dir.empty()) return "";
  std::filesystem::path dir = game_dir / "assets";
  std::filesystem::path file = dir / std::string(name);
  if (!inside_folder(dir, file)) return what + " lies outside the game's assets folder";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return what + " not found (looked for " + file.string() + ")";
  return "";
}

// Asks for the parser's padding, the spare room JsonStream needs past a text to walk it without a
// copy.
bool reading::read_text(const std::filesystem::path& file, std::string& out, std::string& error) {
  return read_regular_file(file, out, error, simdjson::SIMDJSON_PADDING);
}

}  // namespace sg
