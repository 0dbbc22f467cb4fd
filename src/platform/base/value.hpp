// A parsed value of scene data (a JSON-like tree) that remembers where it stood in its file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sg {

/// Where a value stood in its source text (line and column count from 1; 0 = unknown).
struct SourceLoc {
  const std::string* file = nullptr;  // from intern_file_name: lives as long as the program
  uint32_t line = 0;
  uint32_t column = 0;
  /// "file:line:column" (or what is known of it).
  std::string str() const;
};

/// A lasting copy of a file name for source locations; each distinct name is stored once, so a
/// location costs a pointer instead of a shared name per value.
const std::string* intern_file_name(std::string_view name);

/// A scene-data value: null, bool, number, string, list or map, with its source location.
struct Value {
  enum class Kind : uint8_t { Null, Bool, Number, String, List, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  bool integral = false;  // the number was written without fraction or exponent
  double number = 0;
  std::string text;
  std::vector<Value> items;                            // List
  std::vector<std::pair<std::string, Value>> members;  // Map, in file order
  SourceLoc loc;

  static Value null() { return {}; }
  static Value of(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
  }
  static Value of(double d, bool is_integral = false) {
    Value v;
    v.kind = Kind::Number;
    v.number = d;
    v.integral = is_integral;
    return v;
  }
  static Value of(int64_t i) { return of(static_cast<double>(i), true); }
  static Value of(int i) { return of(static_cast<double>(i), true); }
  static Value of(float f) { return of(static_cast<double>(f)); }
  static Value of(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
  }
  static Value of(const char* s) { return of(std::string(s)); }
  static Value list(std::vector<Value> items = {}) {
    Value v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
  }
  static Value map(std::vector<std::pair<std::string, Value>> members = {}) {
    Value v;
    v.kind = Kind::Map;
    v.members = std::move(members);
    return v;
  }

  bool is_null() const { return kind == Kind::Null; }
  bool is_number() const { return kind == Kind::Number; }
  bool is_string() const { return kind == Kind::String; }
  bool is_list() const { return kind == Kind::List; }
  bool is_map() const { return kind == Kind::Map; }
  /// The member `key` of a map, or null.
  const Value* find(std::string_view key) const {
    for (auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
  /// A short description of the kind, for error messages ("a number", "a list of 2", ...).
  std::string describe() const;
};

}  // namespace sg
