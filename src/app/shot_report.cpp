#include "app/shot_report.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "core/bullet.hpp"
#include "core/gun_2.hpp"
#include "platform/game.hpp"

namespace sg {

namespace {
const char* state_name(int s) {
  switch (s) {
    case kGunReady: return "ready";
    case kGunCooling: return "cooling";
    case kGunBolting: return "bolting";
    case kGunReloadAsked: return "reload requested";
    case kGunReloading: return "reloading";
    default: return "unknown";
  }
}

std::string stamp(const Game& g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ", static_cast<unsigned long long>(g.time().frame_count),
                g.time().time);
  return buf;
}
}  // namespace

void ShotReport::after_frame(Game& game, std::ostream& out) {
  rifles_.erase(std::remove_if(rifles_.begin(), rifles_.end(), [](const Rifle& r) { return !r.gun; }), rifles_.end());
  for (Gun_2* gun : game.find_all_components<Gun_2>()) {
    auto it = std::find_if(rifles_.begin(), rifles_.end(), [&](const Rifle& r) { return r.gun.get() == gun; });
    if (it == rifles_.end()) {
      rifles_.push_back({Handle<Gun_2>(gun), gun->gunState, gun->timefire, gun->Zooming});
      continue;
    }
    const std::string who = "rifle " + gun->object().path();
    char buf[160];
    if (gun->timefire != it->timefire) {
      ++shots_;
      std::snprintf(buf, sizeof buf, ": shot %d (chamber %d, magazine %d, reserve %d)", shots_, gun->AmmoIn, gun->Clip,
                    gun->AmmoPack);
      out << stamp(game) << who << buf << '\n';
    }
    if (gun->gunState != it->state)
      out << stamp(game) << who << ": " << state_name(it->state) << " -> " << state_name(gun->gunState) << " (state "
          << gun->gunState << ")\n";
    if (gun->Zooming != it->zooming) {
      std::snprintf(buf, sizeof buf, ": scope %s (step %d)", gun->Zooming ? "on" : "off", gun->IndexZoom);
      out << stamp(game) << who << buf << '\n';
    }
    *it = {Handle<Gun_2>(gun), gun->gunState, gun->timefire, gun->Zooming};
  }

  // A hit is reported once, in the frame it happened (the spent bullet lingers a moment after it).
  reported_hits_.erase(std::remove_if(reported_hits_.begin(), reported_hits_.end(), [](auto& h) { return !h; }),
                       reported_hits_.end());
  Vec3 shooter;
  if (!rifles_.empty())
    if (Camera* cam = rifles_.front().gun->NormalCamera.get()) shooter = cam->transform().position();
  auto report = [&](Component& bullet, const std::optional<RaycastHit>& hit) {
    if (!hit) return;
    for (auto& h : reported_hits_)
      if (h.get() == &bullet) return;
    reported_hits_.emplace_back(&bullet);
    ++hits_;
    std::string what = hit->collider ? hit->collider->object().path() : std::string("?");
    char buf[200];
    std::snprintf(buf, sizeof buf, "hit %s at (%.2f, %.2f, %.2f), %.2f m from the rifle", what.c_str(), hit->point.x,
                  hit->point.y, hit->point.z, distance(shooter, hit->point));
    out << stamp(game) << buf << '\n';
  };
  for (BulletScript1* b : game.find_all_components<BulletScript1>()) report(*b, b->hit);
  for (BulletScript_r* b : game.find_all_components<BulletScript_r>()) report(*b, b->hit);
}

}  // namespace sg
