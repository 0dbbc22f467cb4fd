// The video advert service: initialize with the game's identifier, ask whether a placement is
// ready, show an advert, and hear how it ended (Failed, Skipped or Finished) through a handler
// called once, on the game's thread, at the start of a frame (before the components' moments) once
// the advert has closed.
//
// Placements are "rewardedVideo", "video", "banner" and the default ("": the service's own choice,
// a video). A banner is a strip along the bottom of the screen that stays while its scene runs; a
// video covers the screen, and while it plays game time stands still (the time scale is put back
// exactly as it was when it closes). One video plays at a time: a show asked for while one plays is
// refused (its handler hears Failed). Every show, result and refusal writes an "Ads: ..." line.
//
// What plays the adverts is an `AdsBackend`, the seam a phone build replaces with its own advert
// network's. The one here is the local advert player (`LocalAdvertPlayer`): it says plainly that it
// is a stand-in, runs a configured number of seconds of real time with a countdown, lets the player
// skip after a configured delay (Skip, or Escape, the phone's back key: Skipped) and reports
// Finished at the end. Whether a placement has an advert (fill) and whether the network is there
// are its settings, so every result can be reached: with no network or no fill nothing is ready,
// and a video whose network goes while it plays ends Failed.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

/// How a shown advert ended (the values the game's handlers compare with).
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };
/// The text of a result ("Failed", "Skipped", "Finished").
const char* result_name(ShowResult r);

using ShowResultHandler = std::function<void(ShowResult)>;

/// The placement names the game uses.
inline constexpr std::string_view kRewardedVideoPlacement = "rewardedVideo";
inline constexpr std::string_view kVideoPlacement = "video";
inline constexpr std::string_view kBannerPlacement = "banner";
inline constexpr std::string_view kDefaultPlacement = "";

/// What plays the adverts. Called on the game's thread only.
class AdsBackend {
 public:
  virtual ~AdsBackend() = default;
  /// Starts the backend for a game (called once per identifier).
  virtual void initialize(std::string_view game_id) = 0;
  /// Whether an advert of `placement` could be shown at once.
  virtual bool is_ready(std::string_view placement) const = 0;
  /// Starts a video of `placement`; `done` is called once when it ends (the service hands the
  /// result to the game on the next frame).
  virtual void show_video(std::string_view placement, std::function<void(ShowResult)> done) = 0;
  /// Shows or hides the banner.
  virtual void show_banner(bool shown) = 0;
  /// Advances by `real_seconds` of real time; called once a frame while a video plays.
  virtual void advance(float real_seconds) = 0;
};

class AdsService : public System {
 public:
  explicit AdsService(Game& game);
  ~AdsService() override;

  /// Starts the service for `game_id` (not in test mode); repeating an identifier is harmless.
  void initialize(std::string_view game_id);
  /// Whether an advert of `placement` ("" for the default) can be shown now: the service is
  /// initialized, the backend has one, and no video is playing.
  bool is_ready(std::string_view placement = kDefaultPlacement) const;
  /// Shows an advert and reports nothing back.
  void show(std::string_view placement = kDefaultPlacement);
  /// Shows an advert; `done` is called once with how it ended.
  void show(std::string_view placement, ShowResultHandler done);

  /// Whether a video is on the screen (game time stands still).
  bool playing() const { return playing_; }
  /// The placement of the video playing ("" for the default).
  const std::string& playing_placement() const { return placement_; }
  /// Whether the banner is shown in the running scene.
  bool banner_shown() const;
  const std::set<std::string>& initialized() const { return ids_; }

  /// Replaces what plays the adverts (the local player by default).
  void set_backend(std::unique_ptr<AdsBackend> backend);
  AdsBackend& backend() { return *backend_; }

  void input_received() override;
  /// Holds game time still for the next frame's clocks, whoever wrote the scale during this one.
  void present() override;

 private:
  void started(std::string_view placement);
  void ended(ShowResult r);
  void note(std::string line);

  Game& game_;
  std::unique_ptr<AdsBackend> backend_;
  std::set<std::string> ids_;
  bool playing_ = false;
  std::string placement_;
  float saved_scale_ = 1;
  ShowResultHandler handler_;
  std::vector<std::pair<ShowResultHandler, ShowResult>> due_;  // results for the next frame
  std::string banner_scene_;
  bool banner_ = false;
};

/// The local advert player: the stand-in for an advert network, drawn by the game.
class LocalAdvertPlayer : public AdsBackend {
 public:
  struct Settings {
    bool network = true;  ///< false: nothing is ready, and a playing video fails
    std::set<std::string> fill{"rewardedVideo", "video", "banner", ""};  ///< placements with an advert
    float video_seconds = 5;                                             ///< real seconds a video lasts
    float skip_after = 3;                                                ///< real seconds before Skip appears
  };
  LocalAdvertPlayer(Game& game, Settings s);
  ~LocalAdvertPlayer() override;

  Settings& settings() { return settings_; }
  void initialize(std::string_view game_id) override;
  bool is_ready(std::string_view placement) const override;
  void show_video(std::string_view placement, std::function<void(ShowResult)> done) override;
  void show_banner(bool shown) override;
  void advance(float real_seconds) override;

  /// What the player shows, for the overlay and tests.
  bool video_on() const { return static_cast<bool>(done_); }
  float seconds_left() const { return settings_.video_seconds - elapsed_; }
  bool can_skip() const { return elapsed_ >= settings_.skip_after; }
  const std::string& placement() const { return placement_; }
  /// Ends the video as skipped (the Skip button, the back key); nothing before Skip may show.
  void skip();

 private:
  void end(ShowResult r);
  Game& game_;
  Settings settings_;
  std::function<void(ShowResult)> done_;
  std::string placement_;
  float elapsed_ = 0;
  Handle<SceneObject> overlay_;
};

/// The game's advert service, installed on first use with the local player, configured by the
/// manifest's settings "ads_network" ("offline"), "ads_fill" (placements with an advert, comma
/// separated, "default" for the default one; "none"), "ads_video_seconds" and "ads_skip_after".
AdsService& ads_service_of(Game& game);

}  // namespace sg
