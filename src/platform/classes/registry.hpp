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
  /// Registers `T` under `name`; used through SG_COMPONENT.
  template <class T>
  static bool add(const char* name) {
    ClassInfo& info = detail::mutable_class_info<T>();
    info.name = name;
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

/// Registers a component class under its own name. Put it once in the class's .cpp file.
#define SG_COMPONENT(Class) \
  [[maybe_unused]] static const bool sg_registered_##Class = ::sg::Registry::add<Class>(#Class)

}  // namespace sg
