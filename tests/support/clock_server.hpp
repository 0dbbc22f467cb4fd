// A time endpoint on loopback for the network clock's tests: a real HTTP server that answers with
// a Date header or a JSON body, lies, stalls, sends megabytes or is gone.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kits/clock/clock_answer.hpp"

namespace sg::testkit {

/// 127.0.0.1 at `port`.
inline sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

class ClockServer {
 public:
  enum class Mode {
    DateHeader,  ///< an HTML page with the time in its Date header
    Json,        ///< {"utc_datetime": ...} in the zone `set_offset` gives, plus a Date header
    Body,        ///< the body set with `set_body`, no Date header
    Error,       ///< status 503
    Stall,       ///< never answers (until the server stops)
    Huge,        ///< a body of 8 MB
  };

  ClockServer() {
    server_.Get("/", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping a server that has not started listening yet would leave it listening for good.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ClockServer() {
    stop();
    if (guard_ >= 0) close(guard_);
  }
  ClockServer(const ClockServer&) = delete;
  ClockServer& operator=(const ClockServer&) = delete;

  /// Stops answering for good: the port refuses connections afterwards. It stays bound (without
  /// listening) while this object lives, so no server of a test running beside this one is given
  /// the port and answers what was meant to reach nobody.
  void stop() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    released_.notify_all();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
      guard_ = bound_socket(port_);
    }
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void set_time(UnixSeconds t) {
    std::lock_guard lock(m_);
    time_ = t;
  }
  /// Minutes east of UTC that the JSON answer writes its local time in.
  void set_offset(int minutes) {
    std::lock_guard lock(m_);
    offset_minutes_ = minutes;
  }
  void set_mode(Mode m) {
    std::lock_guard lock(m_);
    mode_ = m;
  }
  void set_body(std::string body) {
    std::lock_guard lock(m_);
    body_ = std::move(body);
    mode_ = Mode::Body;
  }
  int hits() const { return hits_; }

 private:
  void answer(httplib::Response& res) {
    ++hits_;
    std::unique_lock lock(m_);
    switch (mode_) {
      case Mode::DateHeader:
        res.set_header("Date", http_date(time_));
        res.set_content("<html><body>hello</body></html>", "text/html");
        break;
      case Mode::Json:
        res.set_header("Date", http_date(time_));
        res.set_content(
            "{\"utc_datetime\": \"" + iso_time(time_, offset_minutes_) + "\", \"abbreviation\": \"X\"}",
            "application/json");
        break;
      case Mode::Body:
        res.set_content(body_, "application/json");
        break;
      case Mode::Error:
        res.status = 503;
        res.set_content("busy", "text/plain");
        break;
      case Mode::Stall:
        released_.wait(lock, [this] { return stopping_; });
        res.status = 503;
        break;
      case Mode::Huge: {
        res.set_header("Date", http_date(time_));
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
          static const std::string chunk(64 * 1024, 'x');
          if (offset >= 8u * 1024 * 1024) {
            sink.done();
            return true;
          }
          return sink.write(chunk.data(), chunk.size());
        });
        break;
      }
    }
  }

  static int bound_socket(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int guard_ = -1;  ///< the port, held once the server stopped
  std::mutex m_;
  std::condition_variable released_;
  bool stopping_ = false;
  Mode mode_ = Mode::DateHeader;
  UnixSeconds time_ = 0;
  int offset_minutes_ = 0;
  std::string body_;
  std::atomic<int> hits_{0};
};

/// Waits, at most `ms`, until something listens on the loopback port; whether it does.
inline bool wait_for_listener(int port, int ms) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port);
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

/// 2026-06-15 at the given UTC time of day.
inline UnixSeconds june15(int h, int m, int s = 0) {
  return days_from_civil(2026, 6, 15) * 86400 + h * 3600 + m * 60 + s;
}

/// Today (UTC, by this machine's clock) at the given time of day: within a day of the device's
/// clock, as the network clock wants an answer to be, whenever the test runs.
inline UnixSeconds today_at(int h, int m, int s = 0) {
  UnixSeconds now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return now - now % 86400 + h * 3600 + m * 60 + s;
}

}  // namespace sg::testkit
