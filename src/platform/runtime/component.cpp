/*
 * Gives components pooled memory, an on/off switch, control of their own routines, and the lookup
 * and decoding of references to them. Live changes go through Game, and only while the object is
 * active in the hierarchy. A reference is decoded in two stages: its text is checked here and
 * becomes a path and a class, and the codec's resolver later finds the component with
 * find_component.
 */
#include "platform/runtime/component.hpp"

#include <string>

#include "platform/base/arena.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void* Component::operator new(size_t size) { return pool_allocate(size); }
void Component::operator delete(void* p, size_t size) noexcept { pool_free(p, size); }

bool Component::warn_once(std::string_view topic, std::string_view what) const {
  if (!warned_) warned_ = std::make_unique<std::vector<std::string>>();
  for (const std::string& t : *warned_)
    if (t == topic) return false;
  // The topic alone is the key: a later warning under it is dropped even when its text differs.
  warned_->emplace_back(topic);
  std::string line = info_ ? info_->name : std::string("component");
  line += " on '" + object_->path() + "': ";
  line += what;
  game().log().log(line);
  return true;
}

void Component::set_enabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // The flag is already stored, so for an inactive object SceneObject::refresh_active acts on it
  // at the next activation.
  if (!object_ || !object_->in_scene_ || !object_->active_in_hierarchy()) return;
  if (e && !live_enabled_) game().component_live(*this, true);
  if (!e && live_enabled_) game().component_live(*this, false);
}

RoutineId Component::start_routine(Routine routine) {
  if (!object_ || !object_->active_in_hierarchy() || destroy_pending_) return {};
  return game().routines().start(this, std::move(routine));
}

void Component::stop_routine(RoutineId id) {
  // An id that is not in this component's own list is ignored. Return right after the stop, which
  // edits the list being walked.
  for (RoutineId r : routines_)
    if (r == id) {
      game().routines().stop(id);
      return;
    }
}

void Component::stop_routines() {
  std::vector<RoutineId> ids = routines_;  // stopping edits the list
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) game().routines().stop(*it);
}

namespace detail {

Component* find_component(SceneObject* o, const void* class_info) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (&c->class_info() == class_info) return c.get();
  return nullptr;
}

std::optional<ComponentPath> decode_component_ref(const Value& v, DecodeContext& ctx, std::string& expected,
                                                  bool& is_null) {
  // Null and malformed input both return nullopt; callers must test is_null first to tell them
  // apart.
  is_null = v.is_null();
  if (is_null) return std::nullopt;
  const Value* r = v.is_map() ? v.find("ref") : nullptr;
  const Value* c = v.is_map() ? v.find("component") : nullptr;
  // A third key also makes the reference an error.
  if (!r || !c || !r->is_string() || !c->is_string() || v.members.size() != 2) {
    expected = "a component reference {\"ref\": \"Path/To/Object\", \"component\": \"ClassName\"} or null";
    return std::nullopt;
  }
  const ClassInfo* cls = Registry::find(c->text);
  if (!cls) {
    expected = "a component class for \"component\" (no class \"" + c->text + "\" is registered)";
    return std::nullopt;
  }
  ctx.object_refs.push_back({r->text, cls->name, r->loc});
  return ComponentPath{r->text, cls};
}

}  // namespace detail

// Declared with the class description; defined here, where a component can be made and freed.
std::vector<std::pair<std::string, Value>> ClassInfo::defaults() const {
  std::vector<std::pair<std::string, Value>> out;
  if (!factory) return out;
  std::unique_ptr<Component> c = factory();
  for (auto& f : fields) out.emplace_back(f.name, f.encode(*c));
  return out;
}

}  // namespace sg
