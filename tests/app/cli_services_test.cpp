// The menu's services played headless: the daily reward against a loopback clock given on the
// command line, and the sign-in, achievements and leaderboards it offers.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.hpp"
#include "platform/kits/clock/clock_answer.hpp"
#include "support/clock_server.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::string kGame = sg::testkit::kShippedGame.string();
const std::string kMenuScript = (sg::testkit::kShippedGame / "input" / "menu.json").string();

struct Outcome {
  int code;
  std::string out, err;
  // Anchored at the end of a line only: the newline stops "posted 0" from matching a longer
  // number, while text before the given words is allowed.
  bool has(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

// Runs the command in this process and keeps its output and error streams apart, so tests can tell
// which one a message went to.
Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = run_cli(args, out, err);
  return {code, out.str(), err.str()};
}

/// A loopback port that is free (a probe server's, given back).
std::string free_port() {
  testkit::ClockServer probe;
  std::string port = probe.url().substr(std::string("http://127.0.0.1:").size());
  port.pop_back();
  return port;
}

TEST(CliServices, TheMenuRunsAgainstAClockGivenOnTheCommandLine) {
  testkit::ClockServer clock;
  clock.set_time(testkit::today_at(10, 0));  // the device is this machine
  Outcome r = run({"run", "--game", kGame, "--scene", "Menu", "--clock", clock.url(), "--input", kMenuScript,
                   "--seconds", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* line :
       {"==> Enableing button", "DailyReward: shows \"Get 20 XP\"", "YOU EARN 20 REWARDS",
        "Day had passed - configuring now", "DailyReward: shows \"+ 20 XP\" (unusable)",
        "GamesServices: sign in -> signed in", "GamesServices: ach_welcome at 100%, unlocked",
        "GamesServices: ach_sniper at 5%", "GamesServices: shows the achievements screen",
        "GamesServices: closed the achievements screen", "GamesServices: lb_score posted 0",
        "GamesServices: lb_distance posted 0", "GamesServices: closed the leaderboards screen",
        "GamesServices: signed out"})
    EXPECT_TRUE(r.has(line)) << line << "\n" << r.out;
  // The whole menu round asks the clock once. This has to be checked before the second run, which
  // uses the same server.
  EXPECT_EQ(clock.hits(), 1);

  // Same seed, same run.
  Outcome again = run({"run", "--game", kGame, "--scene", "Menu", "--clock", clock.url(), "--input",
                       kMenuScript, "--seconds", "7"});
  EXPECT_EQ(again.out, r.out);
}

TEST(CliServices, OfflineServicesAndADeadClockShowTheirFailures) {
  testkit::ClockServer clock;
  // The address is taken while the server is up and used after it has stopped, so it is well
  // formed but nobody answers there.
  std::string url = clock.url();
  clock.stop();
  Outcome r = run({"run", "--game", kGame, "--scene", "Menu", "--clock", url, "--services-offline", "--input",
                   kMenuScript, "--seconds", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.has("GamesServices: sign in -> no connection")) << r.out;
  EXPECT_TRUE(r.has("DailyReward: shows \"No connection - tap to retry\"")) << r.out;
  EXPECT_EQ(r.out.find("unlocked"), std::string::npos);

  // An address with another scheme is refused as a bad option, with exit code 2 and a message on
  // the error stream, unlike the dead clock above, where the run itself succeeds.
  Outcome bad = run({"run", "--game", kGame, "--scene", "Menu", "--clock", "file:///etc/passwd"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--clock takes an http:// or https:// address"), std::string::npos);
}

TEST(CliServices, ServeClockServesTheTimeTheMenuReads) {
  const std::string port = free_port();
  // Written by the server thread and read only after join, which is what makes the reads below
  // free of a race.
  Outcome served;
  std::thread server([&] {
    served =
        run({"serve-clock", "--port", port, "--at", iso_time(testkit::today_at(10, 0)), "--seconds", "3"});
  });
  // The menu asks once the server listens (it loads its module first, slowly on a busy machine).
  EXPECT_TRUE(testkit::wait_for_listener(std::stoi(port), 10000));
  Outcome r = run({"run", "--game", kGame, "--scene", "Menu", "--clock", "http://127.0.0.1:" + port + "/",
                   "--input", kMenuScript, "--seconds", "1"});
  // Returns because the server ends by itself after its 3 seconds; the menu run has to get its
  // answer within that time.
  server.join();
  ASSERT_EQ(served.code, 0) << served.err;
  EXPECT_NE(served.out.find("serving the time on http://127.0.0.1:" + port + "/ from " +
                            iso_time(testkit::today_at(10, 0))),
            std::string::npos);
  EXPECT_TRUE(r.has("Day had passed - configuring now")) << r.out;

  EXPECT_EQ(run({"serve-clock", "--at", "tomorrow"}).code, 2);
  // A length of 0 seconds is within the accepted range, so it is port 0 that gets this refused.
  EXPECT_EQ(run({"serve-clock", "--port", "0", "--seconds", "0"}).code, 2);
  // A length it cannot mean is refused before serving (1e300 once stopped at once, nan served for
  // good).
  for (const char* seconds : {"nan", "inf", "1e300", "-5", "31536001"}) {
    // 31536000 s is 365 days of 86400 s, and the last value is one second beyond it. Each refusal
    // must come before the "serving" line is printed.
    auto refused = run({"serve-clock", "--port", port, "--seconds", seconds});
    EXPECT_EQ(refused.code, 2) << seconds;
    EXPECT_NE(refused.err.find("--seconds must be from 0 to 31536000"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("serving"), std::string::npos) << seconds;
  }
}

TEST(CliServices, ServeClockAnswersPastHalfOpenConnectionsAndStopsAtTheLastHttpDate) {
  const std::string port = free_port();
  Outcome served;
  std::thread server([&] {
    // Starts one second short of the last one of the year 9999. At speed 4 the clock gains 4 s per
    // real second, so it reaches the limit after about 0.25 s and the 1.2 s sleep below carries it
    // well past.
    served = run(
        {"serve-clock", "--port", port, "--at", "9999-12-31T23:59:58Z", "--speed", "4", "--seconds", "4"});
  });
  ASSERT_TRUE(testkit::wait_for_listener(std::stoi(port), 10000));
  // 300 connections that never finish a request: some send nothing, some half a request line.
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = testkit::loopback(std::stoi(port));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Odd connections send 8 bytes with no line end, so the server keeps waiting for the rest.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test program.
    if (i % 2) send(fd, "GET / HT", 8, MSG_NOSIGNAL);
    idle.push_back(fd);
  }
  httplib::Client client("127.0.0.1", std::stoi(port));
  // Bounds the wait, so a server stuck on the idle connections makes the request fail instead of
  // hanging the test; the pass mark below is a stricter 1 s.
  client.set_read_timeout(5);
  auto asked = std::chrono::steady_clock::now();
  auto res = client.Get("/");
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_LT(waited, 1.0) << "a normal request waited behind the idle connections";
  // Past the year 9999 the time stays at its last second, which an HTTP date can still write.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  res = client.Get("/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Date"), "Fri, 31 Dec 9999 23:59:59 GMT");
  // The capped date must also be readable by the parser the clock kit itself provides.
  EXPECT_TRUE(parse_http_date(res->get_header_value("Date")));
  // The idle sockets stay open until both requests are answered, so each request is made with all
  // 300 still pending.
  for (int fd : idle) close(fd);
  server.join();
  ASSERT_EQ(served.code, 0) << served.err;
  EXPECT_NE(served.out.find("the served time reached the last second an HTTP date can write"),
            std::string::npos)
      << served.out;
}

}  // namespace
}  // namespace sg
