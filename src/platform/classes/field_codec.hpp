// Field codecs: how a field type is read from scene data and written to the state dump. The codecs of
// the plain types (numbers, text, vectors, rotations, colours, lists) are here; a type that refers
// to something of a later layer (an object, a component, a template, an asset) has its codec next to
// it.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/base/value.hpp"

namespace sg {

class SceneObject;
class Game;
struct Template;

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
/// Whether a number read from the text is a finite float (a larger one would become infinite).
inline bool fits_float(double d) { return std::fabs(d) <= std::numeric_limits<float>::max(); }
/// The numbers of a list of `min_n`..`max_n` (at most 4) numbers that fit a float, or nothing.
std::optional<Numbers> numbers(const Value& v, size_t min_n, size_t max_n);
/// `what` (the list a field or timeline expects), saying which number of `v` no float holds when
/// that is why `numbers` refused it: "a list of 3 numbers [x, y, z] (1e+39 is beyond a float's
/// range, +-3.4e+38)".
std::string numbers_expected(const Value& v, const std::string& what);
Value number_list(std::initializer_list<float> xs);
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
    if (!detail::fits_float(v.number))
      return expected = "a number within the float range (at most about 3.4e38 either way)", std::nullopt;
    return static_cast<float>(v.number);
  }
  static std::optional<float> read_plain(const PlainValue& v) {
    if (v.kind != PlainValue::Kind::Number || !detail::fits_float(v.number)) return std::nullopt;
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
    if (!n) return expected = detail::numbers_expected(v, "a list of 2 numbers [x, y]"), std::nullopt;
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
    if (!n) return expected = detail::numbers_expected(v, "a list of 3 numbers [x, y, z]"), std::nullopt;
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
    if (!n) return expected = detail::numbers_expected(v, "a list of 4 numbers [x, y, z, w]"), std::nullopt;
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

/// An unsigned whole number (counters, frame numbers, flags). Only encoded: it shows state.
template <class U>
requires(std::is_unsigned_v<U> && !std::is_same_v<U, bool>) struct FieldCodec<U> {
  static std::string type_name() { return "unsigned"; }
  static Value encode(U u) { return Value::of(static_cast<double>(u), true); }
};

/// A fixed number of values, as a list. Only encoded (it shows state, such as per-limb goals).
template <class E, size_t N>
struct FieldCodec<std::array<E, N>> {
  static std::string type_name() { return std::to_string(N) + " of " + FieldCodec<E>::type_name(); }
  static Value encode(const std::array<E, N>& xs) {
    Value l = Value::list();
    for (auto& x : xs) l.items.push_back(FieldCodec<E>::encode(x));
    return l;
  }
};

/// Values by name, as a map in name order. Only encoded (it shows state, such as parameters).
template <class E, class Less>
struct FieldCodec<std::map<std::string, E, Less>> {
  static std::string type_name() { return "map of " + FieldCodec<E>::type_name(); }
  static Value encode(const std::map<std::string, E, Less>& xs) {
    Value m = Value::map();
    for (auto& [k, x] : xs) m.members.emplace_back(k, FieldCodec<E>::encode(x));
    return m;
  }
};

/// An optional value: null when empty. Only encoded (it shows state, such as a last hit).
template <class E>
struct FieldCodec<std::optional<E>> {
  static std::string type_name() { return "optional " + FieldCodec<E>::type_name(); }
  static Value encode(const std::optional<E>& x) { return x ? FieldCodec<E>::encode(*x) : Value::null(); }
};

}  // namespace sg
