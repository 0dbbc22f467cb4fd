// The headless round's account of the behaviour toolkit and the side scenes: what each timed
// switch, carousel, tag clearer and presentation helper did, and the course of the side scenes. It
// only listens, like the reports beside it.
#pragma once

#include <iosfwd>
#include <string>

namespace sg {

class Game;

class ToolkitReport {
 public:
  /// Starts printing `game`'s toolkit and side-scene events to `out` (both must outlive the report).
  ToolkitReport(Game& game, std::ostream& out);
  ~ToolkitReport();
  ToolkitReport(const ToolkitReport&) = delete;
  ToolkitReport& operator=(const ToolkitReport&) = delete;

 private:
  void line(const std::string& what);
  Game& game_;
  std::ostream& out_;
  int ids_[2] = {};
};

}  // namespace sg
