/*
 * Drives the advert components and the AdsService in a headless game whose local advert player
 * stands in for a network. The usual path is to create an offer, step one frame, start a video,
 * run past its end, then read what it paid from the store, the level time and the shot count.
 * Videos last 1 s and a frame is 1/60 s, so frame counts decide whether a check falls under a
 * video or after it: 70 frames are about 1.17 s. Other tests cover game time and taps under a
 * video, overlapping shows, destroyed offers and the banner.
 */
#include "services/video_ads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "flow/level_timers.hpp"
#include "platform/kits/ads/ads_service.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// A game with the local advert player set to short videos, initialized by one component.
struct AdsGame {
  // The settings go in before initialize, and the pointer is used straight after the cast, so the
  // fixture relies on a new game having LocalAdvertPlayer as its backend.
  AdsGame() {
    AdsService& ads = ads_service_of(g);
    player = dynamic_cast<LocalAdvertPlayer*>(&ads.backend());
    player->settings().video_seconds = 1;
    player->settings().skip_after = 0.5f;
    ads.initialize("test-game");
  }
  AdsService& ads() { return ads_service_of(g); }
  // Compares whole lines, not parts of them: "Watch" does not match a longer line that contains
  // it. Keep this in mind when a test expects a line to be absent.
  bool logged(const std::string& line) {
    const auto& lines = g.log().lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) g.step(kFrame);
  }
  Game g;
  LocalAdvertPlayer* player = nullptr;
};

// How the test brings a video to its end: left alone for its full second, Escape pressed in the
// frame after it starts, or the network setting turned off while it is playing.
enum class Ending { Watched, SkippedByKey, NetworkLost };

TEST(VideoAds, EachRewardIsPaidOnlyForAWatchedVideo) {
  // One component class with one ending, and the state expected afterwards. Cash starts at 50 and
  // the countdown at 2, so 150 means 100 was added and 17 means 15 seconds were added.
  struct Case {
    const char* cls;
    Ending ending;
    const char* line;
    int32_t cash, rounds;
    float seconds;     // left on the countdown, from 2
    bool offer_shown;  // the offer's panel after the advert
  };
  const Case cases[] = {
      {"Ads_Request", Ending::Watched, "Watch", 150, 0, 2, true},
      {"Ads_Request", Ending::SkippedByKey, "Skipped", 50, 0, 2, true},
      {"Ads_Request", Ending::NetworkLost, "no internet", 50, 0, 2, true},
      {"Ads_Request_disbotton", Ending::Watched, "Watch", 50, 0, 17, false},
      {"Ads_Request_disbotton", Ending::SkippedByKey, "Skipped", 50, 0, 2, true},
      {"Ads_Request_disbotton", Ending::NetworkLost, "no internet", 50, 0, 2, true},
      {"Ads_Request_L3", Ending::Watched, "Watch", 50, 5, 2, false},
      {"Ads_Request_L3", Ending::SkippedByKey, "Skipped", 50, 0, 2, true},
      {"Ads_Request_L3", Ending::NetworkLost, "no internet", 50, 0, 2, true},
      {"ShowAdScript", Ending::Watched, "Ad successfully finished (Make a reward)", 50, 0, 2, true},
      {"ShowAdScript", Ending::SkippedByKey, "Ad skipped", 50, 0, 2, true},
      {"ShowAdScript", Ending::NetworkLost, "Ad failed", 50, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.line);
    AdsGame a;
    Game& g = a.g;
    // Starting above zero tells adding from overwriting: a reward that stored 100 instead of
    // adding it would fail against the expected 150.
    write_key(g.store(), keys::SavedCash, 50);
    level_addtime(g) = 2;
    SceneObject& o = g.create_object("Offer");
    Component& ad = o.add(*Registry::find(c.cls));
    SceneObject& panel = g.create_object("Panel");
    SceneObject& button = g.create_object("Button");
    SceneObject& next = g.create_object("Next");
    next.set_active(false);
    // The cast gives null for the other classes, so Ads_Request and ShowAdScript have no panels
    // wired. That is why their rows keep the offer shown after a watched video as well.
    if (auto* t = dynamic_cast<Advert<"Ads_Request_disbotton">*>(&ad))
      t->buyui = panel, t->buybutton = button, t->buywepcomp = next;
    if (auto* r = dynamic_cast<Advert<"Ads_Request_L3">*>(&ad))
      r->buyui = panel, r->buybutton = button, r->buywepcomp = next;
    std::vector<std::string> told;
    // Subscribed before the video starts, so a result reported at once would be counted too.
    g.shared<AdvertEvents>().ended.add(
        [&](std::string_view, const Component*, ShowResult r, const std::string& reward) {
          told.push_back(std::string(result_name(r)) + ":" + reward);
        });
    g.step(kFrame);
    // The advert is started through its named action rather than a direct call, and ShowAdScript
    // has a different action name from the other three.
    const char* action = ad.class_info().name == "ShowAdScript" ? "PlayAd" : "showAdd";
    ad.class_info().action(Name(action))->invoke(ad, {});
    ASSERT_TRUE(a.ads().playing());
    if (c.ending == Ending::SkippedByKey) {
      g.input_source = [](Game& game) { game.input().press_key("Escape"); };
      g.step(kFrame);
      // Clearing the source ends the injected presses, so the remaining frames run without new
      // input.
      g.input_source = {};
    }
    // The video has already started, as the assertion above shows, so this tests a connection lost
    // midway and not a refused start.
    if (c.ending == Ending::NetworkLost) a.player->settings().network = false;
    a.frames(70);
    EXPECT_FALSE(a.ads().playing());
    EXPECT_TRUE(a.logged(c.line));
    EXPECT_EQ(read_key(g.store(), keys::SavedCash), c.cash);
    EXPECT_EQ(count_of(g, Count::shots), c.rounds);
    EXPECT_FLOAT_EQ(level_addtime(g), c.seconds)
        << "no countdown runs here, so the time only moves by rewards";
    EXPECT_EQ(panel.active_self(), c.offer_shown);
    // "Next" starts inactive and must be the opposite of the panel: a paid offer swaps the two,
    // while an unpaid one leaves both as they were.
    EXPECT_EQ(next.active_self(), !c.offer_shown);
    EXPECT_EQ(told.size(), 1u) << "the handler is called once";
  }
}

