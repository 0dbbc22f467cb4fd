// The description of a component class: its configured fields and own state fields (declared once,
// beside their members), its public actions and the moments it defines. The scene loader, the state
// dump and the inspector all read it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/base/name.hpp"
#include "platform/base/value.hpp"
#include "platform/classes/applier.hpp"
#include "platform/classes/field_codec.hpp"
#include "platform/classes/needs.hpp"

namespace sg {

class Component;
class SceneObject;
class Collider;
struct Collision;
class MomentRun;

/// The argument of a message or an action: none, float, int, string, scene object, or a 2- or 3-vector.
using MessageArg = std::variant<std::monostate, float, int, std::string, SceneObject*, Vec2, Vec3>;

/// A configured field of a component class.
struct FieldInfo {
  std::string name;
  std::string type_name;
  /// Checks a scene value and turns it into an applier (or fills `expected` and returns nothing).
  std::function<std::optional<Applier>(const Value&, DecodeContext&, std::string& expected)> decode;
  /// For a field of a DirectFieldType: sets `out` to the applier of a value taken straight from the
  /// text, or says false when `decode` must judge it (empty for other fields).
  std::function<bool(const PlainValue&, Applier& out)> read_plain;
  /// The field's current value, for the state dump and the inspector.
  std::function<Value(const Component&)> encode;
};

/// A public action: called by controls, by the input timeline and by messages of the same name.
struct ActionInfo {
  Name name;
  std::string arg_type;  // "" for none, else "float", "int", "string", "object", "vector2" or "vector3"
  std::function<void(Component&, const MessageArg&)> invoke;
  bool loads_scene = false;  ///< its string argument names a scene to load (check wants it in the build list)
};

/// The moments a class defines; a null entry means the class is never called for that moment.
struct Moments {
  void (*created)(Component&) = nullptr;
  void (*enabled)(Component&) = nullptr;
  void (*first_frame)(Component&) = nullptr;
  void (*frame)(Component&) = nullptr;
  void (*physics_step)(Component&) = nullptr;
  /// A class that does its every-frame or physics-step work for all its components together: the
  /// moment list hands it each run of them that stand next to each other (see MomentRun).
  void (*frame_run)(MomentRun&) = nullptr;
  void (*physics_step_run)(MomentRun&) = nullptr;
  void (*gui)(Component&) = nullptr;
  void (*disabled)(Component&) = nullptr;
  void (*destroyed)(Component&) = nullptr;
  void (*trigger_enter)(Component&, Collider&) = nullptr;
  void (*trigger_stay)(Component&, Collider&) = nullptr;
  void (*trigger_exit)(Component&, Collider&) = nullptr;
  void (*collision_enter)(Component&, const Collision&) = nullptr;
  void (*collision_stay)(Component&, const Collision&) = nullptr;
  void (*collision_exit)(Component&, const Collision&) = nullptr;
};

/// Everything the engine knows of one component class.
struct ClassInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> factory;
  std::vector<FieldInfo> fields;
  /// The class's own state shown in the state dump (never read from scene data): only `encode` is set.
  std::vector<FieldInfo> state;
  std::vector<ActionInfo> actions;
  /// One bit per action, at its name's id modulo 64: a message whose bit is not set reaches no
  /// action of the class, and a send passes the component by with one test.
  uint64_t action_bits = 0;
  Moments moments;
  /// What a configured component of the class needs of its object (null: nothing; see Needs).
  void (*needs)(const Component&, Needs&) = nullptr;
  bool registered = false;
  /// The source file that registers the class (as the compiler was given it): whether it is the
  /// engine's, a kit's or the game's.
  const char* source = "";

  /// The field called `n`, or null.
  const FieldInfo* field(std::string_view n) const;
  /// The action called `n`, or null.
  /// The bit of `action_bits` that a message called `n` would find set.
  static constexpr uint64_t action_bit(Name n) { return uint64_t{1} << (n.id() % 64); }
  const ActionInfo* action(Name n) const {
    for (auto& a : actions)
      if (a.name == n) return &a;
    return nullptr;
  }
  /// The construction defaults of every field, in declaration order (defined with Component, which
  /// it makes).
  std::vector<std::pair<std::string, Value>> defaults() const;
};

