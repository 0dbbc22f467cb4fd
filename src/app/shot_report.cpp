/*
 * Prints rifle shots, rifle state changes and bullet hits as stamped lines, and counts the shots
 * and hits. The constructor registers three listeners on the game's shared RifleEvents and
 * BulletEvents, and the destructor removes them by the ids it kept. The shot and state listeners
 * share recent_, which holds each rifle's last two changes so that a repeating back-and-forth is
 * reported once.
 */
#include "app/shot_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "core/bullet.hpp"
#include "core/gun_2.hpp"
#include "platform/base/math.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

std::string report_stamp(const Game& g) {
  // The frame being played (the count moves on only when it ends).
  char buf[64];
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ",
                static_cast<unsigned long long>(g.time().frame_count + 1), g.time().time);
  return buf;
}

namespace {
const char* state_name(int s) {
  switch (s) {
    case kGunReady:
      return "ready";
    case kGunCooling:
      return "cooling";
    case kGunBolting:
      return "bolting";
    case kGunReloadAsked:
      return "reload requested";
    case kGunReloading:
      return "reloading";
    default:
      return "unknown";
  }
}

std::string stamp(const Game& g) { return report_stamp(g); }

/// Where the shooter stands: the view camera of the first rifle, else the origin.
Vec3 shooter(Game& g) {
  // Rifles without a camera are passed over. The hit listener measures from this point whichever
  // component the hit came from.
  for (Gun_2* gun : g.find_all_components<Gun_2>())
    if (Camera* cam = gun->NormalCamera.get()) return cam->transform().position();
  return {};
}
}  // namespace

ShotReport::ShotReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  auto& rifles = game.shared<RifleEvents>();
  shot_id_ = rifles.shot.add([this](const Gun_2& gun) {
    ++shots_;
    Vec3 f = gun.NormalCamera ? gun.NormalCamera->transform().forward() : Vec3::forward();
    char buf[160];
    // The view's heading: yaw toward +x and pitch upward, degrees (no "-0.00").
    auto degrees = [](double radians) {
      double d = radians * kRad2DegOf<double>;
      // Two decimals would print a tiny negative angle such as -0.004 as "-0.00", so anything that
      // rounds to zero becomes plain zero.
      return std::fabs(d) < 0.005 ? 0.0 : d;
    };
    // The clamp matters because rounding can leave f.y just above 1, where asin gives NaN.
    std::snprintf(buf, sizeof buf, ": shot %d toward (%.3f, %.3f, %.3f), view yaw %.2f pitch %.2f", shots_,
                  f.x, f.y, f.z, degrees(std::atan2(f.x, f.z)),
                  degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f))));
    out_ << stamp(game_) << "rifle " << gun.object().path() << buf << '\n';
    // Forgetting the history here means that only changes with no shot between them can count as
    // flipping; repeated firing would otherwise look the same.
    recent_.erase(&gun);
  });
  state_id_ = rifles.state_changed.add([this](const Gun_2& gun, int from, int to) {
    Recent& r = recent_[&gun];
    // Takes three alternating changes: after 0 to 1 and 1 to 0, a second 0 to 1 matches older and
    // reverses newer, so it prints the notice. The next 1 to 0 is silent. Any change that breaks
    // the pattern clears flipping and prints normally, so a later flip is announced again.
    bool flip = r.older == std::pair{from, to} && r.newer == std::pair{to, from};
    // The history moves on before the silent return, or the next change would be compared with
    // stale pairs.
    r.older = r.newer, r.newer = {from, to};
    if (flip && r.flipping) return;
    r.flipping = flip;
    char buf[200];
    if (flip) {
      std::snprintf(buf, sizeof buf,
                    ": flips between %s and %s every frame (reserve %d); quiet until that changes",
                    state_name(from), state_name(to), gun.AmmoPack);
      out_ << stamp(game_) << "rifle " << gun.object().path() << buf << '\n';
      return;
    }
    std::snprintf(buf, sizeof buf, ": %s -> %s (state %d; chamber %d, magazine %d, reserve %d)",
                  state_name(from), state_name(to), to, gun.AmmoIn, gun.Clip, gun.AmmoPack);
    out_ << stamp(game_) << "rifle " << gun.object().path() << buf << '\n';
  });
  hit_id_ = game.shared<BulletEvents>().hit.add([this](const Component&, const RaycastHit& hit) {
    ++hits_;
    std::string what = hit.collider ? hit.collider->object().path() : std::string("?");
    char buf[200];
    std::snprintf(buf, sizeof buf, "hit %s at (%.2f, %.2f, %.2f), %.2f m from the rifle", what.c_str(),
                  hit.point.x, hit.point.y, hit.point.z, distance(shooter(game_), hit.point));
    out_ << stamp(game_) << buf << '\n';
  });
}

ShotReport::~ShotReport() {
  auto& rifles = game_.shared<RifleEvents>();
  rifles.shot.remove(shot_id_);
  rifles.state_changed.remove(state_id_);
  game_.shared<BulletEvents>().hit.remove(hit_id_);
}

}  // namespace sg
