/*
 * Renders the built-in sounds by name and checks them by measurement instead of against stored
 * samples: length, peak, crossing rate and loudness. The two helpers turn a window in seconds into
 * sample indices with kSynthRate and clamp its end to the buffer, so a window may reach past a
 * short sound.
 */
#include "platform/presentation/synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace sg {
namespace {

/// Zero crossings per second over [from, to) seconds: a rough brightness.
float crossing_rate(const std::vector<float>& s, float from, float to) {
  size_t a = static_cast<size_t>(from * kSynthRate),
         b = std::min(s.size(), static_cast<size_t>(to * kSynthRate));
  int n = 0;
  // Zero counts as non-negative: -0.1, 0, 0.2 holds one crossing, and 0.1, 0, 0.2 none.
  for (size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return static_cast<float>(n) / (to - from);
}

/// Root mean square over [from, to) seconds.
float rms(const std::vector<float>& s, float from, float to) {
  size_t a = static_cast<size_t>(from * kSynthRate),
         b = std::min(s.size(), static_cast<size_t>(to * kSynthRate));
  double e = 0;
  for (size_t i = a; i < b; ++i) e += static_cast<double>(s[i]) * s[i];
  // A window wholly past the end gives 0 instead of a division by zero.
  return b > a ? static_cast<float>(std::sqrt(e / static_cast<double>(b - a))) : 0.0f;
}

TEST(Synth, EverySoundIsItsLengthAndRepeatsExactly) {
  for (const std::string& n : synth_sound_names()) {
    std::vector<float> a = synthesise_sound(n), b = synthesise_sound(n);
    EXPECT_EQ(a, b) << n;
    // Rounded, since a float product just under a whole number would otherwise lose a sample.
    EXPECT_EQ(a.size(), static_cast<size_t>(std::lround(synth_length(n) * kSynthRate))) << n;
    float peak = 0;
    for (float x : a) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, 0.9001f) << n;
    std::printf("%-18s %.2f s  peak %.2f  zcr %6.0f /s  rms(first 50 ms) %.3f\n", n.c_str(), synth_length(n),
                peak, crossing_rate(a, 0, std::min(0.1f, synth_length(n))), rms(a, 0, 0.05f));
  }
  EXPECT_TRUE(synthesise_sound("nothing").empty());
  EXPECT_EQ(synth_length("nothing"), 0.0f);
}

TEST(Synth, MaterialsSoundApart) {
  // A hit on a plate rings bright and long; a miss into dirt is a dull, short thud.
  auto metal = synthesise_sound("impact_metal"), dirt = synthesise_sound("impact_dirt"),
       wood = synthesise_sound("impact_wood"), glass = synthesise_sound("impact_glass"),
       flesh = synthesise_sound("impact_flesh");
  float zm = crossing_rate(metal, 0.01f, 0.2f), zd = crossing_rate(dirt, 0.01f, 0.2f),
        zw = crossing_rate(wood, 0.01f, 0.2f), zg = crossing_rate(glass, 0.01f, 0.2f),
        zf = crossing_rate(flesh, 0.01f, 0.2f);
  EXPECT_GT(zm, 3 * zd);
  EXPECT_GT(zg, zm);
  EXPECT_GT(zw, zf);
  EXPECT_LT(zf, zm / 3);
  // Should the dirt have ended before 0.3 s, its value is 0 and the metal need only still sound.
  EXPECT_GT(rms(metal, 0.3f, 0.4f), 10 * rms(dirt, 0.3f, 0.4f));
}

TEST(Synth, ShotTailCarriesAndAmbienceLoopsWithoutClick) {
  auto shot = synthesise_sound("shot");
  float body = rms(shot, 0, 0.1f), tail = rms(shot, 1.0f, 1.4f);
  EXPECT_GT(tail, body * 0.02f);  // heard a second on
  EXPECT_LT(tail, body * 0.5f);
  for (const char* place : {"ambience_range", "ambience_outpost", "ambience_town"}) {
    auto a = synthesise_sound(place);
    float step = 0;
    for (size_t i = 1; i < a.size(); ++i) step = std::max(step, std::fabs(a[i] - a[i - 1]));
    // Looping jumps from the last sample to the first; that jump may be no larger than the largest
    // step between neighbours inside the sound.
    EXPECT_LE(std::fabs(a.front() - a.back()), step) << place;
    EXPECT_GT(rms(a, 0, 8), 0.02f) << place;
  }
}

}  // namespace
}  // namespace sg
