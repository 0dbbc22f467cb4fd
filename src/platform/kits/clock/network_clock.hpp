// The network clock: the current date and time of day from a web time endpoint, so that changing
// the device's clock changes nothing the game decides.
//
// One shared service per game (`network_clock_of`). `fetch()` is a timed routine the caller waits
// for; the request runs on the clock's own worker thread (libcurl's multi interface, opened by the
// first request and woken at once by a new request or by the game ending), never on the frame's,
// and its answer is taken over by the game's thread when the waiting routine next looks (once a
// frame). When libcurl cannot be opened, every fetch fails with that reason, as with no connection.
//
// Refused, as no answer: a status other than 2xx, a redirect, a body over `max_body_bytes` (the
// transfer is cut there), a timeout, a body that is no readable answer (clock_answer.hpp), an
// impossible date, a time before 2020, and a time further than `max_skew_seconds` (a day) from
// the device's clock. A failed fetch (those, no address, no connection) leaves the last good reading in
// place, sets `error()` and writes one line, "NetworkClock: no time from ADDRESS: WHY"; the next
// fetch tries again. Deterministic runs (`sniper run`) take each answer a fixed number of frames
// after its request (`replay_frames`), so the same run prints the same lines; play and the window
// never wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kits/clock/clock_answer.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

class Game;

/// The window around the device's clock within which an answer is believed, seconds (see below).
inline constexpr int64_t kMaxSkewSeconds = 86400;

/// Limits of one request; the defaults suit a phone on a poor connection.
struct ClockLimits {
  long connect_timeout_ms = 4000;  ///< to open the connection
  long total_timeout_ms = 8000;    ///< for the whole request
  size_t max_body_bytes = 64 * 1024;
  /// An answer further than this from the device's own clock is taken for a lie: one day. A device
  /// set to the right local time in the wrong zone is off by up to 14 hours, so an honest answer
  /// always fits; an endpoint that claims another day than the device cannot stamp a claim with it
  /// (moving the device's clock as well only makes the honest answer refused). 0 turns the check off.
  int64_t max_skew_seconds = kMaxSkewSeconds;
  /// The device's clock, for the check above (tests set their own).
  std::function<UnixSeconds()> device_now;
  /// For deterministic headless runs only: the answer is taken exactly this many frames after the
  /// request, waiting for it then if it is not in yet. 0 (play): taken on the first frame it is in.
  int replay_frames = 0;
};

class NetworkClock {
 public:
  explicit NetworkClock(Game& game);
  /// Stops the worker; a request under way is abandoned at once.
  ~NetworkClock();
  NetworkClock(const NetworkClock&) = delete;
  NetworkClock& operator=(const NetworkClock&) = delete;

  /// Sets the endpoint. Only http:// and https:// addresses are taken; false (and no address) for
  /// anything else.
  bool set_address(std::string_view url);
  const std::string& address() const { return address_; }
  ClockLimits& limits() { return limits_; }

  /// The fetch routine: asks the endpoint and ends when the answer (or the failure) is in. Several
  /// callers at once share one request.
  Routine fetch();
  /// Starts a request unless one is under way (what `fetch` does first).
  void request();
  /// Takes over a finished answer, if any (game thread). True when no request is under way.
  bool poll();
  bool busy() const { return in_flight_; }

  /// Whether the last fetch succeeded (the readings below are then from it).
  bool has_time() const { return has_time_; }
  /// Whether the last fetch was answered with a time further than the window from the device's
  /// clock (the endpoint or the device is wrong, not the connection).
  bool disagrees() const { return disagrees_; }
  /// Why the last fetch failed; empty after a success.
  const std::string& error() const { return error_; }
  /// The date number of the last good reading (yyyymmdd, UTC); 0 before any.
  int32_t current_date() const { return date_; }
  /// The time of day of the last good reading, "HH:MM:SS" (UTC); empty before any.
  const std::string& current_time() const { return time_; }
  /// The last good reading, seconds since the epoch.
  UnixSeconds current_unix() const { return unix_; }
  /// Requests answered so far, good or bad.
  uint64_t answers() const { return answers_; }

 private:
  struct Worker;
  Game& game_;
  std::string address_;
  std::string refused_;  // the last address refused, for the failure line
  ClockLimits limits_;
  std::unique_ptr<Worker> worker_;  // started with the first request (which opens libcurl)
  std::string unavailable_;         // why the network library could not be opened
  bool in_flight_ = false;
  uint64_t requested_frame_ = 0;
  bool has_time_ = false;
  bool disagrees_ = false;
  std::string error_;
  int32_t date_ = 0;
  std::string time_;
  UnixSeconds unix_ = 0;
  uint64_t answers_ = 0;
};

/// The game's network clock, installed on first use; its address comes from the manifest's
/// "network_clock" setting (the runner's `--clock URL` overrides it) until someone sets another.
NetworkClock& network_clock_of(Game& game);

}  // namespace sg
