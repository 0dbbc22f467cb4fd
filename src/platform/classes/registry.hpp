// The component registry: every component class by its exact scene name, filled before `main` by
// one registration line per class (a family registers all its rows in one line, see family.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/class_info.hpp"

namespace sg {

/// Every registered component class by its exact name. Filled before `main` by one registration line
/// per class, read-only afterwards.
class Registry {
 public:
  /// Registers `T` under `name`, written in the source file `source`; used through SG_COMPONENT.
  template <class T>
  static bool add(const char* name, const char* source = "") {
    ClassInfo& info = detail::mutable_class_info<T>();
    info.name = name;
    info.source = source;
    info.registered = true;
    return insert(&info);
  }
  /// The class called `name`, or null.
  static const ClassInfo* find(std::string_view name);
  /// Every registered class, sorted by name.
  static std::vector<const ClassInfo*> all();
  /// Registered names closest to `name` (by edit distance), for "did you mean" hints.
  static std::vector<std::string> nearest(std::string_view name, size_t count = 3);

 private:
  static bool insert(const ClassInfo* info);
};

/// Names closest to `name` among `candidates` by edit distance (case-insensitive), best first.
std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& candidates,
                                       size_t count = 3);

/// A field that names a registered component class: one a component adds to its object when it
/// chooses to (a choice of aimers). The scene reader refuses a name that no class is registered under,
/// so a slip is an error of the scene, not a surprise at run time.
struct ComponentClassName {
  std::string name;
  bool operator==(const ComponentClassName&) const = default;
};

template <>
struct FieldCodec<ComponentClassName> {
  static std::string type_name() { return "component class"; }
  static std::optional<ComponentClassName> read(const Value& v, std::string& expected) {
    if (v.is_string() && Registry::find(v.text)) return ComponentClassName{v.text};
    expected = "the name of a registered component class";
    if (v.is_string())
      if (std::vector<std::string> near = Registry::nearest(v.text, 1); !near.empty())
        expected += " (did you mean \"" + near.front() + "\"?)";
    return std::nullopt;
  }
  static std::optional<Resolver<ComponentClassName>> decode(const Value& v, DecodeContext&,
                                                            std::string& expected) {
    return detail::constant_of<ComponentClassName>(v, expected);
  }
  static Value encode(const ComponentClassName& c) { return Value::of(c.name); }
};

/// Registers a component class under its own name. Put it once in the class's .cpp file.
#define SG_COMPONENT(Class) \
  [[maybe_unused]] static const bool sg_registered_##Class = ::sg::Registry::add<Class>(#Class, __FILE__)

}  // namespace sg
