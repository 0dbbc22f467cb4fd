// The advert components: a banner on screens that show one, plain videos, and rewarded videos that
// pay 100 cash (through the cash rule), 15 seconds on the level countdown or 5 rounds (through the
// shots tally) when watched to the end. Each is one row of a table over the ads kit.
//
// A result that arrives after its component is gone (its scene was left under the advert) rewards
// no object: cash is the player's whatever screen is up, so it is still paid; seconds and rounds
// belong to the level that was left and are dropped, with a line saying so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/classes/family.hpp"
#include "platform/kits/ads/ads_service.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Who hears how the rewarded adverts ended (the headless report, tests): the class, the component
/// (null when it was gone), the result and the reward given ("" for none).
struct AdvertEvents {
  Listeners<std::string_view, const Component*, ShowResult, const std::string&> ended;
};

/// Which identifier a component initializes the service with, and when.
enum class AdsInit { None, MainWhenCreated, SecondAtFirstFrame };
/// What a finished video pays.
enum class AdReward { None, Cash, Seconds, Rounds };

/// The three lines a handler logs, for Failed, Skipped and Finished.
struct AdLines {
  const char* failed;
  const char* skipped;
  const char* finished;
};
inline constexpr AdLines kRequestLines{"no internet", "Skipped", "Watch"};
inline constexpr AdLines kScriptLines{"Ad failed", "Ad skipped", "Ad successfully finished (Make a reward)"};

/// One row per class, read across: "initialize INIT; on its first frame show the banner / after
/// DELAY show SHOW; on ACTION, when ASK is ready, show SHOW (with a handler logging LINES and paying
/// REWARD AMOUNT, then switching its offer off)".
struct AdvertRow {
  const char* name;
  AdsInit init;
  bool banner_at_first_frame;    ///< show "banner" when ready, then once more without asking
  float show_after;              ///< > 0: that many game seconds after its first frame, show SHOW unasked
  const char* action;            ///< the action that shows, or null
  std::string_view ask;          ///< the placement asked before the action shows
  std::string_view show;         ///< the placement shown
  std::optional<AdLines> lines;  ///< none: shown without a handler
  AdReward reward;
  int32_t amount;
  int offer;  ///< offer objects switched at a reward: 0, 3 (buybutton, buyui, buywepcomp) or 4 (and buyu2)
};

// clang-format off
inline constexpr AdvertRow kAdverts[] = {
  {.name = "Ads_R",                 .init = AdsInit::MainWhenCreated,    .banner_at_first_frame = true,  .show_after = 0,    .action = "showAdd2", .ask = "video",         .show = "video",         .lines = std::nullopt,   .reward = AdReward::None,    .amount = 0,   .offer = 0},
  {.name = "Ads_R_Static",          .init = AdsInit::None,               .banner_at_first_frame = false, .show_after = 0,    .action = "showAd",   .ask = "",              .show = "",              .lines = std::nullopt,   .reward = AdReward::None,    .amount = 0,   .offer = 0},
  {.name = "Ads_Request",           .init = AdsInit::MainWhenCreated,    .banner_at_first_frame = false, .show_after = 0,    .action = "showAdd",  .ask = "rewardedVideo", .show = "rewardedVideo", .lines = kRequestLines,  .reward = AdReward::Cash,    .amount = 100, .offer = 0},
  {.name = "Ads_Request_disbotton", .init = AdsInit::MainWhenCreated,    .banner_at_first_frame = false, .show_after = 0,    .action = "showAdd",  .ask = "rewardedVideo", .show = "rewardedVideo", .lines = kRequestLines,  .reward = AdReward::Seconds, .amount = 15,  .offer = 3},
  {.name = "Ads_Request_L3",        .init = AdsInit::MainWhenCreated,    .banner_at_first_frame = false, .show_after = 0,    .action = "showAdd",  .ask = "video",         .show = "video",         .lines = kRequestLines,  .reward = AdReward::Rounds,  .amount = 5,   .offer = 4},
  {.name = "Ads_show_Time",         .init = AdsInit::SecondAtFirstFrame, .banner_at_first_frame = false, .show_after = 1.5, .action = nullptr,    .ask = "",              .show = "",              .lines = std::nullopt,   .reward = AdReward::None,    .amount = 0,   .offer = 0},
  {.name = "ShowAdScript",          .init = AdsInit::None,               .banner_at_first_frame = false, .show_after = 0,    .action = "PlayAd",   .ask = "",              .show = "rewardedVideo", .lines = kScriptLines,   .reward = AdReward::None,    .amount = 0,   .offer = 0},
};
// clang-format on

/// The game identifiers of the advert service: the manifest's settings "ads_game_id" (the main one)
/// and "ads_game_id_2" (the one `Ads_show_Time` uses).
std::string ads_game_id(Game& game, bool second);

template <ClassName N>
class Advert : public Component {
  static constexpr const AdvertRow& R = row_named(kAdverts, N.view());

 public:
  SG_FIELDS_BEGIN(Advert);
  SG_FIELD_IF(R.offer >= 3, Handle<SceneObject>, buybutton);  ///< the offer's button
  SG_FIELD_IF(R.offer >= 3, Handle<SceneObject>, buyui);      ///< the offer's panel
  SG_FIELD_IF(R.offer >= 4, Handle<SceneObject>, buyu2);
  SG_FIELD_IF(R.offer >= 3, Handle<SceneObject>, buywepcomp);  ///< what the player gets next
  SG_FIELDS_END();

  static void describe(ClassBuilder<Advert>& c);
  void on_created() requires(R.init == AdsInit::MainWhenCreated) { initialize(false); }
  void on_first_frame() requires(R.banner_at_first_frame || R.show_after > 0) { first_frame(); }
  /// Shows the row's placement when the placement it asks for is ready (the row's action).
  void show_advert();

 private:
  void initialize(bool second);
  void first_frame();
  Routine show_later();
  /// How the advert ended, for the component `self` (null when it is gone).
  static void handle(Game& game, Advert* self, ShowResult r);
};

}  // namespace sg
