// The headless round's account of damage: every explosion (its centre and each object it reached,
// with the amount), every destructible hit (amount and health left), every detonation (a pooled
// enemy body's is the enemy killed) and every pane of glass that broke. It only listens, like the
// shot report beside it.
#pragma once

#include <iosfwd>

namespace sg {

class Game;

class DamageReport {
 public:
  /// Starts printing `game`'s damage events to `out` (both must outlive the report).
  DamageReport(Game& game, std::ostream& out);
  ~DamageReport();
  DamageReport(const DamageReport&) = delete;
  DamageReport& operator=(const DamageReport&) = delete;

  /// Enemies killed so far.
  int kills() const { return kills_; }

 private:
  Game& game_;
  std::ostream& out_;
  int kills_ = 0;
  int ids_[4] = {};
};

}  // namespace sg
