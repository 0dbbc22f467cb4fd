/*
 * Walks an object tree depth first and turns each requirement that is not met into one line of
 * text. Each public function starts with an empty vector and hands it down a recursive walk, so a
 * parent's messages come before its children's. Both walks let a component's class fill a Needs
 * through an optional callback: one compares the clips in it with the ClipPlayer on the same
 * object, the other compares scene names with the manifest and also follows what buttons would
 * invoke.
 */
#include "platform/presentation/object_needs.hpp"

#include <algorithm>

#include "platform/data/scene_data.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/ui.hpp"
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
      // Without a player one message covers all the clips; with one, each missing clip gets its
      // own.
      out.push_back(where + "a ClipPlayer beside it (for the clips " + joined(n.clips) +
                    "), and there is none");
      continue;
    }
    std::vector<std::string> has = player->clip_names();
    std::string from = player->clips ? "its ClipPlayer's \"" + player->clips.name + "\"" : "its ClipPlayer";
    // With clips idle and run present and jump needed, the message ends "lacks (it has idle,
    // run)".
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

namespace {
/// The scene a button asks its target to load, or null when its action loads none.
const std::string* scene_of_button(const Button& b) {
  const SceneObject* t = b.target.get();
  // With no component name, Button::click sends a plain message instead of invoking an action, so
  // there is no ActionInfo to ask.
  if (!t || b.component.empty()) return nullptr;
  for (const auto& c : t->components()) {
    // As in Button::click, the first component of the named class decides; later ones of that
    // class are not considered.
    if (c->class_info().name != b.component) continue;
    const ActionInfo* a = c->class_info().action(Name(b.action));
    return a && a->loads_scene ? &b.argument : nullptr;
  }
  return nullptr;
}

void check_scenes(const SceneObject& o, const Manifest& m, std::vector<std::string>& out) {
  // An empty scene list lets every name pass, so such a manifest yields no messages.
  auto listed = [&m](const std::string& s) { return m.scenes.empty() || m.index_of(s) >= 0; };
  for (const auto& c : o.components()) {
    const ClassInfo& cls = c->class_info();
    std::string where = "object \"" + o.path() + "\": " + cls.name;
    if (cls.needs) {
      Needs n;
      cls.needs(*c, n);
      for (const std::string& s : n.scenes)
        if (!listed(s))
          out.push_back(where + " loads the scene \"" + s + "\", which is not in the build list");
    }
    if (const auto* b = dynamic_cast<const Button*>(c.get()))
      if (const std::string* s = scene_of_button(*b); s && !listed(*s))
        out.push_back(where + " has " + b->component + "." + b->action + " load the scene \"" + *s +
                      "\", which is not in the build list");
  }
  for (const Transform* child : o.transform().children()) check_scenes(child->object(), m, out);
}
}  // namespace

std::vector<std::string> unlisted_scenes(const SceneObject& root, const Manifest& build_list) {
  std::vector<std::string> out;
  check_scenes(root, build_list, out);
  return out;
}

}  // namespace sg
