// Temporary stand-in; replaced by the SQLite-backed store.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sg {
// Keeps int, float and string values in one map in memory, each key holding a single value of one
// type. A setter replaces both value and type; a getter returns the value only when asked for the
// type last set, and the caller's default otherwise. The path is only stored and handed back,
// never opened.
class PersistentStore {
 public:
  explicit PersistentStore(std::string path = "") : path_(std::move(path)) {}
  static std::string default_path() { return ""; }
  int32_t get_int(std::string_view key, int32_t def = 0) const {
    auto it = m_.find(std::string(key));
    if (it == m_.end()) return def;
    // Null for another type, with no conversion: after set_float("hp", 5), get_int("hp", 1)
    // returns 1, though has("hp") is true.
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
  }
  float get_float(std::string_view key, float def = 0.0f) const {
    auto it = m_.find(std::string(key));
    if (it == m_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
  }
  std::string get_string(std::string_view key, std::string_view def = "") const {
    auto it = m_.find(std::string(key));
    if (it == m_.end()) return std::string(def);
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
  }
  // The comma operator drops the assignment's result, so the setters always return true.
  bool set_int(std::string_view key, int32_t v) { return m_[std::string(key)] = v, true; }
  bool set_float(std::string_view key, float v) { return m_[std::string(key)] = v, true; }
  bool set_string(std::string_view key, std::string_view v) { return m_[std::string(key)] = std::string(v), true; }
  bool delete_all() { return m_.clear(), true; }
  bool has(std::string_view key) const { return m_.count(std::string(key)) > 0; }
  struct Entry {
    std::string key;
    std::variant<int32_t, float, std::string> value;
  };
  // Copies in ascending key order, which the map keeps, so later writes do not change a returned
  // list.
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    for (auto& [k, v] : m_) out.push_back({k, v});
    return out;
  }
  const std::string& path() const { return path_; }
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  std::string path_;
  std::map<std::string, std::variant<int32_t, float, std::string>> m_;
  std::vector<std::string> notices_;
};
}  // namespace sg
