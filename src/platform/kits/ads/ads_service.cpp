/*
 * Runs a game's adverts and turns the way each one closes into a handler call. AdsService vets a
 * request and freezes game time and the UI; an AdsBackend then plays the video and calls back into
 * ended(), which lifts the freeze and queues the result in due_. input_received() drives this in a
 * fixed order: back key, backend clock, banner scene check, queued handlers. A backend must be set
 * before initialize(), which uses backend_ untested; ads_service_of() sets one while installing
 * the service.
 */
#include "platform/kits/ads/ads_service.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/data/scene_data.hpp"
#include "platform/input/key_names.hpp"
#include "platform/kits/ads/advert_overlay.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// A placement as the log shows it.
std::string shown(std::string_view placement) {
  return placement.empty() ? "the default placement" : "\"" + std::string(placement) + "\"";
}

/// A number of seconds from a setting, or `def` when it is absent or no sound number (said once).
float seconds_setting(Game& game, const char* key, float def) {
  std::string text = game.manifest().setting(key);
  if (text.empty()) return def;
  float v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "5s" is refused because parsing stops at the "s". The
  // finite test is needed because "nan" parses and passes both range comparisons.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > 3600) {
    game.log().log("Ads: setting \"" + std::string(key) + "\" is \"" + text +
                   "\", not a number of seconds from 0 to 3600; using " +
                   std::to_string(static_cast<int>(def)));
    return def;
  }
  return v;
}

}  // namespace

const char* result_name(ShowResult r) {
  switch (r) {
    case ShowResult::Failed:
      return "Failed";
    case ShowResult::Skipped:
      return "Skipped";
    case ShowResult::Finished:
      return "Finished";
  }
  return "Failed";
}

// ----- The service

AdsService::AdsService(Game& game) : game_(game) {}
AdsService::~AdsService() = default;

void AdsService::set_backend(std::unique_ptr<AdsBackend> backend) { backend_ = std::move(backend); }

void AdsService::note(std::string line) { game_.log().log(std::move(line)); }

void AdsService::initialize(std::string_view game_id) {
  if (game_id.empty()) {
    note("Ads: initialize without a game identifier; adverts stay off");
    return;
  }
  // A different identifier still goes through to the backend, so a backend can be initialized more
  // than once.
  if (!ids_.emplace(game_id).second) return;  // the same identifier again changes nothing
  backend_->initialize(game_id);
  note("Ads: initialized for game " + std::string(game_id));
}

bool AdsService::is_ready(std::string_view placement) const {
  return !ids_.empty() && !playing_ && backend_->is_ready(placement);
}

// Comparing scene names makes this false as soon as the scene changes, even before
// input_received() clears banner_.
bool AdsService::banner_shown() const { return banner_ && banner_scene_ == game_.scene_name(); }

void AdsService::show(std::string_view placement) { show(placement, {}); }

void AdsService::show(std::string_view placement, ShowResultHandler done) {
  // A refusal is queued rather than called here, so the caller's handler does not run inside its
  // own show().
  auto refuse = [&](const std::string& why) {
    note("Ads: " + shown(placement) + " not shown: " + why);
    if (done) due_.emplace_back(std::move(done), ShowResult::Failed);
  };
  if (ids_.empty()) return refuse("the service is not initialized");
  if (playing_) return refuse("another advert is playing");
  if (!backend_->is_ready(placement)) return refuse("no advert is ready");
  // A banner neither freezes time nor occupies the player, so its handler is queued as Finished at
  // once.
  if (placement == kBannerPlacement) {
    if (!banner_shown()) note("Ads: shows the banner");
    banner_ = true;
    banner_scene_ = game_.scene_name();
    backend_->show_banner(true);
    if (done) due_.emplace_back(std::move(done), ShowResult::Finished);
    return;
  }
  // The handler and playing state are set before the backend starts: if it called back immediately
  // while playing_ was still false, ended() would drop the result.
  handler_ = std::move(done);
  started(placement);
  backend_->show_video(placement, [this](ShowResult r) { ended(r); });
}

void AdsService::started(std::string_view placement) {
  playing_ = true;
  placement_ = placement;
  // Game time stands still under the advert; whatever scale it had comes back with it.
  saved_scale_ = game_.time().time_scale;
  game_.time().time_scale = 0;
  ui_of(game_).set_covered(true);  // a tap on the advert reaches nothing beneath it
  note("Ads: shows " + shown(placement));
}

void AdsService::ended(ShowResult r) {
  // A repeated callback stops here, so the scale is restored and the handler queued once per
  // video.
  if (!playing_) return;
  playing_ = false;
  game_.time().time_scale = saved_scale_;
  ui_of(game_).set_covered(false);
  note("Ads: " + shown(placement_) + " " + result_name(r));
  if (handler_) due_.emplace_back(std::exchange(handler_, {}), r);
}

