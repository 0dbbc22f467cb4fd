// The component registry: every component class by its exact scene name, filled before `main` by
// one registration line per class (or per member of a family).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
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

/// Registers the member `Class` of a family: the family's template over the row `Row` (a constexpr
/// object of namespace scope), made here once and registered under `Class`. Put it in the family's
/// .cpp file, one line per class; the header says `using Class = Family<Row>;`.
#define SG_FAMILY_COMPONENT(Class, Family, Row)                                                  \
  template class Family<Row>;                                                                    \
  static_assert(std::is_same_v<Class, Family<Row>>, #Class " is not " #Family "<" #Row ">");  \
  SG_COMPONENT(Class)

}  // namespace sg
