/*
 * Reads rotations and colours from scene values and writes rotations back as Euler angles, using
 * shared helpers for short number lists. Each reader asks `numbers` for a list of the right
 * length, then tries its other form. A refusal returns nothing and leaves the reason in
 * `expected`.
 */
#include "platform/classes/field_codec.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sg {

namespace detail {

std::optional<Numbers> numbers(const Value& v, size_t min_n, size_t max_n) {
  constexpr size_t kMax = sizeof(Numbers::v) / sizeof(float);
  // Capping at kMax keeps the writes below inside the four slots of `Numbers`, whatever `max_n`
  // is.
  if (!v.is_list() || v.items.size() < min_n || v.items.size() > std::min(max_n, kMax)) return std::nullopt;
  Numbers out;
  for (const Value& i : v.items) {
    // Checked before the cast, since converting a double beyond float's range is undefined; NaN
    // fails the comparison too.
    if (!i.is_number() || !fits_float(i.number)) return std::nullopt;
    out.v[out.n++] = static_cast<float>(i.number);
  }
  return out;
}

std::string numbers_expected(const Value& v, const std::string& what) {
  if (v.is_list())
    for (const Value& i : v.items)
      if (i.is_number() && !fits_float(i.number)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (%g is beyond a float's range, +-%g)", i.number,
                      static_cast<double>(std::numeric_limits<float>::max()));
        return what + buf;
      }
  return what;
}

Value number_list(std::initializer_list<float> xs) {
  Value l = Value::list();
  for (float x : xs) l.items.push_back(Value::of(x));
  return l;
}

}  // namespace detail

std::optional<Quat> FieldCodec<Quat>::read(const Value& v, std::string& expected) {
  if (const Value* q = v.is_map() ? v.find("quat") : nullptr) {
    auto n = detail::numbers(*q, 4, 4);
    // Any key beside "quat" refuses the map.
    if (n && v.members.size() == 1) return Quat{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}.normalized();
  } else if (auto n = detail::numbers(v, 3, 3)) {
    return Quat::euler((*n)[0], (*n)[1], (*n)[2]);
  }
  expected = detail::numbers_expected(v, "Euler angles [x, y, z] in degrees or {\"quat\": [x, y, z, w]}");
  return std::nullopt;
}

Value FieldCodec<Quat>::encode(Quat q) {
  Vec3 e = q.to_euler();
  return detail::number_list({e.x, e.y, e.z});
}

std::optional<Color> FieldCodec<Color>::read(const Value& v, std::string& expected) {
  // Set up front for every refusal below, so it is filled on success too.
  expected = "a colour [r, g, b] or [r, g, b, a] (0..1) or \"#RRGGBB\" / \"#RRGGBBAA\"";
  if (auto n = detail::numbers(v, 3, 4)) {
    return Color{(*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f};
  }
  if (v.is_string() && (v.text.size() == 7 || v.text.size() == 9) && v.text[0] == '#') {
    float c[4] = {1, 1, 1, 1};
    // Each step takes one digit pair after the '#': seven characters give i = 0, 2, 4, and alpha
    // stays 1.
    for (size_t i = 0; i + 1 < v.text.size(); i += 2) {
      auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
      };
      int hi = hex(v.text[i + 1]), lo = hex(v.text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "80" gives 8 * 16 + 0 = 128, so about 0.502.
      c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
  }
  return std::nullopt;
}

}  // namespace sg
