// The component registry: for each class its exact name, its factory, its configured fields (with
// their construction defaults), its public actions and the moments it defines. The scene loader,
// the state dump and the inspector all read this one declaration.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/classes/needs.hpp"
#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/base/name.hpp"
#include "platform/base/value.hpp"

namespace sg {

class Component;
class SceneObject;
class Game;
class Collider;
struct Collision;
struct Template;

// ---------------------------------------------------------------------------------------------
// Decoding configured values

/// Everything a scene file's values refer to, gathered while decoding so the loader can check it.
struct DecodeContext {
  struct ObjectRef {
    std::string path;       // object path relative to the scene (or template) root; "." = the root
    std::string component;  // class the reference must find on that object ("" = the object itself)
    SourceLoc loc;
  };
  struct TemplateRef {
    std::string name;
    std::shared_ptr<std::shared_ptr<const Template>> slot;  // filled by the loader
    SourceLoc loc;
  };
  struct AssetRef {
    std::string kind;  // "audio", "texture", "mesh", "font", ...
    std::string name;
    SourceLoc loc;
  };
  std::vector<ObjectRef> object_refs;
  std::vector<TemplateRef> template_refs;
  std::vector<AssetRef> asset_refs;
};

/// What a field's value needs while a scene or a template is being built.
struct BuildContext {
  Game* game = nullptr;
  /// Finds an object of this build by path ("." = the template root).
  std::function<SceneObject*(std::string_view path)> find;
};

template <class F>
using Resolver = std::function<F(const BuildContext&)>;

/// How a field type is read from scene data and written to the state dump. Specialise it for a new
/// field type: `type_name()`, `decode(value, ctx, expected) -> optional<Resolver<F>>`, `encode(f)`.
/// A plain value type (one that refers to nothing) may also offer `read(value, expected) ->
/// optional<F>`: its fields then hold the decoded value itself instead of a resolver.
template <class F>
struct FieldCodec;

/// A field type whose codec reads the value outright (it needs nothing from the build).
template <class F>
concept PlainFieldType = requires(const Value& v, std::string& expected) {
  { FieldCodec<F>::read(v, expected) } -> std::same_as<std::optional<F>>;
};

namespace detail {
template <class F>
Resolver<F> constant(F v) {
  return [v = std::move(v)](const BuildContext&) { return v; };
}
/// The resolver of a plain value type: its value, read once.
template <class F>
std::optional<Resolver<F>> constant_of(const Value& v, std::string& expected) {
  auto x = FieldCodec<F>::read(v, expected);
  if (!x) return std::nullopt;
  return constant(std::move(*x));
}
/// Up to four numbers of a short list, held without allocation.
struct Numbers {
  float v[4] = {};
  size_t n = 0;
  float operator[](size_t i) const { return v[i]; }
  size_t size() const { return n; }
};
/// The numbers of a list of `min_n`..`max_n` (at most 4) numbers, or nothing.
std::optional<Numbers> numbers(const Value& v, size_t min_n, size_t max_n);
Value number_list(std::initializer_list<float> xs);
Handle<SceneObject> object_handle(SceneObject* o);
}  // namespace detail

/// A scalar or a short list of numbers taken straight from the text, before any Value is made of it.
struct PlainValue {
  enum class Kind : uint8_t { Bool, Number, String, Numbers };
  Kind kind = Kind::Number;
  bool boolean = false;
  bool integral = false;  // as Value::integral
  double number = 0;
  std::string_view text;    // String: valid while the reader that made it is
  detail::Numbers numbers;  // Numbers: a list of at most four numbers
};

/// A plain field type whose codec also reads a PlainValue: `read_plain(value) -> optional<F>`, nothing
/// when it does not take that value as it stands (the reader then makes a Value and asks `read`,
/// which gives the verdict). Such a codec takes no list but one of at most four numbers.
template <class F>
concept DirectFieldType = PlainFieldType<F> && requires(const PlainValue& v) {
  { FieldCodec<F>::read_plain(v) } -> std::same_as<std::optional<F>>;
};

template <>
struct FieldCodec<bool> {
  static std::string type_name() { return "bool"; }
  static std::optional<bool> read(const Value& v, std::string& expected) {
    if (v.kind != Value::Kind::Bool) return expected = "true or false", std::nullopt;
    return v.boolean;
  }
  static std::optional<bool> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::Bool) return std::nullopt;
    return v.boolean;
  }
  static std::optional<Resolver<bool>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<bool>(v, expected);
  }
  static Value encode(bool b) { return Value::of(b); }
};

