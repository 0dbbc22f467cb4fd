// What a configured component needs of the object it sits on beyond its own fields: clips of the
// clip player beside it, and, as later classes ask, other parts of the object. A class declares them
// in `void needs(Needs& n) const`, read from its configured values (a clip's name may be a field);
// `check` compares them with every scene and template it builds, and says what is missing where.
#pragma once

#include <string>
#include <vector>

namespace sg {

struct Needs {
  /// Clips the clip player on the same object must offer.
  std::vector<std::string> clips;
};

}  // namespace sg
