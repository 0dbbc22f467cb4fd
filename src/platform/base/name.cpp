#include "platform/base/name.hpp"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace sg {

namespace {

struct NameTable {
  std::mutex mutex;
  std::deque<std::string> texts{std::string()};  // deque: references stay valid as it grows
  std::unordered_map<std::string_view, uint32_t> ids{{std::string_view(), 0}};
};

NameTable& table() {
  static NameTable t;
  return t;
}

}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  NameTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(text);
  if (it != t.ids.end()) {
    id_ = it->second;
    return;
  }
  id_ = static_cast<uint32_t>(t.texts.size());
  t.texts.emplace_back(text);
  t.ids.emplace(t.texts.back(), id_);
}

const std::string& Name::str() const {
  NameTable& t = table();
  std::lock_guard lock(t.mutex);
  return t.texts[id_];
}

}  // namespace sg
