// The sound recipes. A noise layer reads t.noise(at, len, amp, low-pass Hz, high-pass Hz, attack s,
// decay 1/s, seed). Every sound is a sum of a few layers laid on a track at a time offset:
//   noise   filtered noise with an attack and an exponential decay (cracks, puffs, rumbles, tails),
//   band    noise through a resonant band-pass (the knock of wood, the clack of a magazine),
//   ring    decaying sine partials (metal pings, glass clinks, clicks, chimes),
//   thump   a sine that glides down in pitch (the body of a shot, a blast, a thud).
#include "platform/presentation/synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

namespace sg {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRate = static_cast<float>(kSynthRate);
constexpr float kPeak = 0.9f;           // of the one-shot sounds, leaving headroom for the mixer
constexpr float kAmbiencePeak = 0.22f;  // ambience stays under everything else
constexpr float kLoopFade = 0.5f;       // seconds crossfaded across an ambience loop's seam

/// Fixed-seed white noise in -1..1 (xorshift32), so every sound repeats exactly.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x2545F491u) {}
  float next() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
  /// Uniform in [lo, hi).
  float range(float lo, float hi) { return lo + (next() * 0.5f + 0.5f) * (hi - lo); }
};

/// One-pole low-pass; `hz` <= 0 passes everything.
struct LowPass {
  float a = 0, z = 0;
  explicit LowPass(float hz) : a(hz > 0 ? std::exp(-2 * kPi * hz / kRate) : 0) {}
  float operator()(float x) { return z = x + (z - x) * a; }
};

