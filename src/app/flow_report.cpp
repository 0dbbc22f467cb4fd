#include "app/flow_report.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "flow/level_state.hpp"
#include "flow/level_timers.hpp"
#include "platform/kits/ads/ads_service.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// A frame and the game time now.
std::string stamp(const Game& g, uint64_t frame) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ", static_cast<unsigned long long>(frame),
                g.time().time);
  return buf;
}
/// The frame just played.
std::string played(const Game& g) { return stamp(g, g.time().frame_count); }

std::string text_of(const PersistentStore::Value& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*f));
    return buf;
  }
  return "\"" + std::get<std::string>(v) + "\"";
}

}  // namespace

FlowReport::FlowReport(Game& game, std::ostream& out)
    : game_(game), out_(out), scene_(game.scene_name()), store_(game.store().entries()) {
  outcome_id_ = game_.shared<LevelOutcomeEvents>().ended.add(
      [this](const Component& by, bool won, const std::string& why) {
        // The frame of whatever ended the level is still being played.
        out_ << stamp(game_, game_.time().frame_count + 1) << "outcome: " << by.class_info().name << " on \""
             << by.object().path() << "\": level " << (won ? "won" : "lost");
        if (!why.empty()) out_ << " (" << why << ")";
        out_ << '\n';
      });
}

FlowReport::~FlowReport() { game_.shared<LevelOutcomeEvents>().ended.remove(outcome_id_); }

void FlowReport::frame_done() {
  if (game_.scene_name() != scene_) {
    out_ << played(game_) << "scene: " << scene_ << " -> " << game_.scene_name() << '\n';
    scene_ = game_.scene_name();
    ++scenes_;
  }
  // The pause menus and adverts stop game time; nothing else sets a scale of 0.
  const bool still = game_.time().time_scale == 0;
  if (still != still_) {
    const AdsService* ads = game_.service<AdsService>();
    out_ << played(game_)
         << (!still                  ? "time: runs again\n"
             : ads && ads->playing() ? "time: stands still (advert)\n"
                                     : "time: stands still (paused)\n");
  }
  still_ = still;
  const bool time_left = level_addtime(game_) >= 0;
  if (time_left_ && !time_left) out_ << played(game_) << "countdown: time is up\n", time_up_in_ = scenes_;
  // A new level sets its own time: only time given back in the scene that ran out is told.
  if (!time_left_ && time_left && time_up_in_ == scenes_)
    out_ << played(game_) << "countdown: time given back\n";
  time_left_ = time_left;
  // A scripted run stores a handful of keys: comparing them all each frame is cheap enough.
  std::vector<PersistentStore::Entry> now = game_.store().entries();
  for (const auto& e : now) {
    auto was = std::find_if(store_.begin(), store_.end(), [&](const auto& o) { return o.key == e.key; });
    if (was == store_.end() || was->value != e.value)
      out_ << played(game_) << "store: " << e.key << " = " << text_of(e.value) << '\n';
  }
  for (const auto& o : store_)
    if (std::none_of(now.begin(), now.end(), [&](const auto& e) { return e.key == o.key; }))
      out_ << played(game_) << "store: " << o.key << " deleted\n";
  store_ = std::move(now);
  if (game_.quit_requested() && !quit_) out_ << played(game_) << "game: quits\n";
  quit_ = game_.quit_requested();
}

}  // namespace sg