TEST(VideoAds, NothingReadyMeansNothingShownAndNothingReported) {
  AdsGame a;
  // With just the banner filled, the offer has no video to play. The 90 frames below are 1.5 s,
  // longer than a video, so a late result would still show up in the log or the cash.
  a.player->settings().fill = {"banner"};
  Advert<"Ads_Request">& ad = a.g.create_object("Offer").add<Advert<"Ads_Request">>();
  a.g.step(kFrame);
  ad.show_advert();
  a.frames(90);
  EXPECT_FALSE(a.logged("no internet"));
  EXPECT_FALSE(a.logged("Watch"));
  EXPECT_EQ(read_key(a.g.store(), keys::SavedCash), 0);
}

TEST(AdsService, GameTimeStandsStillUnderAVideoAndItsScaleComesBackAsItWas) {
  AdsGame a;
  a.g.time().time_scale = 0.5f;
  a.g.step(kFrame);
  // Taken after a frame at half speed and compared exactly below, so even one frame of game time
  // passing under the video fails the test.
  const double before = a.g.time().time;
  a.ads().show(kVideoPlacement);
  // A writer under the advert (a pause menu, the action camera) does not start time again.
  a.g.input_source = [](Game& game) { game.time().time_scale = 1; };
  a.frames(30);
  a.g.input_source = {};
  EXPECT_EQ(a.g.time().time, before);
  // 30 + 40 frames outlast the 60 of the video. The scale must then be the 0.5 from before the
  // show, not the 1 that the input source kept writing during it.
  a.frames(40);
  EXPECT_FALSE(a.ads().playing());
  EXPECT_EQ(a.g.time().time_scale, 0.5f);
  a.frames(1);
  EXPECT_GT(a.g.time().time, before);
}

