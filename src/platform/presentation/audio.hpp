// Sound: sources on objects (clip, play, stop, one-shot, pitch, volume), one-shot sounds at a world
// point, and listeners. The model keeps the voices that sound and tells a listener that asks of
// every sound started (what, when, at which pitch and volume); the desktop mixes the voices out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

class AudioSource;

/// One sound started.
struct PlayRecord {
  std::string clip;    ///< the clip's name ("builtin:shot", "audio/shot.wav")
  std::string source;  ///< path of the source's object ("" for a sound at a point)
  double time = 0;     ///< game time when it started, seconds
  uint64_t frame = 0;
  float pitch = 1, volume = 1;
  bool one_shot = false;  ///< play_one_shot or a sound at a point
  Vec3 position;          ///< where it sounded
};

/// Plays clips from its object.
class AudioSource : public Component {
 public:
  SG_FIELDS_BEGIN(AudioSource);
  SG_FIELD(AudioClipRef, clip);
  SG_FIELD(float, volume) = 1;  ///< 0..1
  SG_FIELD(float, pitch) = 1;   ///< playback rate (0.5 = an octave down, twice as long)
  SG_FIELD(bool, loop) = false;
  SG_FIELD(bool, play_on_enable) = false;
  SG_FIELD(bool, mute) = false;
  SG_FIELD(float, spatial_blend) = 0;  ///< 0 = flat, 1 = fully positioned (quieter with distance)

 private:
  friend class AudioSystem;
  SG_STATE(int, voice_) = -1;  ///< the voice `play` started, if any
  SG_FIELDS_END();

 public:
  void on_enabled();
  void on_disabled();
  void on_destroyed();

  /// Plays `clip` from its start (replacing what this source played with `play`).
  void play();
  /// Stops what `play` started (one-shots go on).
  void stop();
  /// Plays `c` once over whatever plays, at volume × `volume_scale`.
  void play_one_shot(const AudioClipRef& c, float volume_scale = 1);
  /// Whether the clip started with `play` still sounds.
  bool is_playing() const;
  /// Seconds into the clip started with `play`.
  float time() const;
};

/// Hears the scene; only one enabled listener counts (the first).
class AudioListener : public Component {
 public:
  void on_enabled();
  void on_disabled();
};

/// A sounding clip.
struct Voice {
  int id = 0;
  std::shared_ptr<const AudioClip> clip;
  Handle<AudioSource> source;  ///< follows the source's pitch and volume while it exists
  double cursor = 0;           ///< seconds into the clip
  float pitch = 1, volume = 1;
  bool loop = false;
  bool one_shot = false;
  bool positioned = false;
  Vec3 position;
  bool published = false;  // handed to the mixer
};

/// The sound model (a game service and system).
class AudioSystem : public System {
 public:
  explicit AudioSystem(Game& game);
  ~AudioSystem() override;

  /// Plays `clip` once at a world point (no object needed).
  void play_at_point(const AudioClipRef& clip, Vec3 position, float volume = 1);
  /// Hears every sound as it starts (tests and the runner's recording set it; unset, nothing is kept).
  std::function<void(const PlayRecord&)> on_play;
  /// Voices sounding now.
  const std::vector<Voice>& voices() const { return voices_; }
  /// Master volume 0..1 and pause (the desktop mutes when it loses focus).
  float master_volume = 1;
  bool paused = false;
  /// Set by a front end that mixes (the desktop): synthesised clips are made as their voices start,
  /// on the frame's thread. Unset (headless), no sample is ever computed.
  bool mixing = false;
  /// The listener that counts (first enabled), or null.
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  /// Advances the voices by the frame's real time × pitch and drops the finished ones.
  void present() override;

  /// Mixes `frames` stereo frames at `rate` Hz into `out` (interleaved L R), for the desktop's audio
  /// thread. Reads a snapshot taken at the end of each frame, so it never touches live components.
  void mix(float* out, int frames, int rate);

  // For sources.
  int start(const AudioSource* src, const AudioClipRef& clip, float pitch, float volume, bool loop,
            bool one_shot, Vec3 position);
  void stop_voice(int id);
  /// Stops every voice of `src`.
  void stop_source(const AudioSource* src);
  const Voice* voice(int id) const;
  void add(AudioListener* l);
  void remove(AudioListener* l);

 private:
  void publish();
  float gain_of(const Voice& v) const;
  Game& game_;
  std::vector<Voice> voices_;
  std::vector<AudioListener*> listeners_;
  int next_id_ = 1;
  // What the audio thread mixes: copies of the voices with their own cursors.
  struct MixVoice {
    int id;
    std::shared_ptr<const AudioClip> clip;
    double cursor;  // in source samples
    float pitch, gain;
    bool loop;
  };
  std::mutex mix_mutex_;
  std::vector<MixVoice> mix_voices_;
  float mix_master_ = 1;
  bool mix_paused_ = false;
};

/// The game's sound model (installed, and added as a system, on first use).
AudioSystem& audio_of(Game& game);

}  // namespace sg
