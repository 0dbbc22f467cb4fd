#include "platform/classes/class_info.hpp"

namespace sg {

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (same_text(f.name, n)) return &f;
  return nullptr;
}

// ClassInfo::defaults() makes a component, so it is defined with Component (runtime/component.cpp).

}  // namespace sg
