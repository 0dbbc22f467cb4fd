/*
 * Follows sound from its samples to the mixed output: built-in and WAV clips are examined as data,
 * then played through an AudioSource while the on_play callback records what starts. Game steps
 * move playback on, so the tests on duration count frames. The mixer is called directly with a
 * buffer, and its output is judged by energy or silence.
 */
#include "platform/presentation/audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "support/configure.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

TEST(Audio, BuiltInSoundsExist) {
  for (const std::string& n : builtin_asset_names("audio")) {
    auto c = make_builtin_audio(n);
    ASSERT_TRUE(c) << n;
    EXPECT_GT(c->length(), 0.01f) << n;
    EXPECT_TRUE(c->samples.empty()) << n << ": made before anything mixed it";
    // Asked for after the check that samples is empty, since that check is about the clip before
    // its first use.
    const std::vector<float>& pcm = c->pcm();
    EXPECT_NEAR(static_cast<float>(pcm.size()) / static_cast<float>(c->sample_rate), c->length(), 1e-6f) << n;
    float peak = 0;
    for (float s : pcm) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, n.starts_with("ambience") ? 0.1f : 0.5f) << n;
    EXPECT_LE(peak, 1.0f) << n;
  }
}

TEST(Audio, RecordsWhatPlaysAndFollowsPitch) {
  Game g;
  SceneObject& gun = g.create_object("Gun");
  AudioSource& src = gun.add<AudioSource>();
  testing::configure(src, {{"clip", testing::asset("builtin:bolt")}, {"volume", Value::of(0.5f)}});
  AudioClipRef shot = assets_of(g).ref<AudioClip>("builtin:shot");
  float bolt_len = src.clip->length();

  std::vector<PlayRecord> rec;
  audio_of(g).on_play = [&rec](const PlayRecord& r) { rec.push_back(r); };
  // Moves game time to one frame, which is the time expected in the first record. No sound starts
  // by itself here, so the three calls below give exactly three records.
  g.step(kFrame);
  src.pitch = 0.5f;
  src.play();
  src.play_one_shot(shot, 0.5f);
  audio_of(g).play_at_point(assets_of(g).ref<AudioClip>("builtin:explosion"), {1, 2, 3}, 0.8f);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].clip, "builtin:bolt");
  EXPECT_EQ(rec[0].source, "Gun");
  EXPECT_FLOAT_EQ(rec[0].pitch, 0.5f);
  EXPECT_FLOAT_EQ(rec[0].volume, 0.5f);
  EXPECT_FALSE(rec[0].one_shot);
  EXPECT_EQ(rec[1].clip, "builtin:shot");
  // The source's volume times the one-shot's own scale: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(rec[1].volume, 0.25f);
  EXPECT_TRUE(rec[1].one_shot);
  EXPECT_EQ(rec[2].source, "");
  EXPECT_EQ(rec[2].position, (Vec3{1, 2, 3}));
  EXPECT_NEAR(rec[0].time, kFrame, 1e-6);

  // At half pitch the clip lasts twice as long.
  int frames = static_cast<int>(std::ceil(bolt_len / kFrame));
  // If the clip took 30 frames at normal pitch, it would last 60 at half pitch: it must still play
  // after 30 and be over after 62. The 2 extra frames absorb rounding.
  for (int i = 0; i < frames; ++i) g.step(kFrame);
  EXPECT_TRUE(src.is_playing());
  for (int i = 0; i < frames + 2; ++i) g.step(kFrame);
  EXPECT_FALSE(src.is_playing());

  // Disabling the source silences everything it plays, one-shots included.
  src.play();
  src.play_one_shot(shot);
  src.set_enabled(false);
  // Compares owners instead of expecting an empty list, because voices of other origin, such as
  // the point sound, may remain.
  for (const Voice& v : audio_of(g).voices()) EXPECT_NE(v.source.get(), &src);
  EXPECT_FALSE(src.is_playing());
}

TEST(Audio, MixerSoundsAndPauses) {
  Game g;
  AudioSource& src = g.create_object("s").add<AudioSource>();
  src.clip = assets_of(g).ref<AudioClip>("builtin:shot");
  src.play();
  g.step(kFrame);
  std::vector<float> out(2 * 512);
  audio_of(g).mix(out.data(), 512, 44100);
  float energy = 0;
  for (float s : out) energy += s * s;
  EXPECT_GT(energy, 0.1f);
  audio_of(g).paused = true;
  g.step(kFrame);
  // The buffer still holds the shot mixed above, so this passes only if a paused mixer writes
  // zeros over it.
  audio_of(g).mix(out.data(), 512, 44100);
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

void write_wav(const std::filesystem::path& p, int bits, int channels, const std::vector<int>& samples) {
  std::ofstream f(p, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(samples.size() * static_cast<size_t>(bits / 8));
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk and 8 of data header
  // make 36, plus the samples. Numbers are written as they lie in memory, which matches the format
  // on a little-endian machine.
  f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1),
      u16(static_cast<uint16_t>(channels));
  u32(8000), u32(static_cast<uint32_t>(8000 * channels * bits / 8)),
      u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits)), f.write("data", 4), u32(bytes);
  for (int s : samples) f.write(reinterpret_cast<const char*>(&s), bits / 8);
}

TEST(Audio, ReadsWaveFiles) {
  auto dir = std::filesystem::temp_directory_path() / ("sg_wav_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  write_wav(dir / "a.wav", 16, 2, {16384, -16384, 0, 32767});
  std::string err;
  auto clip = load_wav(dir / "a.wav", err);
  ASSERT_TRUE(clip) << err;
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(clip->sample_rate, 8000);
  ASSERT_EQ(clip->samples.size(), 4u);
  EXPECT_FLOAT_EQ(clip->samples[0], 0.5f);
  EXPECT_FLOAT_EQ(clip->samples[1], -0.5f);
  // Length counts frames, not samples: 4 values over 2 channels are 2 frames.
  EXPECT_NEAR(clip->length(), 2.0f / 8000, 1e-7);

  // Has RIFF and WAVE in their places but no format chunk, so the reader gets past the opening
  // marks before it must refuse.
  std::ofstream(dir / "bad.wav") << "RIFF....WAVEjunk";
  EXPECT_FALSE(load_wav(dir / "bad.wav", err));
  EXPECT_NE(err.find("unsupported"), std::string::npos) << err;
  EXPECT_FALSE(load_wav(dir / "none.wav", err));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
