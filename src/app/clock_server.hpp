// A time endpoint for playing the daily reward on this machine: serves the current time (or a
// chosen one, running at a chosen speed) on loopback, in both forms the network clock reads.
//
// The server (clock_server.cpp) is one thread polling every connection at once, so clients that
// connect and send nothing hold no request up: each has 2 s to send its request, at most 64 are
// served at once (a new one closes the one that has waited longest), and a request head is read up
// to 8 KiB. Every connection gets one answer and is closed. The served time stops at the last
// second an HTTP date can write, 9999-12-31T23:59:59Z, with a line.
//
// It is a module of its own, sniper-clock-server.so beside the program, opened only by
// `serve-clock` (clock_server_loader.cpp), so no other command maps what it needs.

#include <iosfwd>
#include <optional>
#include <string>

namespace sg {

struct ClockServeOptions {
  int port = 8086;                ///< on 127.0.0.1 only
  std::string at;                 ///< ISO 8601 time with a zone to start from ("" = now)
  double speed = 1;               ///< seconds served per real second
  std::optional<double> seconds;  ///< stop after this many real seconds (none: run until killed)
};

/// The longest a time endpoint serves when given `seconds`.
inline constexpr double kMaxServeSeconds = 31'536'000;  // a year

/// Serves until stopped; 0, or 2 with a message when the options or the port cannot be used or the
/// module cannot be opened.
int serve_clock(const ClockServeOptions& o, std::ostream& out, std::ostream& err);

/// What the module offers, returned by `sg_clock_server_entry`.
struct ClockServerEntry {
  int version;  ///< kClockServerEntryVersion of the module's build
  int (*serve)(const ClockServeOptions& o, std::ostream& out, std::ostream& err);
};
/// Bumped when ClockServerEntry or ClockServeOptions change: a module of another build is refused.
inline constexpr int kClockServerEntryVersion = 2;
inline constexpr const char* kClockServerModuleFile = "sniper-clock-server.so";
inline constexpr const char* kClockServerEntrySymbol = "sg_clock_server_entry";

}  // namespace sg

extern "C" const sg::ClockServerEntry* sg_clock_server_entry();