namespace detail {
template <class A>
constexpr const char* arg_type_name() {
  if constexpr (std::is_same_v<A, float>)
    return "float";
  else if constexpr (std::is_same_v<A, int>)
    return "int";
  else if constexpr (std::is_same_v<A, std::string>)
    return "string";
  else if constexpr (std::is_same_v<A, SceneObject*>)
    return "object";
  else if constexpr (std::is_same_v<A, Vec2>)
    return "vector2";
  else if constexpr (std::is_same_v<A, Vec3>)
    return "vector3";
  else
    static_assert(sizeof(A) == 0,
                  "an action takes no argument or one float, int, string, SceneObject*, Vec2 or Vec3");
}

/// Converts a message argument to the handler's parameter type; false when it cannot.
template <class A>
bool convert_arg(const MessageArg& in, A& out) {
  if constexpr (std::is_same_v<A, float>) {
    if (auto* f = std::get_if<float>(&in)) return out = *f, true;
    if (auto* i = std::get_if<int>(&in)) return out = static_cast<float>(*i), true;
  } else if constexpr (std::is_same_v<A, int>) {
    if (auto* i = std::get_if<int>(&in)) return out = *i, true;
    if (auto* f = std::get_if<float>(&in)) return out = static_cast<int>(*f), true;
  } else if constexpr (std::is_same_v<A, std::string>) {
    if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
  } else if constexpr (std::is_same_v<A, SceneObject*>) {
    if (auto* o = std::get_if<SceneObject*>(&in)) return out = *o, true;
  } else if constexpr (std::is_same_v<A, Vec2>) {
    if (auto* v = std::get_if<Vec2>(&in)) return out = *v, true;
  } else if constexpr (std::is_same_v<A, Vec3>) {
    if (auto* v = std::get_if<Vec3>(&in)) return out = *v, true;
    if (auto* v = std::get_if<Vec2>(&in)) return out = Vec3{v->x, v->y, 0}, true;  // a 2-vector lies in z = 0
  }
  return false;
}
}  // namespace detail