TEST(AdsService, ATapOnAPlayingVideoReachesNothingBeneathIt) {
  AdsGame a;
  Button& b = a.g.create_object("Beneath").add<Button>();
  // Taps go down in frames 1, 21, 41, 61 and 81 and come up two frames later. The first 10 frames
  // therefore hold one full tap, which proves that the button can be hit before the video covers
  // it.
  int frame = 0;
  a.g.input_source = [&](Game& game) {  // a tap in the middle of the screen every 20 frames
    ++frame;
    if (frame % 20 == 1) game.input().move_pointer({960, 540}), game.input().press_button(0);
    if (frame % 20 == 3) game.input().release_button(0);
  };
  a.frames(10);
  ASSERT_EQ(b.clicks(), 1);
  a.ads().show(kVideoPlacement);
  // Frames 11 to 60 hold the taps of 21 and 41, both under the video, so the count stays at 1.
  a.frames(50);
  EXPECT_EQ(b.clicks(), 1);
  // Frames 61 to 90: the video started after frame 10 and ends around frame 70, so the tap of 61
  // is still swallowed and the one of 81 makes the second click.
  a.frames(30);  // the video is over
  EXPECT_FALSE(a.ads().playing());
  EXPECT_EQ(b.clicks(), 2);
}

TEST(AdsService, ASecondShowWhileOnePlaysFailsAndRepeatingAnIdentifierIsHarmless) {
  AdsGame a;
  // The fixture has already initialized the service with this identifier, so the repeat must leave
  // a single "initialized" line in the log.
  a.ads().initialize("test-game");
  EXPECT_EQ(std::count_if(a.g.log().lines().begin(), a.g.log().lines().end(),
                          [](const std::string& l) { return l.starts_with("Ads: initialized"); }),
            1);
  // Separate lists show which callback got which result. Comparing whole vectors also catches a
  // callback that runs twice, or a refused show that disturbs the video already playing.
  std::vector<ShowResult> first, second;
  a.ads().show(kRewardedVideoPlacement, [&](ShowResult r) { first.push_back(r); });
  EXPECT_FALSE(a.ads().is_ready(kVideoPlacement));
  a.ads().show(kVideoPlacement, [&](ShowResult r) { second.push_back(r); });
  a.frames(70);
  EXPECT_EQ(first, std::vector<ShowResult>{ShowResult::Finished});
  EXPECT_EQ(second, std::vector<ShowResult>{ShowResult::Failed});
}

TEST(VideoAds, AResultAfterItsOfferWasGonePaysCashButNotTheLevelsRewards) {
  for (const char* cls : {"Ads_Request", "Ads_Request_disbotton", "Ads_Request_L3"}) {
    SCOPED_TRACE(cls);
    AdsGame a;
    level_addtime(a.g) = 2;
    SceneObject& o = a.g.create_object("Offer");
    Component& ad = o.add(*Registry::find(cls));
    a.g.step(kFrame);
    ad.class_info().action(Name("showAdd"))->invoke(ad, {});
    a.g.destroy(o);  // its scene was left under the advert
    a.frames(70);
    // The cash goes to the store, which outlives the offer, so a fresh store ends at 100. The
    // added seconds and rounds are not paid once the component is gone.
    const bool cash = std::string_view(cls) == "Ads_Request";
    EXPECT_EQ(read_key(a.g.store(), keys::SavedCash), cash ? 100 : 0);
    EXPECT_FLOAT_EQ(level_addtime(a.g), 2);
    EXPECT_EQ(count_of(a.g, Count::shots), 0);
  }
}

TEST(VideoAds, TheBannerShowsOnItsScreenAndAdsShowTimeShowsAfterItsDelay) {
  AdsGame a;
  a.g.create_object("Banner").add<Advert<"Ads_R">>();
  a.g.step(kFrame);
  EXPECT_TRUE(a.ads().banner_shown());
  EXPECT_FALSE(a.ads().playing());
  a.g.create_object("Later").add<Advert<"Ads_show_Time">>();
  // 80 frames, then 12 more, place the delay between 1.33 s and 1.53 s. The second check has to
  // come while the 1 s video is still running.
  a.frames(80);  // 1.33 s: not yet
  EXPECT_FALSE(a.ads().playing());
  a.frames(12);
  EXPECT_TRUE(a.ads().playing());
  EXPECT_EQ(a.ads().playing_placement(), "");
}

}  // namespace
}  // namespace sg
