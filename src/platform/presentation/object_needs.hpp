// Compares what components need of their objects (see Needs) with what the objects have.
#pragma once

#include <string>
#include <vector>

namespace sg {

class SceneObject;
struct Manifest;

/// What the components of `root` and its subtree need of their objects and lack, one line each
/// naming the object's path, the component and what is missing ("" when all is there).
std::vector<std::string> unmet_needs(const SceneObject& root);

/// The scenes that components of `root` and its subtree may load and `build_list` lacks: those they
/// name (see Needs), and those that buttons pass to actions that load a scene. One line each, naming
/// the object's path and the component.
std::vector<std::string> unlisted_scenes(const SceneObject& root, const Manifest& build_list);

}  // namespace sg
