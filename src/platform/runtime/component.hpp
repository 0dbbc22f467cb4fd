// The base of every component. A component defines the moments it needs as plain member functions
// (`on_created`, `on_enabled`, `on_first_frame`, `on_frame`, `on_physics_step`, `on_gui`,
// `on_disabled`, `on_destroyed`, `on_trigger_enter/stay/exit(Collider&)`,
// `on_collision_enter/stay/exit(const Collision&)`); the engine calls only the ones a class defines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/classes/registry.hpp"
#include "platform/runtime/routine.hpp"
#include "platform/runtime/scene_object.hpp"

namespace sg {

class Game;

class Component : public detail::Tracked {
 public:
  Component() = default;
  virtual ~Component() = default;

  // Components come and go by the thousand (a scene load builds them all at once): they live in the
  // small-block pool (platform/arena.hpp) rather than asking the heap each time.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  // Over-aligned classes go to the heap as usual.
  static void* operator new(size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* p, size_t, std::align_val_t align) noexcept {
    ::operator delete(p, align);
  }

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Game& game() const { return object_->game(); }
  const ClassInfo& class_info() const { return *info_; }

  bool enabled() const { return enabled_; }
  /// Enables or disables the component (its moments stop; its routines go on).
  void set_enabled(bool e);
  /// Enabled, on an object that is active in the hierarchy.
  bool active_and_enabled() const { return enabled_ && object_->active_in_hierarchy(); }

  /// Starts a timed routine; it runs at once up to its first wait. Returns an empty id (and does
  /// not run) when the object is inactive.
  RoutineId start_routine(Routine routine);
  /// Stops one routine of this component.
  void stop_routine(RoutineId id);
  /// Stops every routine of this component.
  void stop_all_routines() {
    if (!routines_.empty()) stop_routines();  // most components have none: deactivation asks every one
  }

  /// Shorthands for the own object.
  template <class T>
  T* get() const {
    return object_->get<T>();
  }
  void send_message(std::string_view message, const MessageArg& arg = {}, bool upwards = false) {
    object_->send_message(message, arg, upwards);
  }

  /// A configuration problem met while running (a reference not set, a list empty, a number that is
  /// no number): logs "CLASS on 'PATH': WHAT" the first time `topic` (a field's name, or a short key)
  /// comes up for this component, and says true; false, and nothing logged, after that.
  bool warn_once(std::string_view topic, std::string_view what) const;

 private:
  friend class Game;
  friend class SceneObject;
  friend class RoutineScheduler;
  void stop_routines();

  // What switching a component on and off reads and writes stands together (the object pool
  // switches whole copies at once).
  int32_t frame_slot_ = -1, physics_slot_ = -1, gui_slot_ = -1;  // places in the game's moment lists
  bool enabled_ = true;
  bool created_ = false;       // "created" has run
  bool started_ = false;       // "first frame" has run
  bool live_enabled_ = false;  // "enabled" ran last (not "disabled")
  bool start_pending_ = false;
  bool destroy_pending_ = false;
  std::vector<RoutineId> routines_;
  SceneObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  mutable std::unique_ptr<std::vector<std::string>> warned_;  // topics already logged; most have none
};

namespace detail {
/// The first component of `o` whose class is `class_info`, or null.
Component* find_component(SceneObject* o, const void* class_info);
}  // namespace detail

/// A reference to a component: {"ref": "Path/To/Object"} finds the first `C` on that object.
template <class C>
requires std::is_base_of_v<Component, C>
struct FieldCodec<Handle<C>> {
  static std::string type_name() { return "component reference"; }
  static std::optional<Resolver<Handle<C>>> decode(const Value& v, DecodeContext& ctx,
                                                   std::string& expected) {
    bool is_null = false;
    auto path = detail::decode_ref(v, ctx, class_info_of<C>().name, expected, is_null);
    if (is_null) return detail::constant(Handle<C>());
    if (!path) return std::nullopt;
    return [p = *path](const BuildContext& b) {
      SceneObject* o = b.find ? b.find(p) : nullptr;
      return Handle<C>(static_cast<C*>(detail::find_component(o, &class_info_of<C>())));
    };
  }
  static Value encode(const Handle<C>& h) {
    return FieldCodec<Handle<SceneObject>>::encode(h ? Handle<SceneObject>(&h->object())
                                                     : Handle<SceneObject>());
  }
};

/// A reference to one component of any class: in scene data {"ref": "Path/To/Object", "component":
/// "ClassName"} (the first component of that class on the object) or null. A list of them is a
/// `std::vector<ComponentRef>`. The class must be registered, and the scene's check reports an
/// object without one; the state dump writes it back in the same form.
struct ComponentRef : Handle<Component> {
  using Handle<Component>::Handle;
  ComponentRef(const Handle<Component>& h) : Handle<Component>(h) {}  // NOLINT: implicit, a handle
};

namespace detail {
struct ComponentPath {
  std::string path;
  const ClassInfo* cls;
};
/// Decodes {"ref": "path", "component": "Class"} (or null for none) and records the reference for
/// the loader's check.
std::optional<ComponentPath> decode_component_ref(const Value& v, DecodeContext& ctx, std::string& expected,
                                                  bool& is_null);
}  // namespace detail

template <>
struct FieldCodec<ComponentRef> {
  static std::string type_name() { return "component reference (any class)"; }
  static std::optional<Resolver<ComponentRef>> decode(const Value& v, DecodeContext& ctx,
                                                      std::string& expected) {
    bool is_null = false;
    auto ref = detail::decode_component_ref(v, ctx, expected, is_null);
    if (is_null) return detail::constant(ComponentRef());
    if (!ref) return std::nullopt;
    return [r = *ref](const BuildContext& b) {
      SceneObject* o = b.find ? b.find(r.path) : nullptr;
      return ComponentRef(Handle<Component>(detail::find_component(o, r.cls)));
    };
  }
  static Value encode(const ComponentRef& h) {
    if (!h) return Value::null();
    return Value::map(
        {{"ref", Value::of(h->object().path())}, {"component", Value::of(h->class_info().name)}});
  }
};

}  // namespace sg