/// Declares a class's fields and actions; used by a component's `static void describe(ClassBuilder<T>&)`.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// A configured field, read from scene data under `name` and shown in the state dump. `member` may
  /// belong to a base of `T`. Fields declared with SG_FIELD come here by themselves.
  template <class F, class C>
  requires std::is_base_of_v<C, T> ClassBuilder& field(const char* name, F C::*member) {
    FieldInfo f;
    f.name = name;
    f.type_name = FieldCodec<F>::type_name();
    if constexpr (PlainFieldType<F>) {
      // The value itself, held in the applier: nothing to resolve while building.
      auto setter = [member](F x) {
        return
            [member, x = std::move(x)](Component& c, const BuildContext&) { static_cast<T&>(c).*member = x; };
      };
      f.decode = [setter](const Value& v, DecodeContext&, std::string& expected) -> std::optional<Applier> {
        auto x = FieldCodec<F>::read(v, expected);
        if (!x) return std::nullopt;
        Applier a(setter(std::move(*x)));
        a.set_plain();
        return a;
      };
      if constexpr (DirectFieldType<F>) {
        f.read_plain = [setter](const PlainValue& v, Applier& out) {
          auto x = FieldCodec<F>::read_plain(v);
          if (!x) return false;
          out.emplace(setter(std::move(*x)));
          out.set_plain();
          return true;
        };
      }
    } else {
      f.decode = [member](const Value& v, DecodeContext& ctx,
                          std::string& expected) -> std::optional<Applier> {
        auto r = FieldCodec<F>::decode(v, ctx, expected);
        if (!r) return std::nullopt;
        return Applier([member, res = std::move(*r)](Component& c, const BuildContext& b) {
          static_cast<T&>(c).*member = res(b);
        });
      };
    }
    f.encode = [member](const Component& c) {
      return FieldCodec<F>::encode(static_cast<const T&>(c).*member);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A state field: the class's own state, shown in the state dump under `name`, never configured.
  /// A trailing underscore (the mark of a private member) is not part of the name shown.
  template <class F, class C>
  requires std::is_base_of_v<C, T> ClassBuilder& state(std::string_view name, F C::*member) {
    if (name.size() > 1 && name.back() == '_') name.remove_suffix(1);
    FieldInfo f;
    f.name = std::string(name);
    f.type_name = FieldCodec<F>::type_name();
    f.encode = [member](const Component& c) {
      return FieldCodec<F>::encode(static_cast<const T&>(c).*member);
    };
    info_.state.push_back(std::move(f));
    return *this;
  }

  /// A public action (also the handler of the message of the same name).
  ClassBuilder& action(const char* name, void (T::*fn)()) {
    info_.actions.push_back(
        {Name(name), "", [fn](Component& c, const MessageArg&) { (static_cast<T&>(c).*fn)(); }});
    info_.action_bits |= ClassInfo::action_bit(info_.actions.back().name);
    return *this;
  }
  template <class A>
  ClassBuilder& action(const char* name, void (T::*fn)(A)) {
    using P = std::remove_cvref_t<A>;
    info_.actions.push_back(
        {Name(name), detail::arg_type_name<P>(), [fn](Component& c, const MessageArg& arg) {
           P p{};
           if (detail::convert_arg<P>(arg, p)) (static_cast<T&>(c).*fn)(p);
         }});
    info_.action_bits |= ClassInfo::action_bit(info_.actions.back().name);
    return *this;
  }
  /// An action whose string argument is the name of a scene it loads.
  ClassBuilder& scene_action(const char* name, void (T::*fn)(const std::string&)) {
    action(name, fn);
    info_.actions.back().loads_scene = true;
    return *this;
  }

 private:
  ClassInfo& info_;
};

// ---------------------------------------------------------------------------------------------
// Fields declared once
//
// A component declares each field where its member is, so the scene name is the member's own:
//
//   class Gun_2 : public Component {
//    public:
//     SG_FIELDS_BEGIN(Gun_2);
//     SG_FIELD(float, FireRate) = 0.2f;   ///< minimum seconds between two shots
//     SG_STATE(double, timefire) = 0;     ///< own state: in the state dump, never configured
//     SG_FIELDS_END();
//
// Each declaration adds, beside its member, a function keyed by its source line; the registry walks
// the lines of the block in order. So there is one declaration per line, and the fields of a class
// whose base declares fields too (SG_FIELDS_BEGIN(Class, Base)) come after the base's.

namespace detail {
/// The key of a field declaration: the line it stands on.
template <int Line>
struct FieldLine {};

template <class Class, class Base = void>
struct FieldBlock {
  using owner = Class;
  using base = Base;
};

/// Collects the declared fields of a class (a friend of every class that declares some).
struct FieldDeclarations {
  template <class T, class B>
  static void add(B& b) {
    if constexpr (requires { typename T::sg_field_block; }) {
      using Owner = typename T::sg_field_block::owner;
      using Base = typename T::sg_field_block::base;
      if constexpr (!std::is_void_v<Base>) add<Base>(b);
      lines<Owner, Owner::sg_fields_first>(
          b, std::make_integer_sequence<int, Owner::sg_fields_end - Owner::sg_fields_first>());
    }
  }

 private:
  template <class Owner, int First, class B, int... I>
  static void lines(B& b, std::integer_sequence<int, I...>) {
    (line<Owner, First + I>(b), ...);
  }
  template <class Owner, int L, class B>
  static void line(B& b) {
    if constexpr (requires { Owner::sg_declare(b, FieldLine<L>{}); }) Owner::sg_declare(b, FieldLine<L>{});
  }
};
}  // namespace detail

/// Opens the block of declared fields of `Class` (optionally naming a base whose fields come first).
#define SG_FIELDS_BEGIN(...)                                             \
  friend struct ::sg::detail::FieldDeclarations;                         \
  using sg_field_block = ::sg::detail::FieldBlock<__VA_ARGS__>;          \
  using sg_self = typename ::sg::detail::FieldBlock<__VA_ARGS__>::owner; \
  static constexpr int sg_fields_first = __LINE__

/// Closes the block opened by SG_FIELDS_BEGIN; declarations after it are not seen.
#define SG_FIELDS_END() static constexpr int sg_fields_end = __LINE__

/// A configured field: declares the member `Name` of type `Type` (follow with `= default;`).
#define SG_FIELD(Type, Name) SG_FIELD_IF(true, Type, Name)

/// A configured field only where `cond` holds (a family's row may leave a field out); the member is
/// there in every case.
#define SG_FIELD_IF(cond, Type, Name)                                       \
  template <class SgBuilder>                                                \
  static void sg_declare(SgBuilder& b, ::sg::detail::FieldLine<__LINE__>) { \
    if constexpr (cond) b.field(#Name, &sg_self::Name);                     \
  }                                                                         \
  Type Name

/// A state field: the class's own state, shown by name in the state dump, never configured. It may
/// stand in a private part of the block; a private member's trailing underscore is left out of the
/// name shown (`SG_STATE(int, clicks_)` is "clicks").
#define SG_STATE(Type, Name) SG_STATE_IF(true, Type, Name)

/// A state field only where `cond` holds (a family's row may have no such state); the member is
/// there in every case.
#define SG_STATE_IF(cond, Type, Name)                                       \
  template <class SgBuilder>                                                \
  static void sg_declare(SgBuilder& b, ::sg::detail::FieldLine<__LINE__>) { \
    if constexpr (cond) b.state(#Name, &sg_self::Name);                     \
  }                                                                         \
  Type Name

namespace detail {
template <class T>
Moments moments_of() {
  Moments m;
  if constexpr (requires(T & t) { t.on_created(); })
    m.created = [](Component& c) { static_cast<T&>(c).on_created(); };
  if constexpr (requires(T & t) { t.on_enabled(); })
    m.enabled = [](Component& c) { static_cast<T&>(c).on_enabled(); };
  if constexpr (requires(T & t) { t.on_first_frame(); })
    m.first_frame = [](Component& c) { static_cast<T&>(c).on_first_frame(); };
  if constexpr (requires(T & t) { t.on_frame(); })
    m.frame = [](Component& c) { static_cast<T&>(c).on_frame(); };
  if constexpr (requires(T & t) { t.on_physics_step(); })
    m.physics_step = [](Component& c) { static_cast<T&>(c).on_physics_step(); };
  if constexpr (requires(MomentRun & r) { T::on_frame_run(r); }) {
    static_assert(
        requires(T & t) { t.on_frame(); }, "a class with on_frame_run also has on_frame");
    m.frame_run = [](MomentRun& r) { T::on_frame_run(r); };
  }
  if constexpr (requires(MomentRun & r) { T::on_physics_step_run(r); }) {
    static_assert(
        requires(T & t) { t.on_physics_step(); },
        "a class with on_physics_step_run also has on_physics_step");
    m.physics_step_run = [](MomentRun& r) { T::on_physics_step_run(r); };
  }
  if constexpr (requires(T & t) { t.on_gui(); }) m.gui = [](Component& c) { static_cast<T&>(c).on_gui(); };
  if constexpr (requires(T & t) { t.on_disabled(); })
    m.disabled = [](Component& c) { static_cast<T&>(c).on_disabled(); };
  if constexpr (requires(T & t) { t.on_destroyed(); })
    m.destroyed = [](Component& c) { static_cast<T&>(c).on_destroyed(); };
  if constexpr (requires(T & t, Collider & o) { t.on_trigger_enter(o); })
    m.trigger_enter = [](Component& c, Collider& o) { static_cast<T&>(c).on_trigger_enter(o); };
  if constexpr (requires(T & t, Collider & o) { t.on_trigger_stay(o); })
    m.trigger_stay = [](Component& c, Collider& o) { static_cast<T&>(c).on_trigger_stay(o); };
  if constexpr (requires(T & t, Collider & o) { t.on_trigger_exit(o); })
    m.trigger_exit = [](Component& c, Collider& o) { static_cast<T&>(c).on_trigger_exit(o); };
  if constexpr (requires(T & t, const Collision& o) { t.on_collision_enter(o); })
    m.collision_enter = [](Component& c, const Collision& o) { static_cast<T&>(c).on_collision_enter(o); };
  if constexpr (requires(T & t, const Collision& o) { t.on_collision_stay(o); })
    m.collision_stay = [](Component& c, const Collision& o) { static_cast<T&>(c).on_collision_stay(o); };
  if constexpr (requires(T & t, const Collision& o) { t.on_collision_exit(o); })
    m.collision_exit = [](Component& c, const Collision& o) { static_cast<T&>(c).on_collision_exit(o); };
  return m;
}

template <class T>
ClassInfo make_class_info() {
  ClassInfo info;
  info.name = typeid(T).name();
  if constexpr (std::is_default_constructible_v<T>)
    info.factory = [] { return std::unique_ptr<Component>(new T()); };
  info.moments = moments_of<T>();
  if constexpr (requires(const T& t, Needs& n) { t.needs(n); })
    info.needs = [](const Component& c, Needs& n) { static_cast<const T&>(c).needs(n); };
  ClassBuilder<T> b(info);
  // What describe adds first (actions, and fields a base lends by a helper), then the declarations.
  if constexpr (requires { T::describe(b); }) T::describe(b);
  FieldDeclarations::add<T>(b);
  return info;
}

template <class T>
ClassInfo& mutable_class_info() {
  static ClassInfo info = make_class_info<T>();
  return info;
}
}  // namespace detail

/// The class information of `T` (built on first use; registered classes carry their scene name).
template <class T>
const ClassInfo& class_info_of() {
  return detail::mutable_class_info<T>();
}

}  // namespace sg
