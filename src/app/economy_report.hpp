// The headless run's account of the economy: every purchase (what was bought, the price, the cash
// before and after, the keys stored with it), every purchase refused and why, every flag set, and
// how every rewarded advert ended with the reward it gave, and the character and gun each level
// took up. It only listens.
#pragma once

#include <iosfwd>

namespace sg {

class Game;

class EconomyReport {
 public:
  /// Starts printing `game`'s economy events to `out` (both must outlive the report).
  EconomyReport(Game& game, std::ostream& out);
  ~EconomyReport();
  EconomyReport(const EconomyReport&) = delete;
  EconomyReport& operator=(const EconomyReport&) = delete;

 private:
  Game& game_;
  std::ostream& out_;
  int ids_[5] = {};
};

}  // namespace sg
