// A set of physics layers, as configured fields hold it: a whole number of bits (bit n = layer n)
// or a list of layer numbers, e.g. [0, 8, 9]. The empty mask takes no layer.
#pragma once

#include <cstdint>

#include "platform/classes/registry.hpp"

namespace sg {

struct LayerMask {
  uint32_t bits = 0;
  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u); }
  constexpr bool empty() const { return bits == 0; }
  constexpr bool operator==(const LayerMask&) const = default;
  /// The mask of the given layers.
  static constexpr LayerMask of(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) m.bits |= 1u << l;
    return m;
  }
};

template <>
struct FieldCodec<LayerMask> {
  static std::string type_name() { return "layer mask"; }
  static std::optional<Resolver<LayerMask>> decode(const Value& v, DecodeContext&, std::string& expected) {
    const char* what = "a whole number of layer bits (0 to 4294967295) or a list of layer numbers 0..31";
    LayerMask m;
    if (v.is_number()) {
      if (!v.integral || v.number < 0 || v.number > 4294967295.0) return expected = what, std::nullopt;
      m.bits = static_cast<uint32_t>(v.number);
    } else if (v.is_list()) {
      for (const Value& item : v.items) {
        if (!item.is_number() || !item.integral || item.number < 0 || item.number > 31)
          return expected = what, std::nullopt;
        m.bits |= 1u << static_cast<int>(item.number);
      }
    } else {
      return expected = what, std::nullopt;
    }
    return detail::constant(m);
  }
  static Value encode(LayerMask m) { return Value::of(static_cast<int64_t>(m.bits)); }
};

}  // namespace sg
