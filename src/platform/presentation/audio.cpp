/*
 * Keeps the sounding voices on the game's thread and mixes separate copies of them for the audio
 * thread. Sources start voices and hold their ids; present() advances the voices, drops the
 * finished ones and then publishes gain, pitch and loop to the mix list that mix() reads. Each
 * list keeps its own cursors, so once a voice is handed over the two run independently.
 * stop_voice, publish and mix all touch the mix list and each takes mix_mutex_ first.
 */
#include "platform/presentation/audio.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Distance (units) inside which a positioned sound plays at full volume; beyond, it falls as 1/d.
constexpr float kFullVolumeDistance = 2.0f;
}  // namespace

// ----- Sources and listeners

void AudioSource::on_enabled() {
  if (play_on_enable) play();
}

void AudioSource::on_disabled() {
  // Everything this source plays stops with it, one-shots included.
  audio_of(game()).stop_source(this);
  voice_ = -1;
}

// May follow on_disabled; a second pass finds no voices left and voice_ already at -1.
void AudioSource::on_destroyed() { on_disabled(); }

void AudioSource::play() {
  if (!clip) return;
  AudioSystem& a = audio_of(game());
  // A stale id is harmless here: -1 is ignored, and the id of a finished voice matches nothing
  // because ids count upwards.
  a.stop_voice(voice_);
  voice_ = a.start(this, clip, pitch, volume, loop, false, transform().position());
}

void AudioSource::stop() {
  audio_of(game()).stop_voice(voice_);
  voice_ = -1;
}

// The new id is dropped, so stop() and is_playing() don't see one-shots; stop_source still finds
// them through the voice's source. The volume is fixed now, while present() keeps updating the
// pitch.
void AudioSource::play_one_shot(const AudioClipRef& c, float volume_scale) {
  if (!c) return;
  audio_of(game()).start(this, c, pitch, volume * volume_scale, false, true, transform().position());
}

// voice_ keeps its id after a clip runs out, so the lookup is what tells whether it still sounds.
bool AudioSource::is_playing() const { return voice_ >= 0 && audio_of(game()).voice(voice_) != nullptr; }

float AudioSource::time() const {
  const Voice* v = voice_ >= 0 ? audio_of(game()).voice(voice_) : nullptr;
  return v ? static_cast<float>(v->cursor) : 0.0f;
}

void AudioListener::on_enabled() { audio_of(game()).add(this); }
void AudioListener::on_disabled() { audio_of(game()).remove(this); }

// ----- The sound model

AudioSystem::AudioSystem(Game& game) : game_(game) {}
AudioSystem::~AudioSystem() = default;

AudioSystem& audio_of(Game& game) { return game.system_service<AudioSystem>(); }

