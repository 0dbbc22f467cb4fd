#include "platform/presentation/object_needs.hpp"

#include <algorithm>

#include "platform/presentation/animation.hpp"
#include "platform/runtime/scene_object.hpp"

namespace sg {

namespace {
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void check_object(const SceneObject& o, std::vector<std::string>& out) {
  for (const auto& c : o.components()) {
    const ClassInfo& cls = c->class_info();
    if (!cls.needs) continue;
    Needs n;
    cls.needs(*c, n);
    if (n.clips.empty()) continue;
    std::string where = "object \"" + o.path() + "\": " + cls.name + " needs ";
    const ClipPlayer* player = o.get<ClipPlayer>();
    if (!player) {
      out.push_back(where + "a ClipPlayer beside it (for the clips " + joined(n.clips) + "), and there is none");
      continue;
    }
    std::vector<std::string> has = player->clip_names();
    std::string from = player->clips ? "its ClipPlayer's \"" + player->clips.name + "\"" : "its ClipPlayer";
    for (const std::string& clip : n.clips)
      if (std::find(has.begin(), has.end(), clip) == has.end())
        out.push_back(where + "the clip \"" + clip + "\", which " + from + " lacks (" +
                      (has.empty() ? std::string("it has none") : "it has " + joined(has)) + ")");
  }
  for (const Transform* child : o.transform().children()) check_object(child->object(), out);
}
}  // namespace

std::vector<std::string> unmet_needs(const SceneObject& root) {
  std::vector<std::string> out;
  check_object(root, out);
  return out;
}

}  // namespace sg
