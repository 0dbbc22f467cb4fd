#include "platform/base/value.hpp"

#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

namespace sg {

const std::string* intern_file_name(std::string_view name) {
  // Node-based, so the strings never move; guarded because files may be read off the main thread.
  static std::mutex m;
  static std::set<std::string, std::less<>> names;
  std::lock_guard lock(m);
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return &*it;
}

std::string SourceLoc::str() const {
  std::string s = file ? *file : std::string("<scene>");
  // In pieces: GCC 12 at -O3 warns falsely (restrict) on the chained concatenation.
  if (line) {
    s += ':';
    s += std::to_string(line);
    s += ':';
    s += std::to_string(column);
  }
  return s;
}

std::string Value::describe() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return boolean ? "true" : "false";
    case Kind::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g", number);
      return std::string("the number ") + buf;
    }
    case Kind::String: {
      constexpr size_t kShown = 60;  // bytes of a long string shown
      if (text.size() <= 2 * kShown) return "the string \"" + text + "\"";
      size_t cut = kShown;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      return "the string \"" + text.substr(0, cut) + "...\" (" + std::to_string(text.size()) + " bytes)";
    }
    case Kind::List: {
      // A short list of numbers is shown whole, so a message names the value that is wrong.
      constexpr size_t kShownItems = 4;
      bool plain = !items.empty() && items.size() <= kShownItems;
      for (const Value& i : items) plain = plain && i.kind == Kind::Number;
      if (!plain) return "a list of " + std::to_string(items.size());
      std::string s = "the list [";
      for (size_t i = 0; i < items.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", items[i].number);
        s += (i ? ", " : "") + std::string(buf);
      }
      return s + "]";
    }
    case Kind::Map:
      return "a map";
  }
  return "?";
}

}  // namespace sg