// Enabling order matters, since listener() returns the front; removing that one promotes the next.
void AudioSystem::add(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void AudioSystem::remove(AudioListener* l) { std::erase(listeners_, l); }

int AudioSystem::start(const AudioSource* src, const AudioClipRef& clip, float pitch, float volume, bool loop,
                       bool one_shot, Vec3 position) {
  if (!clip) return -1;
  Voice v;
  v.id = next_id_++;
  v.clip = clip.asset;
  v.source = const_cast<AudioSource*>(src);
  v.pitch = pitch, v.volume = volume, v.loop = loop, v.one_shot = one_shot;
  // Decided once per voice: raising spatial_blend from 0 later has no effect until the next start.
  v.positioned = !src || src->spatial_blend > 0;
  v.position = position;
  voices_.push_back(v);
  if (on_play)
    on_play({clip.name, src ? src->object().path() : std::string(), game_.time().time,
             game_.time().frame_count + 1, pitch, volume, one_shot || !src, position});
  return v.id;
}

void AudioSystem::play_at_point(const AudioClipRef& clip, Vec3 position, float volume) {
  start(nullptr, clip, 1, volume, false, true, position);
}

// Erases the mixer's copy at once as well, because publish() never removes entries from the mix
// list.
void AudioSystem::stop_voice(int id) {
  if (id < 0) return;
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
  std::lock_guard lock(mix_mutex_);
  std::erase_if(mix_voices_, [id](const MixVoice& m) { return m.id == id; });
}

const Voice* AudioSystem::voice(int id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void AudioSystem::stop_source(const AudioSource* src) {
  // Ids are collected first because stop_voice erases from voices_, which would invalidate this
  // loop.
  std::vector<int> gone;
  for (auto& v : voices_)
    if (v.source.get() == src) gone.push_back(v.id);
  for (int id : gone) stop_voice(id);
}

// Volume 0.8, blend 0.5 and distance 8 give att = 2 / 8 = 0.25, a factor of 0.625 and a gain of
// 0.5. Without a listener the distance is ignored. Master volume is applied later, in mix().
float AudioSystem::gain_of(const Voice& v) const {
  const AudioSource* s = v.source.get();
  if (s && s->mute) return 0;
  float g = v.volume;
  float blend = s ? s->spatial_blend : 1.0f;
  if (v.positioned && blend > 0) {
    if (const AudioListener* l = listener()) {
      float d = distance(l->transform().position(), v.position);
      float att = d <= kFullVolumeDistance ? 1.0f : kFullVolumeDistance / d;
      g *= lerp(1.0f, att, std::clamp(blend, 0.0f, 1.0f));
    }
  }
  return g;
}

void AudioSystem::present() {
  if (!paused) {
    float dt = game_.time().unscaled_delta_time;
    for (auto& v : voices_) {
      if (AudioSource* s = v.source.get()) {
        // A source's pitch and volume follow it while it plays (the rifle sets its pitch every frame).
        v.pitch = s->pitch;
        if (!v.one_shot) v.volume = s->volume;
        v.position = s->transform().position();
      }
      v.cursor += static_cast<double>(dt) * std::max(0.0f, v.pitch);
    }
    // A looping voice wraps and keeps its overshoot: length 2 and cursor 2.3 give 0.3. A loop of
    // zero length is dropped, since fmod by zero has no usable result.
    std::erase_if(voices_, [](Voice& v) {
      double len = v.clip->length();
      if (v.cursor < len) return false;
      if (v.loop && len > 0) return v.cursor = std::fmod(v.cursor, len), false;
      return true;
    });
  }
  // Runs while paused too, as this is how the mixer learns of the pause.
  publish();
}

void AudioSystem::publish() {
  std::lock_guard lock(mix_mutex_);
  mix_master_ = master_volume;
  mix_paused_ = paused;
  for (Voice& v : voices_) {
    float gain = gain_of(v);
    if (!v.published) {
      // A synthesised clip is made here, on the frame's thread, rather than in the audio callback.
      if (mixing) v.clip->pcm();
      // New voices start where the model has them (a frame late at most), then run on their own clock.
      mix_voices_.push_back({v.id, v.clip, v.cursor * v.clip->sample_rate, v.pitch, gain, v.loop});
      // Stays set for good, so a voice whose mix copy has already finished isn't added again.
      v.published = true;
    } else if (auto it = std::find_if(mix_voices_.begin(), mix_voices_.end(),
                                      [&](const MixVoice& m) { return m.id == v.id; });
               it != mix_voices_.end()) {
      it->pitch = v.pitch, it->gain = gain, it->loop = v.loop;
    }
  }
}

void AudioSystem::mix(float* out, int frames, int rate) {
  // Clearing first means that the early return below leaves silence, not old buffer contents.
  std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mix_mutex_);
  if (mix_paused_ || rate <= 0) return;
  for (auto& m : mix_voices_) {
    const AudioClip& c = *m.clip;
    const std::vector<float>& pcm = c.pcm();
    size_t n = pcm.size() / static_cast<size_t>(c.channels);
    if (n == 0) {
      // A negative cursor marks a finished entry; the erase after the loop removes it.
      m.cursor = -1;
      continue;
    }
    // Source samples per output frame: a 22050 Hz clip at 44100 Hz and pitch 1 advances 0.5. The
    // cursor is therefore fractional, and samples are interpolated linearly.
    double step = static_cast<double>(c.sample_rate) / rate * std::max(0.0f, m.pitch);
    float g = m.gain * mix_master_;
    for (int f = 0; f < frames; ++f) {
      if (m.cursor >= static_cast<double>(n)) {
        if (!m.loop) {
          m.cursor = -1;
          break;
        }
        m.cursor = std::fmod(m.cursor, static_cast<double>(n));
      }
      auto i = static_cast<size_t>(m.cursor);
      auto frac = static_cast<float>(m.cursor - static_cast<double>(i));
      // The last sample is its own neighbour, which keeps the read inside the buffer.
      size_t j = std::min(i + 1, n - 1);
      for (int ch = 0; ch < 2; ++ch) {
        // Stereo maps channel to channel; other layouts send their first channel to both sides.
        size_t cc = c.channels == 2 ? static_cast<size_t>(ch) : 0;
        float a = pcm[i * static_cast<size_t>(c.channels) + cc],
              b = pcm[j * static_cast<size_t>(c.channels) + cc];
        out[f * 2 + ch] += (a + (b - a) * frac) * g;
      }
      m.cursor += step;
    }
  }
  std::erase_if(mix_voices_, [](const MixVoice& m) { return m.cursor < 0; });
  // Clamped after summing, as several voices together can exceed full scale.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

SG_COMPONENT(AudioSource);
SG_COMPONENT(AudioListener);

}  // namespace sg
