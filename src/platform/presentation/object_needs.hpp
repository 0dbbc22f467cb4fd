// Compares what components need of their objects (see Needs) with what the objects have.
#pragma once

#include <string>
#include <vector>

namespace sg {

class SceneObject;

/// What the components of `root` and its subtree need of their objects and lack, one line each
/// naming the object's path, the component and what is missing ("" when all is there).
std::vector<std::string> unmet_needs(const SceneObject& root);

}  // namespace sg
