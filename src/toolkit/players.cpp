/*
 * Starts sounds and animations, mostly on a component's first frame. Both clip players go through
 * play_random_clip(), which checks source, list and chosen entry in turn before it plays, while
 * the slot players reach their animator through the game-wide slots. Successful plays are reported
 * through tell_toolkit() and missing pieces through warn_once().
 */
#include "toolkit/players.hpp"

#include <string>

#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

// The two name arguments serve both as warning keys and as the start of the warning text, which is
// why a caller may pass a phrase instead of a field name.
bool play_random_clip(Component& who, AudioSource* source, const std::vector<AudioClipRef>& clips,
                      const char* source_field, const char* clips_field) {
  if (!source) {
    who.warn_once(source_field, std::string(source_field) + " is not set; no sound is played");
    return false;
  }
  if (clips.empty()) {
    who.warn_once(clips_field, std::string(clips_field) + " is empty; no sound is played");
    return false;
  }
  const AudioClipRef& clip =
      clips[static_cast<size_t>(who.game().random().range(0, static_cast<int>(clips.size())))];
  if (!clip.asset) {
    who.warn_once(clips_field, std::string(clips_field) + " has an empty entry; it is not played");
    return false;
  }
  // The source keeps this clip afterwards, replacing the one it had.
  source->clip = clip;
  source->play();
  tell_toolkit(who, [&] { return "plays " + clip.name; });
  return true;
}

void Audio_1::describe(ClassBuilder<Audio_1>& c) { c.action("playAudio_1", &Audio_1::playAudio_1); }

void Audio_1::playAudio_1() {
  play_random_clip(*this, get<AudioSource>(), Audio_, "audio source (an AudioSource on its own object)",
                   "Audio_");
}

void audio_Random::on_first_frame() {
  play_random_clip(*this, audioSource.get(), impactSounds, "audioSource", "impactSounds");
}

SG_COMPONENT(Audio_1);
SG_COMPONENT(audio_Random);

template <ClassName N>
[[gnu::used]] void SlotPlayer<N>::on_first_frame() {
  // There is no second try, so the slot's filler must have run its first frame before this one
  // does.
  if (play_on_slot(game(), R.slot, R.state))
    tell_toolkit(*this, [] { return std::string("plays \"") + R.state + "\""; });
  else
    warn_once("slot", std::string(R.slot == AnimSlot::anim1 ? "anim1" : "anim2") +
                          " is empty (no aC1_ or aC2_ ran yet); \"" + R.state + "\" is not played");
}

SG_FAMILY(SlotPlayer, kSlotPlayers);

void RandomAnimationPicker::on_first_frame() {
  anim = Handle<Animator>(get<Animator>());
  Random& r = game().random();
  speed = r.range(0.5f, 1.5f);
  // The upper bound is excluded, so this gives 1 or 2.
  AnimChoose = r.range(1, 3);
  Animator* a = anim.get();
  if (!a) {
    warn_once("anim", "anim: its object has no Animator; no idle is picked");
    return;
  }
  a->speed = speed;
  a->set_integer(kIdleParameter, AnimChoose);
  tell_toolkit(*this,
               [&] { return "idle " + std::to_string(AnimChoose) + " at speed " + std::to_string(speed); });
}

SG_COMPONENT(RandomAnimationPicker);

}  // namespace sg
