// The game's own sounds, synthesised from noise, filters and decaying partials: the rifle (shot, bolt,
// reload), impacts by material, the kill cue, breaking glass, the explosion, UI clicks and a quiet
// loop of ambience per place. Each is a fixed recipe with a fixed noise seed, so a sound is the same
// sample for sample on every run and machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sg {

/// Sample rate of the synthesised sounds, Hz.
inline constexpr int kSynthRate = 44100;

/// The materials a bullet can strike; each has an impact sound "impact_" + material.
inline constexpr std::string_view kSurfaceMaterials[] = {"dirt", "metal", "wood", "glass", "flesh"};

/// Names of every synthesised sound, in table order.
const std::vector<std::string>& synth_sound_names();

/// Length of the sound `name` in seconds (known without making it); 0 when there is no such sound.
float synth_length(std::string_view name);

/// Makes the sound `name`: mono samples at kSynthRate, peak near 0.9 (ambience quieter), exactly
/// synth_length × kSynthRate of them (rounded); empty when there is no such sound. Ambience loops
/// without a click at the seam.
std::vector<float> synthesise_sound(std::string_view name);

}  // namespace sg
