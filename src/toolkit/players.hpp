// What plays sounds and animations for a scene: a random clip from a list (on a button or on the
// first frame), announcement states on the shared animator slots, and a random idle.
#pragma once

#include <vector>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {

class Animator;
class AudioSource;

/// `playAudio_1` (for a button or an animation event) plays a clip of `Audio_`, picked at random,
/// from the audio source of its own object.
class Audio_1 : public Component {
 public:
  SG_FIELDS_BEGIN(Audio_1);
  SG_FIELD(std::vector<AudioClipRef>, Audio_);
  SG_FIELDS_END();
  static void describe(ClassBuilder<Audio_1>& c);
  void playAudio_1();
};

/// On its first frame plays a clip of `impactSounds`, picked at random, from `audioSource`.
class audio_Random : public Component {
 public:
  SG_FIELDS_BEGIN(audio_Random);
  SG_FIELD(std::vector<AudioClipRef>, impactSounds);
  SG_FIELD(Handle<AudioSource>, audioSource);
  SG_FIELDS_END();
  void on_first_frame();
};

/// Plays a clip of `clips`, picked at random, from `source` (a missing source or an empty list is
/// said once by `who`, and nothing plays). True when something played.
bool play_random_clip(Component& who, AudioSource* source, const std::vector<AudioClipRef>& clips,
                      const char* source_field, const char* clips_field);

/// The slot players: one row per class, the slot and the state it plays on its first frame.
struct SlotPlayerRow {
  const char* name;
  AnimSlot slot;
  const char* state;
};

// clang-format off
inline constexpr SlotPlayerRow kSlotPlayers[] = {
  {.name = "PlayaC1",   .slot = AnimSlot::anim1, .state = "sth"},
  {.name = "PlayaC1b",  .slot = AnimSlot::anim1, .state = "stb"},
  {.name = "Playanim1", .slot = AnimSlot::anim1, .state = "test1"},
  {.name = "PlayaC2",   .slot = AnimSlot::anim2, .state = "test2"},
};
// clang-format on

/// On its first frame plays its row's state on its row's slot (nothing when the slot is empty).
template <ClassName N>
class SlotPlayer : public Component {
  static constexpr const SlotPlayerRow& R = row_named(kSlotPlayers, N.view());

 public:
  void on_first_frame();
};

/// On its first frame: its own animator plays at a random speed in 0.5..1.5, and its integer
/// parameter "Idle" is set to 1 or 2 at random.
class RandomAnimationPicker : public Component {
 public:
  SG_FIELDS_BEGIN(RandomAnimationPicker);
  SG_FIELD(Handle<Animator>, anim);
  SG_FIELD(int, AnimChoose) = 0;
  SG_FIELD(float, speed) = 0;
  SG_FIELDS_END();
  void on_first_frame();
};

/// The animator parameter the random idle sets.
inline constexpr char kIdleParameter[] = "Idle";

}  // namespace sg
