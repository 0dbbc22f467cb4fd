/*
 * Turns damage events into lines of text on a stream, each opened by the stamp from report_stamp.
 * The constructor adds four handlers to the game's shared DamageEvents and keeps their ids; the
 * destructor hands those ids back. In between, the handlers run whenever the events are raised,
 * and the only state they change is the kill count.
 */
#include "app/damage_report.hpp"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "app/shot_report.hpp"
#include "enemies/damage.hpp"
#include "enemies/enemy.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
std::string amount(float a) {
  // Two decimals for the amounts a level deals; beyond a billion (a configured 1e30) the exponent
  // form, which a fixed buffer of digits would cut short.
  char buf[64];
  // 12.5 prints as "12.50" and 2e9 as "2e+09". A NaN fails the comparison and so takes the
  // exponent form too.
  if (std::fabs(a) < 1e9f)
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(a));
  else
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(a));
  return buf;
}
std::string point(Vec3 p) { return "(" + amount(p.x) + ", " + amount(p.y) + ", " + amount(p.z) + ")"; }
}  // namespace

DamageReport::DamageReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  DamageEvents& ev = game.shared<DamageEvents>();
  ids_[0] = ev.explosion.add([this](const Component& blast, Vec3 centre, const std::vector<BlastHit>& hits) {
    std::string line = report_stamp(game_) + "explosion " + blast.object().name() + " at " + point(centre);
    if (hits.empty()) line += ": nothing in range";
    // The first hit follows ": " and later ones ", ", so two hits read "at (...): a 5.00, b 3.00".
    for (size_t i = 0; i < hits.size(); ++i)
      line += (i ? ", " : ": ") + hits[i].object->path() + " " + amount(hits[i].amount);
    out_ << line << '\n';
  });
  ids_[1] = ev.damaged.add([this](const Component& c, float a, float health) {
    out_ << report_stamp(game_) << c.object().path() << " (" << c.class_info().name << ") takes " << amount(a)
         << ", health " << amount(health) << '\n';
  });
  ids_[2] = ev.detonated.add([this](const Component& c, bool first) {
    const Vec3 at = c.transform().position();
    // Repeat hits are sorted out before the tag test, so an enemy hit again while down is not
    // counted as a second kill.
    if (!first) {
      out_ << report_stamp(game_) << c.object().path() << " (" << c.class_info().name
           << ") is hit again while down\n";
    } else if (c.object().compare_tag(kEnemyTag)) {
      // Counted before printing, so the first enemy reads "kill 1".
      ++kills_;
      out_ << report_stamp(game_) << "enemy " << c.object().path() << " killed at " << point(at) << " (kill "
           << kills_ << ")\n";
    } else {
      out_ << report_stamp(game_) << c.object().path() << " (" << c.class_info().name << ") detonates at "
           << point(at) << '\n';
    }
  });
  ids_[3] = ev.shattered.add([this](const Component& c, float speed) {
    out_ << report_stamp(game_) << "glass " << c.object().path() << " shatters at " << amount(speed)
         << " units/s\n";
  });
}

// The handlers capture this, so they must be gone before the report is.
DamageReport::~DamageReport() {
  DamageEvents& ev = game_.shared<DamageEvents>();
  ev.explosion.remove(ids_[0]);
  ev.damaged.remove(ids_[1]);
  ev.detonated.remove(ids_[2]);
  ev.shattered.remove(ids_[3]);
}

}  // namespace sg