/// Resonant band-pass biquad (peak gain 1 at `hz`, bandwidth hz / q).
struct BandPass {
  float b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(float hz, float q) {
    float w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  }
  float operator()(float x) {
    float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

/// Attack (linear, seconds) then exponential decay (per second) at `t` seconds into a layer.
float envelope(float t, float attack, float decay) {
  float rise = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
  return rise * std::exp(-decay * t);
}

struct Partial {
  float hz, amp, decay;  // Hz, linear, 1/s
};

/// The samples of one sound under construction.
class Track {
 public:
  explicit Track(float seconds) : n_(static_cast<size_t>(std::lround(seconds * kRate))), s_(n_, 0.0f) {}

  /// Noise low-passed (12 dB per octave) below `low` Hz and high-passed above `high` Hz (0: that
  /// filter is off), from `at` for `len` seconds, with an attack and a decay (see `envelope`).
  void noise(float at, float len, float amp, float low, float high, float attack, float decay,
             uint32_t seed) {
    Noise n(seed);
    LowPass lp(low), lp2(low), hp(high);
    lay(at, len, [&](float t) {
      float x = n.next();
      if (low > 0) x = lp2(lp(x));  // two poles: a one-pole filter leaves noise too bright
      if (high > 0) x -= hp(x);
      return x * amp * envelope(t, attack, decay);
    });
  }
  /// Noise through a resonator at `hz`.
  void band(float at, float len, float amp, float hz, float q, float decay, uint32_t seed,
            float attack = 0.001f) {
    Noise n(seed);
    BandPass bp(hz, q);
    // A narrow band loses most of the noise's power: make it up so `amp` means about the same.
    float gain = std::sqrt(q) * 2;
    lay(at, len, [&](float t) { return bp(n.next()) * gain * amp * envelope(t, attack, decay); });
  }
  /// Decaying sine partials.
  void ring(float at, float len, std::initializer_list<Partial> ps, float attack = 0.0005f) {
    for (const Partial& p : ps)
      lay(at, len,
          [&](float t) { return std::sin(2 * kPi * p.hz * t) * p.amp * envelope(t, attack, p.decay); });
  }
  /// A sine gliding from `from` to `to` Hz (exponentially, time constant `glide` seconds).
  void thump(float at, float len, float from, float to, float amp, float decay, float glide = 0.05f) {
    float phase = 0;
    lay(at, len, [&](float t) {
      float hz = to + (from - to) * std::exp(-t / glide);
      phase += 2 * kPi * hz / kRate;
      return std::sin(phase) * amp * envelope(t, 0.001f, decay);
    });
  }
  /// Multiplies the whole track by `gain(t)`.
  template <class F>
  void shape(F gain) {
    for (size_t i = 0; i < s_.size(); ++i) s_[i] *= gain(static_cast<float>(i) / kRate);
  }
  /// Scales to `peak` and returns exactly the track's length in samples.
  std::vector<float> done(float peak) {
    s_.resize(n_);
    float m = 0;
    for (float x : s_) m = std::max(m, std::fabs(x));
    if (m > 0)
      for (float& x : s_) x *= peak / m;
    return std::move(s_);
  }
  /// As `done`, for a loop: the track was made `kLoopFade` longer than the loop, and its overhang is
  /// crossfaded into its start, so the last sample runs on into the first.
  std::vector<float> done_loop(float peak) {
    size_t fade = static_cast<size_t>(kLoopFade * kRate);
    size_t loop = n_ - fade;
    for (size_t i = 0; i < fade; ++i) {
      float w = static_cast<float>(i) / static_cast<float>(fade);
      s_[i] = s_[i] * w + s_[loop + i] * (1 - w);
    }
    n_ = loop;
    return done(peak);
  }

 private:
  template <class F>
  void lay(float at, float len, F f) {
    size_t first = static_cast<size_t>(std::max(0.0f, at) * kRate);
    size_t count = static_cast<size_t>(len * kRate);
    for (size_t i = 0; i < count && first + i < s_.size(); ++i)
      s_[first + i] += f(static_cast<float>(i) / kRate);
  }
  size_t n_;
  std::vector<float> s_;
};

// ----- The rifle

std::vector<float> shot(float len) {
  Track t(len);
  t.noise(0, 0.04f, 1.0f, 0, 1500, 0.0003f, 150, 11);  // crack
  t.noise(0, 0.4f, 0.8f, 2500, 80, 0.001f, 14, 12);    // blast
  t.thump(0, 0.45f, 120, 45, 0.9f, 9);                 // body
  // The tail that carries: a long low roll, then two slapback echoes off distant ground.
  t.noise(0.02f, 2.3f, 0.5f, 600, 40, 0.06f, 1.5f, 13);
  t.noise(0.42f, 0.9f, 0.22f, 900, 100, 0.01f, 5, 14);
  t.noise(0.95f, 1.4f, 0.2f, 500, 60, 0.02f, 2.5f, 15);
  return t.done(kPeak);
}

/// A small metal part meeting another: a sharp tick and two short rings.
void metal_click(Track& t, float at, float hz, uint32_t seed, float amp = 1) {
  t.noise(at, 0.015f, 0.5f * amp, 0, 2000, 0.0002f, 300, seed);
  t.ring(at, 0.12f, {{hz, 0.6f * amp, 60}, {hz * 1.62f, 0.35f * amp, 80}, {hz * 2.9f, 0.15f * amp, 120}});
}

std::vector<float> bolt(float len) {
  Track t(len);
  metal_click(t, 0.0f, 2600, 21, 0.8f);  // handle up
  t.noise(0.03f, 0.09f, 0.25f, 3000, 800, 0.01f, 18, 22);
  metal_click(t, 0.13f, 1800, 23);  // stop, back
  t.noise(0.24f, 0.1f, 0.22f, 3000, 800, 0.01f, 18, 24);
  metal_click(t, 0.36f, 1500, 25, 1.1f);  // home, locked
  return t.done(kPeak);
}

std::vector<float> reload(float len) {
  Track t(len);
  t.band(0, 0.12f, 0.8f, 900, 4, 40, 31);  // the magazine comes out
  metal_click(t, 0, 2200, 32, 0.6f);
  t.noise(0.1f, 0.3f, 0.12f, 2000, 300, 0.08f, 6, 33);
  t.thump(0.55f, 0.1f, 220, 150, 0.6f, 40);  // seated
  t.band(0.55f, 0.1f, 0.7f, 700, 5, 45, 34);
  metal_click(t, 0.56f, 1200, 35);
  metal_click(t, 0.64f, 2400, 36, 0.5f);  // the catch
  return t.done(kPeak);
}

// ----- Impacts by material

std::vector<float> impact_dirt(float len) {
  Track t(len);
  t.thump(0, 0.2f, 140, 60, 0.8f, 25);
  t.noise(0, 0.3f, 0.7f, 900, 60, 0.002f, 14, 41);
  t.noise(0.01f, 0.12f, 0.06f, 4000, 1500, 0.01f, 40, 42);  // grit
  return t.done(kPeak);
}

std::vector<float> impact_metal(float len) {
  Track t(len);
  t.noise(0, 0.01f, 0.6f, 0, 3000, 0.0002f, 400, 51);
  // A plate rings at inharmonic partials for most of a second: the "ping" of a steel target.
  t.ring(0, len, {{1870, 0.6f, 6}, {2960, 0.45f, 8}, {4410, 0.35f, 10}, {6130, 0.2f, 14}});
  t.thump(0, 0.08f, 320, 250, 0.3f, 40);
  return t.done(kPeak);
}

std::vector<float> impact_wood(float len) {
  Track t(len);
  t.band(0, len, 1.0f, 520, 6, 28, 61);
  t.band(0, len, 0.6f, 1150, 8, 35, 62);
  t.ring(0, 0.2f, {{430, 0.4f, 30}});
  t.noise(0, 0.012f, 0.4f, 0, 2500, 0.0002f, 300, 63);
  return t.done(kPeak);
}

std::vector<float> impact_glass(float len) {
  Track t(len);
  t.noise(0, 0.01f, 0.5f, 0, 4000, 0.0002f, 400, 71);
  t.ring(0, len, {{3520, 0.5f, 18}, {5230, 0.4f, 22}, {7890, 0.3f, 26}, {2640, 0.3f, 15}});
  t.noise(0, 0.1f, 0.2f, 0, 5000, 0.001f, 40, 72);
  return t.done(kPeak);
}

std::vector<float> impact_flesh(float len) {
  Track t(len);
  t.noise(0, len, 1.0f, 500, 0, 0.003f, 22, 81);
  t.thump(0, 0.2f, 120, 70, 0.7f, 20);
  t.noise(0, 0.06f, 0.2f, 1500, 200, 0.001f, 40, 82);
  return t.done(kPeak);
}

// ----- Cues and events

std::vector<float> kill(float len) {
  Track t(len);
  // Two bell tones a fifth apart, rising: unmistakably "down", never mistaken for an impact.
  t.ring(0, len, {{880, 0.6f, 7}, {1760, 0.2f, 9}}, 0.004f);
  t.ring(0.11f, len - 0.11f, {{1318.5f, 0.7f, 6}, {2637, 0.2f, 8}}, 0.004f);
  return t.done(kPeak);
}

std::vector<float> glass(float len) {
  Track t(len);
  t.noise(0, 0.5f, 0.8f, 0, 2500, 0.001f, 10, 91);
  Noise pick(92);
  constexpr int kShards = 48;  // tinkles of falling pieces, thinning out
  for (int i = 0; i < kShards; ++i) {
    float u = pick.range(0, 1);
    float at = 0.9f * u * u;
    float hz = pick.range(2500, 9000), amp = pick.range(0.12f, 0.4f) * (1 - 0.6f * u);
    t.ring(at, 0.12f, {{hz, amp, pick.range(25, 60)}, {hz * 1.47f, amp * 0.4f, 70}});
  }
  return t.done(kPeak);
}

std::vector<float> explosion(float len) {
  Track t(len);
  t.noise(0, 0.08f, 1.0f, 0, 800, 0.0005f, 40, 101);
  t.thump(0, 1.5f, 80, 28, 1.0f, 2.5f, 0.25f);
  t.noise(0, len, 0.8f, 300, 0, 0.02f, 1.4f, 102);  // rumble
  t.noise(0.1f, 1.2f, 0.25f, 2500, 400, 0.05f, 4, 103);
  t.noise(0.5f, 2.0f, 0.3f, 250, 0, 0.05f, 2, 104);  // echo
  return t.done(kPeak);
}

std::vector<float> click(float len) {
  Track t(len);
  t.ring(0, len, {{1500, 0.8f, 180}, {3100, 0.3f, 240}}, 0.0003f);
  t.noise(0, 0.005f, 0.2f, 0, 2000, 0.0002f, 400, 111);
  return t.done(kPeak);
}

std::vector<float> tick(float len) {
  Track t(len);
  t.ring(0, len, {{2000, 1.0f, 120}}, 0);
  return t.done(kPeak);
}

// ----- Ambience, one loop per place. `len` includes the crossfaded overhang.

/// Wind: low-passed noise that swells with two slow, unrelated rates.
void wind(Track& t, float len, float low, float amp, uint32_t seed) {
  t.noise(0, len, amp, low, 25, 0, 0, seed);
}

std::vector<float> ambience_range(float len) {
  Track t(len);
  wind(t, len, 350, 1.0f, 121);
  t.shape([](float s) {
    return 0.6f + 0.25f * std::sin(2 * kPi * 0.13f * s) + 0.15f * std::sin(2 * kPi * 0.31f * s);
  });
  // Distant birds: short rising chirps.
  Noise pick(122);
  for (float at : {0.8f, 1.0f, 3.4f, 5.1f, 5.25f, 6.9f}) {
    float from = pick.range(2800, 3400);
    for (int k = 0; k < 3; ++k)
      t.ring(at + 0.02f * static_cast<float>(k), 0.05f, {{from + 400.0f * static_cast<float>(k), 0.06f, 40}},
             0.01f);
  }
  return t.done_loop(kAmbiencePeak);
}

std::vector<float> ambience_outpost(float len) {
  Track t(len);
  wind(t, len, 250, 1.0f, 131);
  t.band(0, len, 0.3f, 600, 2, 0, 132, 0);  // the wind through wire and sandbags
  t.shape([](float s) {
    return 0.55f + 0.3f * std::sin(2 * kPi * 0.09f * s) + 0.15f * std::sin(2 * kPi * 0.23f * s);
  });
  t.ring(0, len, {{55, 0.05f, 0}}, 0.3f);  // a far generator
  return t.done_loop(kAmbiencePeak);
}

std::vector<float> ambience_town(float len) {
  Track t(len);
  t.noise(0, len, 1.0f, 800, 60, 0, 0, 141);  // far traffic
  t.shape([](float s) {
    return 0.5f + 0.3f * std::sin(2 * kPi * 0.07f * s) + 0.2f * std::sin(2 * kPi * 0.19f * s);
  });
  t.ring(0, len, {{100, 0.06f, 0}, {200, 0.03f, 0}, {300, 0.015f, 0}}, 0.3f);  // mains hum of the buildings
  return t.done_loop(kAmbiencePeak);
}

struct Recipe {
  const char* name;
  float seconds;  // the sound's length (a loop's, without its overhang)
  std::vector<float> (*make)(float len);
  bool loop;
};

// clang-format off
const Recipe kRecipes[] = {
  {"shot",             2.4f,  shot,             false},
  {"bolt",             0.5f,  bolt,             false},
  {"reload",           0.8f,  reload,           false},
  {"impact_dirt",      0.4f,  impact_dirt,      false},
  {"impact_metal",     0.9f,  impact_metal,     false},
  {"impact_wood",      0.3f,  impact_wood,      false},
  {"impact_glass",     0.5f,  impact_glass,     false},
  {"impact_flesh",     0.3f,  impact_flesh,     false},
  {"kill",             0.6f,  kill,             false},
  {"glass",            1.3f,  glass,            false},
  {"explosion",        3.0f,  explosion,        false},
  {"click",            0.04f, click,            false},
  {"tick",             0.03f, tick,             false},
  {"ambience_range",   8.0f,  ambience_range,   true},
  {"ambience_outpost", 8.0f,  ambience_outpost, true},
  {"ambience_town",    8.0f,  ambience_town,    true},
};
// clang-format on

const Recipe* recipe(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (name == r.name) return &r;
  return nullptr;
}

}  // namespace

const std::vector<std::string>& synth_sound_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Recipe& r : kRecipes) v.emplace_back(r.name);
    return v;
  }();
  return names;
}

float synth_length(std::string_view name) {
  const Recipe* r = recipe(name);
  return r ? static_cast<float>(std::lround(r->seconds * kRate)) / kRate : 0.0f;
}

std::vector<float> synthesise_sound(std::string_view name) {
  const Recipe* r = recipe(name);
  if (!r) return {};
  return r->make(r->loop ? r->seconds + kLoopFade : r->seconds);
}

}  // namespace sg
