// Configuration problems a component meets while it runs (a reference not set, a list empty, a
// number that is no number): each goes to the debug log once per field, naming the class, the
// object and the field, and the component carries on without that step.
#pragma once

#include <string_view>
#include <vector>

namespace sg {

class Component;

class FieldComplaints {
 public:
  /// Logs "CLASS on 'PATH': FIELD WHAT" the first time `field` is reported; false after that.
  bool operator()(const Component& c, const char* field, std::string_view what);

 private:
  std::vector<const char*> said_;  // fields already reported (the texts are literals)
};

}  // namespace sg
