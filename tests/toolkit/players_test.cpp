/*
 * Checks components that play something by themselves or on request: random sounds, animator
 * states reached through shared slots, a random idle, and popups that place themselves. Randomness
 * comes from the seed given to the Game, so a run can be repeated exactly. Sounds are observed
 * through a hook on the audio system, the rest through the log, the animator and the transform.
 */
#include "toolkit/players.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "toolkit/popup_placement.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using testkit::kFrame;

// The seed is part of the options and so has to be chosen before the Game is built.
Game::Options seeded(uint64_t seed) {
  Game::Options o;
  o.seed = seed;
  return o;
}

int lines_with(Game& g, const std::string& text) {
  int n = 0;
  for (auto& l : g.log().lines()) n += l.find(text) != std::string::npos;
  return n;
}

TEST(RandomSounds, PlayOneOfTheirClipsAndSayOnceWhenTheyHaveNone) {
  Game g(seeded(3));
  install_presentation(g);
  std::vector<std::string> played;
  // Records the clip name of each sound as it is played, so the test can check both how many were
  // played and which.
  audio_of(g).on_play = [&](const PlayRecord& r) { played.push_back(r.clip); };
  SceneObject& o = g.create_object("Speaker");
  o.add<AudioSource>();
  Audio_1& a = o.add<Audio_1>();
  for (const char* c : {"builtin:shot", "builtin:bolt", "builtin:tick"})
    a.Audio_.push_back(assets_of(g).ref<AudioClip>(c));
  // Thirty plays from three clips. With the fixed seed all three turn up, and they do so on every
  // run.
  for (int i = 0; i < 30; ++i) a.playAudio_1();
  EXPECT_EQ(played.size(), 30u);
  EXPECT_EQ(std::set<std::string>(played.begin(), played.end()).size(), 3u);

  audio_Random& r = g.create_object("Impact").add<audio_Random>();
  // Plays through the source on the other object. It has one clip and plays it in its first frame,
  // which takes the count from 30 to 31.
  r.audioSource = o.get<AudioSource>();
  r.impactSounds = {a.Audio_[1]};
  g.step(kFrame);
  EXPECT_EQ(played.size(), 31u);
  a.Audio_.clear();
  a.playAudio_1();
  a.playAudio_1();
  EXPECT_EQ(played.size(), 31u);
  EXPECT_EQ(lines_with(g, "Audio_ is empty"), 1);
}

// Each player is tried twice: first with its slot empty, where it logs that the state is not
// played, then with an animator in the slot.
TEST(SlotPlayers, EachPlaysItsStateOnItsSlotAndAnEmptySlotIsSaid) {
  for_each_member<SlotPlayer, kSlotPlayers>([&]<class P>(const SlotPlayerRow& row) {
    SCOPED_TRACE(row.name);
    Game g;
    install_presentation(g);
    g.create_object("Player").add<P>();
    g.step(kFrame);
    EXPECT_EQ(lines_with(g, std::string("\"") + row.state + "\" is not played"), 1);
    SceneObject& hud = g.create_object("Hud");
    // The animator makes its states when it is created, so the object stays inactive until the
    // list of states is filled in.
    hud.set_active(false);
    Animator& anim = hud.add<Animator>();
    anim.states = {row.state};
    hud.set_active(true);
    g.shared<AnimatorSlots>()[row.slot] = Handle<Animator>(&anim);
    // A new player is needed, because the first one has already had its first frame.
    g.create_object("Player2").add<P>();
    g.step(kFrame);
    EXPECT_TRUE(anim.is_in_state(row.state));
  });
}

TEST(RandomAnimationPicker, PicksASpeedAndAnIdleFromTheSeed) {
  // Builds a whole game for one seed and checks that the picked values lie in range and reached
  // the animator. The returned pair is compared between runs.
  auto pick = [](uint64_t seed) {
    Game g(seeded(seed));
    install_presentation(g);
    SceneObject& o = g.create_object("Idler");
    Animator& a = o.add<Animator>();
    RandomAnimationPicker& p = o.add<RandomAnimationPicker>();
    g.step(kFrame);
    EXPECT_GE(p.speed, 0.5f);
    EXPECT_LE(p.speed, 1.5f);
    EXPECT_EQ(a.speed, p.speed);
    EXPECT_TRUE(p.AnimChoose == 1 || p.AnimChoose == 2);
    EXPECT_EQ(a.get_integer(kIdleParameter), p.AnimChoose);
    return std::pair(p.speed, p.AnimChoose);
  };
  EXPECT_EQ(pick(5), pick(5));
  std::set<int> idles;
  // Nineteen seeds are enough for both idles to be chosen at least once.
  for (uint64_t s = 1; s < 20; ++s) idles.insert(pick(s).second);
  EXPECT_EQ(idles.size(), 2u);
}

TEST(PopupPlacements, RiseScatterAndGoAsTheirRowsSay) {
  for_each_member<PopupPlacement, kPopupPlacements>([&]<class P>(const PopupRow& row) {
    SCOPED_TRACE(row.name);
    Game g;
    SceneObject& parent = g.create_object("Hud");
    SceneObject& o = g.create_object("Points", &parent);
    o.transform().set_local_position({1, 1, 1});
    Handle<SceneObject> h(&o);
    o.add<P>();
    g.step(kFrame);
    // Copied before the long loop, since a row that destroys its popup leaves `o` pointing at
    // nothing. From (1, 1, 1) the popup rises by 2 to y = 3, and z stays.
    Vec3 p = o.transform().local_position();
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 1);
    if (row.scatters) {
      EXPECT_LE(std::abs(p.x - 1), 0.5f);
    } else {
      EXPECT_FLOAT_EQ(p.x, 1);
    }
    // With the first step this makes 186 frames, by which time the popup must be gone if its row
    // destroys it and still be there if not.
    for (int i = 0; i < 185; ++i) g.step(kFrame);
    EXPECT_EQ(!h, row.destroys);
  });
}

}  // namespace
}  // namespace sg
