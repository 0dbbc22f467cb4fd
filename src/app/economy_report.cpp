/*
 * Writes the game's purchases, refusals, flags, choices and advert results as stamped lines. The
 * handlers are added in the constructor and only format what they are given, keeping nothing
 * between events. They hang on two sources, the economy events and the shared AdvertEvents, so the
 * destructor has to visit both.
 */
#include "app/economy_report.hpp"

#include <ostream>
#include <string>

#include "app/shot_report.hpp"
#include "economy/economy_events.hpp"
#include "platform/runtime/game.hpp"
#include "services/video_ads.hpp"

namespace sg {

EconomyReport::EconomyReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  EconomyEvents& e = economy_events(game);
  ids_[0] = e.bought.add([this](const Purchase& p) {
    out_ << report_stamp(game_) << "purchase: " << p.shop.class_info().name << " on \""
         << p.shop.object().path() << "\" item " << p.item << " for " << p.price << ", cash " << p.cash_before
         << " -> " << p.cash_after << " (stored together:";
    // Each key brings its own leading space, so a purchase with no keys ends "(stored together:)".
    for (std::string_view k : p.keys) out_ << ' ' << k;
    out_ << ")\n";
  });
  ids_[1] = e.refused.add([this](const Component& shop, int item, const std::string& why) {
    out_ << report_stamp(game_) << "purchase refused: " << shop.class_info().name << " on \""
         << shop.object().path() << "\" item " << item << " (" << why << ")\n";
  });
  ids_[2] = e.flag_set.add([this](const Component& by, std::string_view key) {
    out_ << report_stamp(game_) << "flag: " << key << " set (" << by.class_info().name << " on \""
         << by.object().path() << "\")\n";
  });
  // This id sits in slot 4, while slot 3 holds the advert handler's; the destructor must use the
  // same pairing.
  ids_[4] = e.chosen.add([this](const Component& by, const SceneObject& what) {
    // The verb hangs on the class name alone: CarChoice "switched on" its object, any other class
    // "spawned" it.
    out_ << report_stamp(game_) << "choice: " << by.class_info().name << " on \"" << by.object().path()
         << "\" " << (by.class_info().name == "CarChoice" ? "switched on" : "spawned") << " \"" << what.path()
         << "\"\n";
  });
  ids_[3] = game.shared<AdvertEvents>().ended.add(
      [this](std::string_view cls, const Component* by, ShowResult r, const std::string& reward) {
        out_ << report_stamp(game_) << "advert: " << cls;
        // The component may be null, and the line then names just the advert class.
        if (by) out_ << " on \"" << by->object().path() << "\"";
        out_ << ' ' << result_name(r) << ", reward " << (reward.empty() ? "none" : reward) << '\n';
      });
}

EconomyReport::~EconomyReport() {
  EconomyEvents& e = economy_events(game_);
  e.bought.remove(ids_[0]);
  e.refused.remove(ids_[1]);
  e.flag_set.remove(ids_[2]);
  e.chosen.remove(ids_[4]);
  game_.shared<AdvertEvents>().ended.remove(ids_[3]);
}

}  // namespace sg
