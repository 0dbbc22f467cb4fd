// What a configured component needs beyond its own fields: clips of the clip player beside it, and
// the scenes it may load (which must be in the build list). A class declares them
// in `void needs(Needs& n) const`, read from its configured values (a clip's name may be a field);
// `check` compares them with every scene and template it builds, and says what is missing where;
// it also fails on a scene outside the build list that a button passes to an action declared with
// `scene_action` (`FadeTo`, `Select`, `ChangeToScene`).
#pragma once

#include <string>
#include <vector>

namespace sg {

struct Needs {
  /// Clips the clip player on the same object must offer.
  std::vector<std::string> clips;
  /// Scenes it may load by name.
  std::vector<std::string> scenes;
};

}  // namespace sg
