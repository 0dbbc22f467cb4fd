/*
 * Writes a component's configuration problem to the log and remembers the field, so a check made
 * every frame logs once.
 */
#include "targets/complaints.hpp"

#include <algorithm>
#include <string>

#include "platform/runtime/game.hpp"

namespace sg {

bool FieldComplaints::operator()(const Component& c, const char* field, std::string_view what) {
  // Compares pointers, not characters, so a field must be reported through the same literal each
  // time to count as known.
  if (std::find(said_.begin(), said_.end(), field) != said_.end()) return false;
  said_.push_back(field);
  std::string line = std::string(c.class_info().name) + " on '" + c.object().path() + "': " + field + " ";
  line += what;
  c.game().log().log(line);
  return true;
}

}  // namespace sg
