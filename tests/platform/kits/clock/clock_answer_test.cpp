/*
 * Tests turning a server's reply, a Date header plus a body, into UTC seconds, and turning such
 * seconds back into text and numbers. One table feeds accepted and refused replies to the reader;
 * the other tests check the writers against fixed strings, send their output back through the
 * parsers, and probe both sides of midnight and of a year's end.
 */
#include "platform/kits/clock/clock_answer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sg {
namespace {

constexpr UnixSeconds kNoon = 1781524800;  // 2026-06-15T12:00:00Z

TEST(ClockAnswer, ReadsTheFormsItAcceptsAndRefusesTheRest) {
  struct Case {
    const char* header;
    const char* body;
    std::optional<UnixSeconds> expected;
  };
  // Zones are taken off and fractions dropped: 14:00:00.123456+02:00 and 07:30-04:30 are both
  // 12:00 UTC. An HTML body leaves the header to answer, but a JSON body without a usable time is
  // refused even when the header is good.
  const Case cases[] = {
      {"Mon, 15 Jun 2026 12:00:00 GMT", "", kNoon},
      {" Mon, 15 Jun 2026 12:00:00 GMT\r\n", "<html>not json</html>", kNoon},
      {"", R"({"utc_datetime": "2026-06-15T12:00:00Z"})", kNoon},
      {"", R"({"datetime": "2026-06-15T14:00:00.123456+02:00"})", kNoon},
      {"", R"({"datetime": "2026-06-15 07:30:00-04:30"})", kNoon},
      {"", R"({"unixtime": 1781524800})", kNoon},
      {"", R"({"unixtime": 1781524800.75})", kNoon},
      // The body wins over the header when it says the time.
      {"Sun, 14 Jun 2026 12:00:00 GMT", R"({"utc_datetime": "2026-06-15T12:00:00Z"})", kNoon},
      // Refused: other date forms, impossible dates, no zone, broken or empty JSON.
      {"Monday, 15-Jun-26 12:00:00 GMT", "", std::nullopt},
      {"Mon Jun 15 12:00:00 2026", "", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 +0200", "", std::nullopt},
      {"Mon, 31 Jun 2026 12:00:00 GMT", "", std::nullopt},
      {"Mon, 15 Jun 2026 24:00:00 GMT", "", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"({"utc_datetime": "2026-06-15T12:00:00"})", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"({"utc_datetime": 5})", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"({"utc_datetime": "2026-02-30T12:00:00Z"})", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"({"utc_datetime": "2026-06-15T12:00:00Z")", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"({"time": "noon"})", std::nullopt},
      {"Mon, 15 Jun 2026 12:00:00 GMT", R"([1781524800])", std::nullopt},
      {"", R"({"unixtime": "soon"})", std::nullopt},
      {"", R"({"unixtime": 1e300})", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " | " + c.body);
    std::string why;
    auto t = read_clock_answer(c.header, c.body, why);
    EXPECT_EQ(t, c.expected);
    // The reason is filled in exactly when no time comes back.
    EXPECT_EQ(why.empty(), c.expected.has_value()) << why;
  }
}

TEST(ClockAnswer, WritesWhatItReads) {
  EXPECT_EQ(http_date(kNoon), "Mon, 15 Jun 2026 12:00:00 GMT");
  // Offsets are minutes east of UTC: noon plus 13 hours is 01:00 on the 16th, and 120 minutes more
  // make it 03:00.
  EXPECT_EQ(iso_time(kNoon + 13 * 3600, 120), "2026-06-16T03:00:00+02:00");
  EXPECT_EQ(iso_time(kNoon, -330), "2026-06-15T06:30:00-05:30");
  // The last two are 11:59:59 on the next day and one second into a leap day.
  for (UnixSeconds t : {kNoon, kNoon + 86399, days_from_civil(2028, 2, 29) * 86400 + 1}) {
    EXPECT_EQ(parse_http_date(http_date(t)), t);
    for (int offset : {0, 120, -330}) EXPECT_EQ(parse_iso_time(iso_time(t, offset)), t);
  }
}

TEST(ClockAnswer, DateNumbersAndTimesOfDayAreUtc) {
  EXPECT_EQ(date_number(kNoon), 20260615);
  EXPECT_EQ(time_of_day(kNoon), "12:00:00");
  // One second before midnight still belongs to the 15th; the next second changes both the date
  // and the time.
  EXPECT_EQ(date_number(kNoon + 12 * 3600 - 1), 20260615);
  EXPECT_EQ(time_of_day(kNoon + 12 * 3600 - 1), "23:59:59");
  EXPECT_EQ(date_number(kNoon + 12 * 3600), 20260616);
  EXPECT_EQ(time_of_day(kNoon + 12 * 3600), "00:00:00");
  // Leap day and year ends.
  EXPECT_EQ(date_number(days_from_civil(2028, 2, 29) * 86400), 20280229);
  EXPECT_EQ(date_number(days_from_civil(2026, 12, 31) * 86400 + 86399), 20261231);
  EXPECT_EQ(date_number(days_from_civil(2027, 1, 1) * 86400), 20270101);
}

}  // namespace
}  // namespace sg
