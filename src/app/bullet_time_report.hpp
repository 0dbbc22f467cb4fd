// The headless round's account of the action camera: for each tracked bullet the preset it picked,
// every preset hook as it runs, the time scale whenever its shown value changes, the actions starting
// and ending, and every hit reaction. It only listens, like the shot report beside it.
#pragma once

#include <iosfwd>
#include <string>

namespace sg {

class Game;

class BulletTimeReport {
 public:
  /// Starts printing `game`'s bullet-time events to `out` (both must outlive the report).
  BulletTimeReport(Game& game, std::ostream& out);
  ~BulletTimeReport();
  BulletTimeReport(const BulletTimeReport&) = delete;
  BulletTimeReport& operator=(const BulletTimeReport&) = delete;

 private:
  void line(const std::string& what);
  Game& game_;
  std::ostream& out_;
  std::string last_scale_;  // the time scale last printed (easing changes it every frame)
  int ids_[5] = {};
};

}  // namespace sg
