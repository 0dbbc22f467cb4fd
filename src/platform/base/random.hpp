// The game's seeded random generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

namespace sg {

/// A seeded generator: the same seed gives the same sequence on every machine.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : seed_(seed), state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  void reseed(uint64_t seed) { *this = Random(seed); }
  uint64_t seed() const { return seed_; }

  /// An integer in [lo, hi): the upper end is excluded; returns lo when hi <= lo.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>(next() % span));
  }
  /// A float in [lo, hi]: both ends included.
  float range(float lo, float hi) {
    float v = lo + (hi - lo) * value();
    // Rounding can carry the top of the range just past `hi`.
    return lo <= hi ? std::min(v, hi) : v;
  }
  /// A float in [0, 1], both ends included.
  float value() { return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1); }
  /// A point inside the unit sphere.
  template <class V>
  V inside_unit_sphere() {
    for (;;) {
      V v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
      if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.0f) return v;
    }
  }

 private:
  // splitmix64: tiny, fast and the same everywhere (std distributions are not portable).
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t seed_;
  uint64_t state_;
};

}  // namespace sg
