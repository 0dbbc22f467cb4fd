// The headless run's report of the game around the levels: each scene change, each level ended
// (by which manager or countdown, won or lost and why), game time stopping and starting again
// (pause), the level countdown running out and time given back, every store key whose value
// changed, and the game quitting, as they happen.
// It only listens and looks.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/store/store.hpp"

namespace sg {

class Game;

class FlowReport {
 public:
  /// Starts reporting on `game` to `out` (both must outlive the report).
  FlowReport(Game& game, std::ostream& out);
  ~FlowReport();
  FlowReport(const FlowReport&) = delete;
  FlowReport& operator=(const FlowReport&) = delete;

  /// Prints what the frame just played changed: call it after every step.
  void frame_done();

 private:
  Game& game_;
  std::ostream& out_;
  int outcome_id_ = 0;
  std::string scene_;
  bool time_left_ = true;
  int scenes_ = 0;       ///< scene changes so far
  int time_up_in_ = -1;  ///< the scene (by `scenes_`) in which the time last ran out
  bool still_ = false;
  bool quit_ = false;
  std::vector<PersistentStore::Entry> store_;
};

}  // namespace sg
