// A time endpoint for playing the daily reward on this machine: serves the current time (or a
// chosen one, running at a chosen speed) on loopback, in both forms the network clock reads.
#pragma once

#include <iosfwd>
#include <string>

namespace sg {

struct ClockServeOptions {
  int port = 8086;      ///< on 127.0.0.1 only
  std::string at;       ///< ISO 8601 time with a zone to start from ("" = now)
  double speed = 1;     ///< seconds served per real second
  double seconds = -1;  ///< stop after this many real seconds (< 0: run until killed)
};

/// Serves until stopped; 0, or 2 with a message when the options or the port cannot be used.
int serve_clock(const ClockServeOptions& o, std::ostream& out, std::ostream& err);

}  // namespace sg