template <>
struct FieldCodec<int> {
  static std::string type_name() { return "int"; }
  static std::optional<int> read(const Value& v, std::string& expected) {
    if (!v.is_number() || !v.integral || v.number < -2147483648.0 || v.number > 2147483647.0)
      return expected = "a whole number", std::nullopt;
    return static_cast<int>(v.number);
  }
  static std::optional<int> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::Number || !v.integral || v.number < -2147483648.0 ||
        v.number > 2147483647.0)
      return std::nullopt;
    return static_cast<int>(v.number);
  }
  static std::optional<Resolver<int>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<int>(v, expected);
  }
  static Value encode(int i) { return Value::of(i); }
};

template <>
struct FieldCodec<float> {
  static std::string type_name() { return "float"; }
  static std::optional<float> read(const Value& v, std::string& expected) {
    if (!v.is_number()) return expected = "a number", std::nullopt;
    return static_cast<float>(v.number);
  }
  static std::optional<float> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::Number) return std::nullopt;
    return static_cast<float>(v.number);
  }
  static std::optional<Resolver<float>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<float>(v, expected);
  }
  static Value encode(float f) { return Value::of(f); }
};

template <>
struct FieldCodec<double> {
  static std::string type_name() { return "double"; }
  static std::optional<double> read(const Value& v, std::string& expected) {
    if (!v.is_number()) return expected = "a number", std::nullopt;
    return v.number;
  }
  static std::optional<double> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::Number) return std::nullopt;
    return v.number;
  }
  static std::optional<Resolver<double>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<double>(v, expected);
  }
  static Value encode(double f) { return Value::of(f); }
};

template <>
struct FieldCodec<std::string> {
  static std::string type_name() { return "string"; }
  static std::optional<std::string> read(const Value& v, std::string& expected) {
    if (!v.is_string()) return expected = "a string", std::nullopt;
    return v.text;
  }
  static std::optional<std::string> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::String) return std::nullopt;
    return std::string(v.text);
  }
  static std::optional<Resolver<std::string>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<std::string>(v, expected);
  }
  static Value encode(const std::string& s) { return Value::of(s); }
};

template <>
struct FieldCodec<Vec2> {
  static std::string type_name() { return "vector2"; }
  static std::optional<Vec2> read(const Value& v, std::string& expected) {
    auto n = detail::numbers(v, 2, 2);
    if (!n) return expected = "a list of 2 numbers [x, y]", std::nullopt;
    return Vec2{(*n)[0], (*n)[1]};
  }
  static std::optional<Vec2> read_plain(const PlainValue& v) {
    const detail::Numbers& n = v.numbers;
    if (v.kind != PlainValue::Kind::Numbers || n.size() != 2) return std::nullopt;
    return Vec2{n[0], n[1]};
  }
  static std::optional<Resolver<Vec2>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<Vec2>(v, expected);
  }
  static Value encode(Vec2 a) { return detail::number_list({a.x, a.y}); }
};

template <>
struct FieldCodec<Vec3> {
  static std::string type_name() { return "vector3"; }
  static std::optional<Vec3> read(const Value& v, std::string& expected) {
    auto n = detail::numbers(v, 3, 3);
    if (!n) return expected = "a list of 3 numbers [x, y, z]", std::nullopt;
    return Vec3{(*n)[0], (*n)[1], (*n)[2]};
  }
  static std::optional<Vec3> read_plain(const PlainValue& v) {
    const detail::Numbers& n = v.numbers;
    if (v.kind != PlainValue::Kind::Numbers || n.size() != 3) return std::nullopt;
    return Vec3{n[0], n[1], n[2]};
  }
  static std::optional<Resolver<Vec3>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<Vec3>(v, expected);
  }
  static Value encode(Vec3 a) { return detail::number_list({a.x, a.y, a.z}); }
};

