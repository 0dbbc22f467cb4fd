// The headless round's account of the practice targets and trigger zones: every target raised,
// lowered or hit (and a hit it ignored because it was down), every state of a training sequencer,
// and what each zone or switch did. It only listens, like the shot report beside it.
#pragma once

#include <iosfwd>
#include <string>

namespace sg {

class Game;

class TargetReport {
 public:
  /// Starts printing `game`'s target and zone events to `out` (both must outlive the report).
  TargetReport(Game& game, std::ostream& out);
  ~TargetReport();
  TargetReport(const TargetReport&) = delete;
  TargetReport& operator=(const TargetReport&) = delete;

 private:
  void line(const std::string& what);
  Game& game_;
  std::ostream& out_;
  int ids_[5] = {};
};

}  // namespace sg
