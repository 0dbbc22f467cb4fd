// The headless round's report: it prints what the player would have seen of the rifles and
// bullets — each shot, each hit (object, point, distance from the rifle) and each state change of
// a rifle, as they happen. It only listens; the game's debug log stays the game's own.
#pragma once

#include <iosfwd>

namespace sg {

class Game;

class ShotReport {
 public:
  /// Starts printing `game`'s shots, hits and rifle states to `out` (both must outlive the report).
  ShotReport(Game& game, std::ostream& out);
  ~ShotReport();
  ShotReport(const ShotReport&) = delete;
  ShotReport& operator=(const ShotReport&) = delete;

  /// Shots and hits seen so far.
  int shots() const { return shots_; }
  int hits() const { return hits_; }

 private:
  Game& game_;
  std::ostream& out_;
  int shots_ = 0, hits_ = 0;
  int shot_id_ = 0, state_id_ = 0, hit_id_ = 0;  // our listeners
};

}  // namespace sg
