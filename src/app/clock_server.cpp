#include "app/clock_server.hpp"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

#include "platform/kits/clock/clock_answer.hpp"

namespace sg {

namespace {

int serve(const ClockServeOptions& o, std::ostream& out, std::ostream& err) {
  using Clock = std::chrono::system_clock;
  UnixSeconds start =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  if (!o.at.empty()) {
    auto t = parse_iso_time(o.at);
    if (!t) {
      err << "error: --at takes an ISO 8601 time with a zone, such as 2026-12-24T23:30:00Z\n";
      return 2;
    }
    start = *t;
  }
  if (!(o.speed > 0 && o.speed <= 1e6)) {
    err << "error: --speed must be more than 0 and at most 1000000\n";
    return 2;
  }
  if (o.seconds && !(*o.seconds >= 0 && *o.seconds <= kMaxServeSeconds)) {
    err << "error: --seconds must be from 0 to " << static_cast<long long>(kMaxServeSeconds)
        << " (a year); leave it out to serve until stopped\n";
    return 2;
  }
  auto began = std::chrono::steady_clock::now();
  auto now = [&] {
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return start + static_cast<UnixSeconds>(std::floor(real * o.speed));
  };
  httplib::Server server;
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    UnixSeconds t = now();
    res.set_header("Date", http_date(t));
    res.set_content("{\"utc_datetime\": \"" + iso_time(t) + "\", \"unixtime\": " + std::to_string(t) + "}",
                    "application/json");
  });
  if (o.port < 1 || o.port > 65535 || !server.bind_to_port("127.0.0.1", o.port)) {
    err << "error: cannot serve on 127.0.0.1:" << o.port << " (a port from 1 to 65535 that is free)\n";
    return 2;
  }
  out << "serving the time on http://127.0.0.1:" << o.port << "/ from " << iso_time(start) << std::endl;
  std::thread stopper;
  if (o.seconds)
    stopper = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(*o.seconds));
      server.stop();
    });
  server.listen_after_bind();
  if (stopper.joinable()) stopper.join();
  return 0;
}

constexpr ClockServerEntry kEntry{kClockServerEntryVersion, &serve};

}  // namespace

}  // namespace sg

extern "C" const sg::ClockServerEntry* sg_clock_server_entry() { return &sg::kEntry; }
