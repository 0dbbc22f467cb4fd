#include "app/clock_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kits/clock/clock_answer.hpp"

namespace sg {

namespace {

using Steady = std::chrono::steady_clock;

/// The last second an HTTP date can write (its years have four digits): 9999-12-31T23:59:59Z. The
/// served time stops there.
constexpr UnixSeconds kLastServedTime = 253402300799;

/// Clients served at once. A connection beyond them closes the one that has waited longest, so
/// connections that never send a request cannot keep a real one out.
constexpr size_t kMaxClients = 64;
/// How long a client may take to send its request (the time endpoint serves loopback, where a
/// request arrives at once).
constexpr auto kRequestTimeout = std::chrono::seconds(2);
/// The longest request head read (request line and headers).
constexpr size_t kMaxRequestHead = 8192;
/// How often the loop looks at the clock when nothing happens (for `--seconds`), ms.
constexpr int kIdleWaitMs = 100;

struct Client {
  int fd;
  std::string head;
  Steady::time_point deadline;
};

/// The answer to one request head, a whole HTTP/1.1 response that closes the connection.
std::string answer(std::string_view head, UnixSeconds t) {
  auto reply = [&](std::string_view status, std::string_view extra, std::string_view type,
                   std::string_view body, bool send_body) {
    std::string r = "HTTP/1.1 " + std::string(status) + "\r\nDate: " + http_date(t) + "\r\n" +
                    std::string(extra) + "Content-Type: " + std::string(type) +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (send_body) r += body;
    return r;
  };
  std::string_view line = head.substr(0, head.find("\r\n"));
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1 || !line.substr(sp2 + 1).starts_with("HTTP/1."))
    return reply("400 Bad Request", "", "text/plain", "bad request\n", true);
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  bool head_only = method == "HEAD";
  if (method != "GET" && !head_only)
    return reply("405 Method Not Allowed", "Allow: GET, HEAD\r\n", "text/plain", "GET or HEAD only\n", true);
  if (target != "/" && !target.starts_with("/?"))
    return reply("404 Not Found", "", "text/plain", "the time is at /\n", !head_only);
  std::string body = "{\"utc_datetime\": \"" + iso_time(t) + "\", \"unixtime\": " + std::to_string(t) + "}";
  return reply("200 OK", "", "application/json", body, !head_only);
}

/// A listening socket on 127.0.0.1:port, or -1.
int listen_on(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/// Reads what `c` sent; true when it is done with (answered, gone or refused) and is to be closed.
bool serve_client(Client& c, UnixSeconds now) {
  char buf[2048];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    c.head.append(buf, static_cast<size_t>(n));
    std::string reply;
    if (c.head.find("\r\n\r\n") != std::string::npos)
      reply = answer(c.head, now);
    else if (c.head.size() > kMaxRequestHead)
      reply =
          "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (reply.empty()) continue;
    // A few hundred bytes: the socket's buffer takes them at once; a client that reads none is not
    // waited for.
    send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return true;
  }
}

int serve(const ClockServeOptions& o, std::ostream& out, std::ostream& err) {
  using Clock = std::chrono::system_clock;
  UnixSeconds start =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  if (!o.at.empty()) {
    auto t = parse_iso_time(o.at);
    if (!t) {
      err << "error: --at takes an ISO 8601 time with a zone from 1970 to 9999, such as "
             "2026-12-24T23:30:00Z\n";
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
  int listener = o.port < 1 || o.port > 65535 ? -1 : listen_on(o.port);
  if (listener < 0) {
    err << "error: cannot serve on 127.0.0.1:" << o.port << " (a port from 1 to 65535 that is free)\n";
    return 2;
  }
  const auto began = Steady::now();
  auto now = [&] {
    double real = std::chrono::duration<double>(Steady::now() - began).count();
    double t = static_cast<double>(start) + std::floor(real * o.speed);
    return t >= static_cast<double>(kLastServedTime) ? kLastServedTime : static_cast<UnixSeconds>(t);
  };
  out << "serving the time on http://127.0.0.1:" << o.port << "/ from " << iso_time(start) << std::endl;
  const auto stop_at =
      o.seconds
          ? began + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(*o.seconds))
          : Steady::time_point::max();
  // One thread, every connection polled at once: a client that sends nothing holds no one up, and
  // waits at most kRequestTimeout.
  std::deque<Client> clients;
  std::vector<pollfd> fds;
  bool said_end = false;
  while (Steady::now() < stop_at) {
    fds.assign(1, pollfd{listener, POLLIN, 0});
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), kIdleWaitMs);
    const auto at = Steady::now();
    const UnixSeconds t = now();
    if (t == kLastServedTime && !said_end) {
      out << "the served time reached the last second an HTTP date can write (9999-12-31T23:59:59Z) and "
             "stays there"
          << std::endl;
      said_end = true;
    }
    std::vector<int> done;
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].revents != 0 && serve_client(clients[i - 1], t)) done.push_back(clients[i - 1].fd);
    for (const Client& c : clients)
      if (at >= c.deadline) done.push_back(c.fd);
    std::erase_if(clients, [&](const Client& c) {
      if (std::find(done.begin(), done.end(), c.fd) == done.end()) return false;
      close(c.fd);
      return true;
    });
    if (fds[0].revents & POLLIN) {
      for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && !clients.empty()) {
          close(clients.front().fd);  // out of files: the oldest goes, the next round accepts
          clients.pop_front();
        }
        if (fd < 0) break;
        if (clients.size() >= kMaxClients) {
          close(clients.front().fd);  // the one that has waited longest
          clients.pop_front();
        }
        clients.push_back({fd, {}, at + kRequestTimeout});
      }
    }
  }
  for (const Client& c : clients) close(c.fd);
  close(listener);
  return 0;
}

constexpr ClockServerEntry kEntry{kClockServerEntryVersion, &serve};

}  // namespace

}  // namespace sg

extern "C" const sg::ClockServerEntry* sg_clock_server_entry() { return &sg::kEntry; }
