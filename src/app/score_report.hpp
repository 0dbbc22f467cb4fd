// The headless round's account of the scoring: each change of a shared count with the component
// that caused it, each end-of-level count-up reaching its value, and the level's results (its shot
// log) when they are shown. It only listens, like the reports beside it.
#pragma once

#include <iosfwd>
#include <string>

namespace sg {

class Game;

class ScoreReport {
 public:
  /// Starts printing `game`'s scoring events to `out` (both must outlive the report).
  ScoreReport(Game& game, std::ostream& out);
  ~ScoreReport();
  ScoreReport(const ScoreReport&) = delete;
  ScoreReport& operator=(const ScoreReport&) = delete;

 private:
  void line(const std::string& what);
  Game& game_;
  std::ostream& out_;
  int ids_[3] = {};
};

}  // namespace sg