void AdsService::present() {
  if (playing_) game_.time().time_scale = 0;
}

void AdsService::input_received() {
  if (playing_) {
    // The back key closes the advert and is used up by it, as a phone's own screen takes it.
    static const Name back(kBackKey);
    if (game_.input().key_down(back)) {
      game_.input().take_key_down(back);
      if (auto* local = dynamic_cast<LocalAdvertPlayer*>(backend_.get())) local->skip();
    }
  }
  // Tested afresh because skip() may just have ended the video; zeroing the scale then would undo
  // the restore, with nothing left to put it back.
  if (playing_) {
    game_.time().time_scale = 0;  // held still whoever wrote it meanwhile
    // Real time is needed, as scaled time stands at 0 during the video. This call may end the
    // video and restore the scale, so it follows the line that zeroes it.
    backend_->advance(game_.time().unscaled_delta_time);
  }
  if (banner_ && banner_scene_ != game_.scene_name()) {
    banner_ = false;  // a banner belongs to the screen that showed it
    backend_->show_banner(false);
  }
  // A video ended earlier in this same call is already in the queue, so its handler hears now.
  if (due_.empty()) return;
  // Emptying due_ first also keeps the loop valid, since a handler calling show() may append to
  // due_.
  auto due = std::exchange(due_, {});  // a handler that shows again hears next frame
  for (auto& [handler, result] : due) handler(result);
}

// ----- The local advert player

LocalAdvertPlayer::LocalAdvertPlayer(Game& game, Settings s) : game_(game), settings_(std::move(s)) {}

// The overlay holds a bare pointer to this player and tests it for null before drawing, so it is
// cleared here in case the overlay outlives the player.
LocalAdvertPlayer::~LocalAdvertPlayer() {
  if (SceneObject* o = overlay_.get())
    if (auto* ov = o->get<AdvertOverlay>()) ov->player = nullptr;
}

void LocalAdvertPlayer::initialize(std::string_view) {
  if (overlay_) return;
  SceneObject& o = game_.create_object("AdvertOverlay");
  game_.keep_across_loads(o);
  auto& ov = o.add<AdvertOverlay>();
  ov.player = this;
  ov.service = game_.service<AdsService>();
  overlay_ = o;
}

bool LocalAdvertPlayer::is_ready(std::string_view placement) const {
  return settings_.network && !done_ && settings_.fill.contains(std::string(placement));
}

void LocalAdvertPlayer::show_video(std::string_view placement, std::function<void(ShowResult)> done) {
  done_ = std::move(done);
  placement_ = placement;
  elapsed_ = 0;
}

// Nothing to do: the overlay asks the service's banner_shown() each time it draws.
void LocalAdvertPlayer::show_banner(bool) {}

void LocalAdvertPlayer::advance(float real_seconds) {
  if (!done_) return;
  if (!settings_.network) return end(ShowResult::Failed);  // the network went while it played
  elapsed_ += real_seconds;
  // With 5 seconds configured, 4.99 elapsed plus a 0.02 frame gives 5.01 and finishes; a length of
  // 0 finishes on the first advance.
  if (elapsed_ >= settings_.video_seconds) end(ShowResult::Finished);
}

void LocalAdvertPlayer::skip() {
  if (done_) end(ShowResult::Skipped);
}

void LocalAdvertPlayer::end(ShowResult r) {
  // done_ is emptied before the call, so the player already counts as idle when the callback runs.
  auto done = std::exchange(done_, {});
  done(r);
}

AdsService& ads_service_of(Game& game) {
  if (auto* s = game.service<AdsService>()) return *s;
  auto& s = game.set_service(std::make_shared<AdsService>(game));
  game.add_system(&s);
  LocalAdvertPlayer::Settings settings;
  settings.network = game.manifest().setting("ads_network") != "offline";
  if (std::string fill = game.manifest().setting("ads_fill"); !fill.empty()) {
    settings.fill.clear();
    // A given list replaces the default fill. For "default,video" (13 characters) the first piece
    // ends at 7 and becomes "", the second runs from 8 to 13, and at = 14 ends the loop. "none"
    // adds nothing, so alone it leaves the set empty.
    for (size_t at = 0; at <= fill.size();) {
      size_t comma = std::min(fill.find(',', at), fill.size());
      std::string name = fill.substr(at, comma - at);
      if (name == "default") name.clear();
      if (name != "none") settings.fill.insert(name);
      at = comma + 1;
    }
  }
  settings.video_seconds = seconds_setting(game, "ads_video_seconds", settings.video_seconds);
  settings.skip_after = seconds_setting(game, "ads_skip_after", settings.skip_after);
  s.set_backend(std::make_unique<LocalAdvertPlayer>(game, std::move(settings)));
  return s;
}

}  // namespace sg
