// The debug log: the fixed lines components write, kept in order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sg {

class DebugLog {
 public:
  /// Appends a line (and prints it when echo is on).
  void log(std::string line) {
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(std::move(line));
  }
  const std::vector<std::string>& lines() const { return lines_; }
  void set_echo(bool on) { echo_ = on; }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

}  // namespace sg
