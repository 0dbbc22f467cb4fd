// The headless round's report: after each frame it prints what the player would have seen and
// heard of the rifles and bullets — each shot, each hit (object, point, distance from the rifle)
// and each state change of a rifle. It only watches; the game's debug log stays the game's own.
#pragma once

#include <iosfwd>
#include <vector>

#include "platform/handle.hpp"

namespace sg {

class Game;
class Component;
class Gun_2;

class ShotReport {
 public:
  /// Prints what changed since the last call.
  void after_frame(Game& game, std::ostream& out);
  /// Shots and hits seen so far.
  int shots() const { return shots_; }
  int hits() const { return hits_; }

 private:
  struct Rifle {
    Handle<Gun_2> gun;
    int state;
    double timefire;
    bool zooming;
  };
  std::vector<Rifle> rifles_;
  std::vector<Handle<Component>> reported_hits_;
  int shots_ = 0, hits_ = 0;
};

}  // namespace sg