template <>
struct FieldCodec<Vec4> {
  static std::string type_name() { return "vector4"; }
  static std::optional<Vec4> read(const Value& v, std::string& expected) {
    auto n = detail::numbers(v, 4, 4);
    if (!n) return expected = "a list of 4 numbers [x, y, z, w]", std::nullopt;
    return Vec4{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
  }
  static std::optional<Vec4> read_plain(const PlainValue& v) {
    const detail::Numbers& n = v.numbers;
    if (v.kind != PlainValue::Kind::Numbers || n.size() != 4) return std::nullopt;
    return Vec4{n[0], n[1], n[2], n[3]};
  }
  static std::optional<Resolver<Vec4>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<Vec4>(v, expected);
  }
  static Value encode(Vec4 a) { return detail::number_list({a.x, a.y, a.z, a.w}); }
};

/// A rotation: Euler angles in degrees [x, y, z], or {"quat": [x, y, z, w]}.
template <>
struct FieldCodec<Quat> {
  static std::string type_name() { return "rotation"; }
  static std::optional<Quat> read(const Value& v, std::string& expected);
  static std::optional<Quat> read_plain(const PlainValue& v) {
    const detail::Numbers& n = v.numbers;
    if (v.kind != PlainValue::Kind::Numbers || n.size() != 3) return std::nullopt;
    return Quat::euler(n[0], n[1], n[2]);
  }
  static std::optional<Resolver<Quat>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<Quat>(v, expected);
  }
  static Value encode(Quat q);
};

/// A colour: [r, g, b] or [r, g, b, a] with components 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
  static std::string type_name() { return "colour"; }
  static std::optional<Color> read(const Value& v, std::string& expected);
  static std::optional<Color> read_plain(const PlainValue& v) {
    const detail::Numbers& n = v.numbers;
    if (v.kind != PlainValue::Kind::Numbers || n.size() < 3) return std::nullopt;
    return Color{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
  }
  static std::optional<Resolver<Color>> decode(const Value& v, DecodeContext&, std::string& expected) {
    return detail::constant_of<Color>(v, expected);
  }
  static Value encode(Color c) { return detail::number_list({c.r, c.g, c.b, c.a}); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string type_name() { return "list of " + FieldCodec<E>::type_name(); }
  static std::optional<std::vector<E>> read(const Value& v,
                                            std::string& expected) requires PlainFieldType<E> {
    if (!v.is_list()) return expected = "a list of " + FieldCodec<E>::type_name(), std::nullopt;
    std::vector<E> out;
    out.reserve(v.items.size());
    for (size_t i = 0; i < v.items.size(); ++i) {
      auto x = FieldCodec<E>::read(v.items[i], expected);
      if (!x) {
        expected = "item " + std::to_string(i) + ": " + expected;
        return std::nullopt;
      }
      out.push_back(std::move(*x));
    }
    return out;
  }
  static std::optional<Resolver<std::vector<E>>> decode(const Value& v, DecodeContext& ctx,
                                                        std::string& expected) {
    if (!v.is_list()) return expected = "a list of " + FieldCodec<E>::type_name(), std::nullopt;
    std::vector<Resolver<E>> parts;
    for (size_t i = 0; i < v.items.size(); ++i) {
      auto r = FieldCodec<E>::decode(v.items[i], ctx, expected);
      if (!r) {
        expected = "item " + std::to_string(i) + ": " + expected;
        return std::nullopt;
      }
      parts.push_back(std::move(*r));
    }
    return [parts = std::move(parts)](const BuildContext& b) {
      std::vector<E> out;
      out.reserve(parts.size());
      for (auto& p : parts) out.push_back(p(b));
      return out;
    };
  }
  static Value encode(const std::vector<E>& xs) {
    Value l = Value::list();
    for (auto& x : xs) l.items.push_back(FieldCodec<E>::encode(x));
    return l;
  }
};

/// An optional value: null when empty. Only encoded (it shows state, such as a last hit).
template <class E>
struct FieldCodec<std::optional<E>> {
  static std::string type_name() { return "optional " + FieldCodec<E>::type_name(); }
  static Value encode(const std::optional<E>& x) { return x ? FieldCodec<E>::encode(*x) : Value::null(); }
};

namespace detail {
/// Decodes {"ref": "path"} (or null for none); records the reference for the loader's check.
std::optional<std::string> decode_ref(const Value& v, DecodeContext& ctx, std::string_view component,
                                      std::string& expected, bool& is_null);
Component* find_component(SceneObject* o, const void* class_info);
}  // namespace detail

/// A reference to a scene object: {"ref": "Path/To/Object"} or null.
template <>
struct FieldCodec<Handle<SceneObject>> {
  static std::string type_name() { return "object reference"; }
  static std::optional<Resolver<Handle<SceneObject>>> decode(const Value& v, DecodeContext& ctx,
                                                             std::string& expected) {
    bool is_null = false;
    auto path = detail::decode_ref(v, ctx, "", expected, is_null);
    if (is_null) return detail::constant(Handle<SceneObject>());
    if (!path) return std::nullopt;
    return [p = *path](const BuildContext& b) { return detail::object_handle(b.find ? b.find(p) : nullptr); };
  }
  static Value encode(const Handle<SceneObject>& h);
};

struct ClassInfo;
template <class T>
const ClassInfo& class_info_of();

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
  static Value encode(const Handle<C>& h);
};

