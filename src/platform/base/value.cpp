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
    case Kind::String:
      return "the string \"" + text + "\"";
    case Kind::List:
      return "a list of " + std::to_string(items.size());
    case Kind::Map:
      return "a map";
  }
  return "?";
}

}  // namespace sg
