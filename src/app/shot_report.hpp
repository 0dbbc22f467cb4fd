// The headless round's report: it prints what the player would have seen of the rifles and
// bullets — each shot, each hit (object, point, distance from the rifle) and each state change of
// a rifle, as they happen. It only listens; the game's debug log stays the game's own.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <utility>

namespace sg {

class Game;
class Gun_2;

/// "[frame N, T s] ": the frame being played and its game time, the start of every report line.
std::string report_stamp(const Game& g);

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
  // A rifle with nothing to reload from flips between two states every frame, as its rules say:
  // the report says so once instead of printing every flip. Per rifle, its last two changes.
  struct Recent {
    std::pair<int, int> older{-1, -1}, newer{-1, -1};
    bool flipping = false;
  };
  std::map<const Gun_2*, Recent> recent_;
};

}  // namespace sg
