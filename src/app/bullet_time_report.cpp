/*
 * Turns bullet-time events into printed lines. The constructor adds five handlers to the game's
 * shared `BulletTimeEvents`; each builds a text and hands it to `line`, which puts the frame and
 * both clocks in front. The ids kept from `add` let the destructor take the same handlers off
 * again.
 */
#include "app/bullet_time_report.hpp"

#include <cstdio>
#include <ostream>

#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

BulletTimeReport::BulletTimeReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  auto& ev = game.shared<BulletTimeEvents>();
  ids_[0] = ev.preset_picked.add([this](const ActionBullet&, const ActionPreset& p) {
    line(std::string("preset ") + p.class_info().name + " picked");
  });
  ids_[1] = ev.hook.add([this](const ActionPreset& p, const char* hook) {
    line(std::string(p.class_info().name) + "." + hook);
  });
  ids_[2] = ev.time_scale.add([this](float s) {
    // Two decimals: the halving toward a target would otherwise print a line every frame for long.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    // Compares the printed text, not the float: 0.504 and then 0.496 both give "0.50" and make one
    // line. `last_scale_` starts empty, so the first scale reported is printed.
    if (last_scale_ == buf) return;
    last_scale_ = buf;
    line(std::string("time scale ") + buf);
  });
  ids_[3] = ev.reaction.add([this](const Component& r) {
    line(std::string("reaction ") + r.class_info().name + " on " + r.object().path());
  });
  ids_[4] = ev.action.add([this](const char* what) { line(std::string("action camera: ") + what); });
}

BulletTimeReport::~BulletTimeReport() {
  // The handlers capture `this`, so none may stay registered after the report is gone; each id
  // must go back to the event that gave it.
  auto& ev = game_.shared<BulletTimeEvents>();
  ev.preset_picked.remove(ids_[0]);
  ev.hook.remove(ids_[1]);
  ev.time_scale.remove(ids_[2]);
  ev.reaction.remove(ids_[3]);
  ev.action.remove(ids_[4]);
}

void BulletTimeReport::line(const std::string& what) {
  char buf[96];
  // The frame is shown counted from 1: a `frame_count` of 0 prints as frame 1.
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s, real %.3f s] ",
                static_cast<unsigned long long>(game_.time().frame_count + 1), game_.time().time,
                game_.time().real_time);
  out_ << buf << what << '\n';
}

}  // namespace sg