/// A template: {"template": "Name"} (the scene's own templates first, then game/templates/Name.json).
using TemplateRef = std::shared_ptr<const Template>;
template <>
struct FieldCodec<TemplateRef> {
  static std::string type_name() { return "template"; }
  static std::optional<Resolver<TemplateRef>> decode(const Value& v, DecodeContext& ctx,
                                                     std::string& expected);
  static Value encode(const TemplateRef& t);
};

// ---------------------------------------------------------------------------------------------
// Classes

/// The argument of a message or an action: none, float, int, string or scene object.
using MessageArg = std::variant<std::monostate, float, int, std::string, SceneObject*>;

/// Sets one configured field of a component: `applier(component, build)`. A scene holds one per
/// configured value, so a small setter (a member pointer with its value or resolver) is kept in
/// place rather than on the heap.
class Applier {
 public:
  // Provided, not defaulted: value-initializing would zero the whole buffer each time a reader adds one.
  Applier() noexcept {}  // NOLINT(modernize-use-equals-default)
  template <class Fn>
  requires(!std::is_same_v<std::decay_t<Fn>, Applier> &&
           std::is_invocable_v<const std::decay_t<Fn>&, Component&, const BuildContext&>)
      Applier(Fn&& fn) {  // NOLINT: implicit, as from any callable
    hold(std::forward<Fn>(fn));
  }
  /// Replaces the setter with `fn`, made in place (no temporary to move).
  template <class Fn>
  requires(
      !std::is_same_v<std::decay_t<Fn>, Applier> &&
      std::is_invocable_v<const std::decay_t<Fn>&, Component&, const BuildContext&>) void emplace(Fn&& fn) {
    reset();
    hold(std::forward<Fn>(fn));
  }
  Applier(const Applier& o) {
    if (o.ops_) o.ops_->copy(buf_, o.buf_);
    ops_ = o.ops_;
    plain_ = o.plain_;
  }
  Applier(Applier&& o) noexcept { take(o); }
  Applier& operator=(const Applier& o) {
    if (this != &o) {
      Applier copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  Applier& operator=(Applier&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  ~Applier() { reset(); }

  void operator()(Component& c, const BuildContext& b) const { ops_->call(buf_, c, b); }
  explicit operator bool() const { return ops_ != nullptr; }
  /// Whether the setter only stores a value it holds (it resolves nothing among the objects being
  /// built), so it may be applied as soon as its component exists.
  bool plain() const { return plain_; }
  Applier& set_plain(bool plain = true) {
    plain_ = plain;
    return *this;
  }

 private:
  static constexpr size_t kSize = 48;  // bytes: a member pointer and a string or a resolver fit
  template <class S>
  static constexpr bool kInPlace =
      sizeof(S) <= kSize &&
      alignof(S) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<S>;
  struct Ops {
    void (*call)(const void* self, Component&, const BuildContext&);
    void (*copy)(void* to, const void* from);
    void (*move)(void* to, void* from);  // leaves `from` destroyed
    void (*destroy)(void* self);
    bool bytes_move;  // moving is copying the bytes (and destroying is nothing): a plain setter
  };
  template <class Fn>
  void hold(Fn&& fn) {  // this holds none
    using S = std::decay_t<Fn>;
    if constexpr (kInPlace<S>) {
      new (buf_) S(std::forward<Fn>(fn));
    } else {
      *reinterpret_cast<S**>(buf_) = new S(std::forward<Fn>(fn));
    }
    ops_ = &kOps<S>;
  }
  /// Moves `o`'s setter here (this holds none), leaving `o` empty.
  void take(Applier& o) noexcept {
    if (o.ops_ && o.ops_->bytes_move)
      std::memcpy(buf_, o.buf_, kSize);
    else if (o.ops_)
      o.ops_->move(buf_, o.buf_);
    ops_ = std::exchange(o.ops_, nullptr);
    plain_ = std::exchange(o.plain_, false);
  }
  template <class S>
  static const S& target(const void* p) {
    if constexpr (kInPlace<S>)
      return *static_cast<const S*>(p);
    else
      return **static_cast<S* const*>(p);
  }
  template <class S>
  static constexpr Ops kOps = {
      [](const void* p, Component& c, const BuildContext& b) { target<S>(p)(c, b); },
      [](void* to, const void* from) {
        if constexpr (kInPlace<S>)
          new (to) S(target<S>(from));
        else
          *static_cast<S**>(to) = new S(target<S>(from));
      },
      [](void* to, void* from) {
        if constexpr (kInPlace<S>) {
          new (to) S(std::move(*static_cast<S*>(from)));
          static_cast<S*>(from)->~S();
        } else {
          *static_cast<S**>(to) = *static_cast<S**>(from);
        }
      },
      [](void* p) {
        if constexpr (kInPlace<S>)
          static_cast<S*>(p)->~S();
        else
          delete *static_cast<S**>(p);
      },
      // A setter held in place that is trivially copyable, or one held on the heap (its pointer).
      !kInPlace<S> || std::is_trivially_copyable_v<S>,
  };
  void reset() {
    if (ops_) ops_->destroy(buf_);
    ops_ = nullptr;
    plain_ = false;
  }

  alignas(std::max_align_t) unsigned char buf_[kSize];
  const Ops* ops_ = nullptr;
  bool plain_ = false;
};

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
  std::string arg_type;  // "" for none, else "float", "int", "string" or "object"
  std::function<void(Component&, const MessageArg&)> invoke;
};

/// The moments a class defines; a null entry means the class is never called for that moment.
struct Moments {
  void (*created)(Component&) = nullptr;
  void (*enabled)(Component&) = nullptr;
  void (*first_frame)(Component&) = nullptr;
  void (*frame)(Component&) = nullptr;
  void (*physics_step)(Component&) = nullptr;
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
  Moments moments;
  /// What a configured component of the class needs of its object (null: nothing; see Needs).
  void (*needs)(const Component&, Needs&) = nullptr;
  bool registered = false;

  /// The field called `n`, or null.
  const FieldInfo* field(std::string_view n) const;
  /// The action called `n`, or null.
  const ActionInfo* action(Name n) const {
    for (auto& a : actions)
      if (a.name == n) return &a;
    return nullptr;
  }
  /// The construction defaults of every field, in declaration order.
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
  else
    static_assert(sizeof(A) == 0, "an action takes no argument or one float, int, string or SceneObject*");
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
  template <class F, class C>
  requires std::is_base_of_v<C, T> ClassBuilder& state(const char* name, F C::*member) {
    FieldInfo f;
    f.name = name;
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
      lines<Owner, Owner::sg_fields_first>(b, std::make_integer_sequence<int, Owner::sg_fields_end -
                                                                              Owner::sg_fields_first>());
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
#define SG_FIELDS_BEGIN(...)                                              \
  friend struct ::sg::detail::FieldDeclarations;                          \
  using sg_field_block = ::sg::detail::FieldBlock<__VA_ARGS__>;           \
  using sg_self = typename ::sg::detail::FieldBlock<__VA_ARGS__>::owner; \
  static constexpr int sg_fields_first = __LINE__

/// Closes the block opened by SG_FIELDS_BEGIN; declarations after it are not seen.
#define SG_FIELDS_END() static constexpr int sg_fields_end = __LINE__

/// A configured field: declares the member `Name` of type `Type` (follow with `= default;`).
#define SG_FIELD(Type, Name) SG_FIELD_IF(true, Type, Name)

/// A configured field only where `cond` holds (a family's row may leave a field out); the member is
/// there in every case.
#define SG_FIELD_IF(cond, Type, Name)                                      \
  template <class SgBuilder>                                               \
  static void sg_declare(SgBuilder& b, ::sg::detail::FieldLine<__LINE__>) { \
    if constexpr (cond) b.field(#Name, &sg_self::Name);                   \
  }                                                                        \
  Type Name

/// A state field: the class's own state, shown by name in the state dump, never configured.
#define SG_STATE(Type, Name)                                               \
  template <class SgBuilder>                                               \
  static void sg_declare(SgBuilder& b, ::sg::detail::FieldLine<__LINE__>) { \
    b.state(#Name, &sg_self::Name);                                        \
  }                                                                        \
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
  FieldDeclarations::add<T>(b);
  if constexpr (requires { T::describe(b); }) T::describe(b);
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

/// Every registered component class by its exact name. Filled before `main` by one registration line
/// per class, read-only afterwards.
class Registry {
 public:
  /// Registers `T` under `name`; used through SG_COMPONENT.
  template <class T>
  static bool add(const char* name) {
    ClassInfo& info = detail::mutable_class_info<T>();
    info.name = name;
    info.registered = true;
    return insert(&info);
  }
  /// The class called `name`, or null.
  static const ClassInfo* find(std::string_view name);
  /// Every registered class, sorted by name.
  static std::vector<const ClassInfo*> all();
  /// Registered names closest to `name` (by edit distance), for "did you mean" hints.
  static std::vector<std::string> nearest(std::string_view name, size_t count = 3);

 private:
  static bool insert(const ClassInfo* info);
};

/// Names closest to `name` among `candidates` by edit distance (case-insensitive), best first.
std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& candidates,
                                       size_t count = 3);

/// Registers a component class under its own name. Put it once in the class's .cpp file.
#define SG_COMPONENT(Class) \
  [[maybe_unused]] static const bool sg_registered_##Class = ::sg::Registry::add<Class>(#Class)

/// Registers the member `Class` of a family: the family's template over the row `Row` (a constexpr
/// object of namespace scope), made here once and registered under `Class`. Put it in the family's
/// .cpp file, one line per class; the header says `using Class = Family<Row>;`.
#define SG_FAMILY_COMPONENT(Class, Family, Row)                                                  \
  template class Family<Row>;                                                                    \
  static_assert(std::is_same_v<Class, Family<Row>>, #Class " is not " #Family "<" #Row ">");  \
  SG_COMPONENT(Class)

template <class C>
requires std::is_base_of_v<Component, C> Value FieldCodec<Handle<C>>::encode(const Handle<C>& h) {
  if (!h) return Value::null();
  return FieldCodec<Handle<SceneObject>>::encode(Handle<SceneObject>(&h->object()));
}

}  // namespace sg
