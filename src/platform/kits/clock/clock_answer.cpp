/*
 * Reads the time out of a web answer as seconds since 1970 UTC and prints such seconds as dates
 * and times. read_clock_answer chooses the source, a JSON body before the Date header. The text
 * parsers walk their input with a Cursor and hand the fields to to_unix, which checks them and
 * counts days with days_from_civil. The printers go the other way through floor_div and
 * civil_from_days, which also handle moments before 1970. Nothing is kept between calls, and
 * failed parsing gives an empty optional.
 */
#include "platform/kits/clock/clock_answer.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/data/json.hpp"

namespace sg {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
/// Years outside this range are not read at all (the clock's sanity window is narrower).
constexpr int kFirstYear = 1970, kLastYear = 9999;

/// A cursor over text that reads fixed-width fields.
struct Cursor {
  std::string_view s;
  // Never passes s.size(): digits subtracts it from the size and word hands it to substr, which
  // throws beyond the end.
  size_t at = 0;
  bool done() const { return at == s.size(); }
  // Moves on only when the character matches, so callers can try alternatives in turn, as the zone
  // and date separator checks do.
  bool lit(char c) {
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  /// Exactly `width` decimal digits.
  std::optional<int> digits(size_t width) {
    // The length is checked first, and a failed read leaves the cursor where it was.
    if (s.size() - at < width) return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
      char c = s[at + i];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    at += width;
    return v;
  }
  bool word(std::string_view w) {
    if (s.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
};

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, since it indexes the table; to_unix checks the month before it calls this.
unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

/// A checked civil date and time of day as seconds since the epoch.
std::optional<UnixSeconds> to_unix(int y, int mo, int d, int h, int mi, int s) {
  if (y < kFirstYear || y > kLastYear || mo < 1 || mo > 12) return std::nullopt;
  if (d < 1 || static_cast<unsigned>(d) > days_in_month(y, static_cast<unsigned>(mo))) return std::nullopt;
  // 60 is a leap second: read as the last second of the minute.
  if (h > 23 || mi > 59 || s > 60) return std::nullopt;
  if (s == 60) s = 59;
  // The 64-bit day length widens the sum. 1970-01-02 00:01:05 gives 1 * 86400 + 60 + 5 = 86465.
  return days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kSecondsPerDay + h * 3600 +
         mi * 60 + s;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

// The inverse of days_from_civil. Years are counted from 1 March, which puts the leap day last,
// and grouped in 400-year eras of 146097 days. Day 0 becomes 719468: era 4, day 135080 of the era,
// year 369 of it, day 306 of that year, which is 1 January 1970.
Civil civil_from_days(int64_t z) {
  z += 719468;
  // Division truncates toward zero, so negative values are shifted first to round down to the
  // earlier era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. Day 1460 of an era gives 1459 / 365 = 3, so 29
  // February stays in the fourth year instead of opening the fifth.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months run from March = 0, and each five months from March span 153 days.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  return {m <= 2 ? y + 1 : y, m, d};
}

// Rounds down where plain division rounds toward zero: one second before 1970 gives day -1, not
// day 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: the months before April (index 1) give (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<UnixSeconds> parse_http_date(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  Cursor c{trim(text)};
  bool day_ok = false;
  // The first match stops further reads. The name only has to be a weekday; it is not compared
  // with the date.
  for (auto d : kDays) day_ok = day_ok || c.word(d);
  if (!day_ok || !c.lit(',') || !c.lit(' ')) return std::nullopt;
  auto day = c.digits(2);
  if (!day || !c.lit(' ')) return std::nullopt;
  int month = 0;
  for (int i = 0; i < 12 && month == 0; ++i)
    if (c.word(kMonths[static_cast<size_t>(i)])) month = i + 1;
  if (month == 0 || !c.lit(' ')) return std::nullopt;
  auto year = c.digits(4);
  if (!year || !c.lit(' ')) return std::nullopt;
  auto h = c.digits(2);
  if (!h || !c.lit(':')) return std::nullopt;
  auto mi = c.digits(2);
  if (!mi || !c.lit(':')) return std::nullopt;
  auto s = c.digits(2);
  if (!s || !c.word(" GMT") || !c.done()) return std::nullopt;
  return to_unix(*year, month, *day, *h, *mi, *s);
}

std::optional<UnixSeconds> parse_iso_time(std::string_view text) {
  Cursor c{trim(text)};
  auto y = c.digits(4);
  if (!y || !c.lit('-')) return std::nullopt;
  auto mo = c.digits(2);
  if (!mo || !c.lit('-')) return std::nullopt;
  auto d = c.digits(2);
  if (!d || !(c.lit('T') || c.lit('t') || c.lit(' '))) return std::nullopt;
  auto h = c.digits(2);
  if (!h || !c.lit(':')) return std::nullopt;
  auto mi = c.digits(2);
  if (!mi || !c.lit(':')) return std::nullopt;
  auto s = c.digits(2);
  if (!s) return std::nullopt;
  // The fraction is read and dropped. A 13th digit stays unread and then fails the zone check.
  if (c.lit('.')) {
    size_t from = c.at;
    while (c.at < c.s.size() && c.at - from < 12 && c.s[c.at] >= '0' && c.s[c.at] <= '9') ++c.at;
    if (c.at == from) return std::nullopt;
  }
  int64_t offset = 0;
  if (c.lit('Z') || c.lit('z')) {
  } else if (c.at < c.s.size() && (c.s[c.at] == '+' || c.s[c.at] == '-')) {
    int sign = c.s[c.at] == '-' ? -1 : 1;
    ++c.at;
    auto oh = c.digits(2);
    if (!oh) return std::nullopt;
    // The colon is optional, so +05:30 and +0530 both pass, but the minutes are required.
    c.lit(':');
    auto om = c.digits(2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset = sign * (*oh * 3600 + *om * 60);
  } else {
    return std::nullopt;
  }
  if (!c.done()) return std::nullopt;
  // The year range applies to the local time, so 1970-01-01T00:00:00+01:00 is accepted and gives
  // -3600.
  auto local = to_unix(*y, *mo, *d, *h, *mi, *s);
  if (!local) return std::nullopt;
  return *local - offset;  // local time = UTC + offset
}

// `why` is written only on failure. A body starting with { or [ settles the result: if it can't be
// used, the Date header is not tried. Other bodies, such as HTML, are ignored.
std::optional<UnixSeconds> read_clock_answer(std::string_view date_header, std::string_view body,
                                             std::string& why) {
  std::string_view b = trim(body);
  if (!b.empty() && (b.front() == '{' || b.front() == '[')) {
    std::string error;
    std::optional<Value> j = parse_json(b, "clock answer", error);
    if (!j || !j->is_map()) {
      why = "the body looks like JSON but is not a JSON object";
      return std::nullopt;
    }
    if (const Value* t = j->find("unixtime")) {
      // A whole number of seconds as written; a fraction is cut to the second before it (and
      // beyond 1e15 s no clock is meant).
      if (t->is_number() && t->integral && std::abs(t->number) < 9.2e18)
        return static_cast<UnixSeconds>(t->number);
      if (t->is_number() && std::isfinite(t->number) && std::abs(t->number) < 1e15)
        return static_cast<UnixSeconds>(std::floor(t->number));
      why = "\"unixtime\" is not a number of seconds";
      return std::nullopt;
    }
    // The first key present decides, even when its value is bad; `datetime` is read only if
    // `utc_datetime` is absent.
    for (const char* key : {"utc_datetime", "datetime"}) {
      const Value* t = j->find(key);
      if (!t) continue;
      if (!t->is_string()) {
        why = std::string("\"") + key + "\" is not a string";
        return std::nullopt;
      }
      auto at = parse_iso_time(t->text);
      if (!at) why = std::string("\"") + key + "\" is not an ISO 8601 time with a zone";
      return at;
    }
    why = "the JSON body has none of \"unixtime\", \"utc_datetime\", \"datetime\"";
    return std::nullopt;
  }
  if (date_header.empty()) {
    why = "the answer has no Date header and no JSON body";
    return std::nullopt;
  }
  auto t = parse_http_date(date_header);
  if (!t) why = "the Date header is not an HTTP date";
  return t;
}

// The UTC date as one number, year * 10000 + month * 100 + day: 29 February 2024 gives 20240229.
int32_t date_number(UnixSeconds t) {
  Civil c = civil_from_days(floor_div(t, kSecondsPerDay));
  return static_cast<int32_t>(c.y * 10000 + c.m * 100 + c.d);
}

std::string time_of_day(UnixSeconds t) {
  // Always 0 to 86399, also before 1970: -1 gives 86399, printed as 23:59:59.
  int64_t s = t - floor_div(t, kSecondsPerDay) * kSecondsPerDay;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return buf;
}

std::string http_date(UnixSeconds t) {
  static constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun",
                                          "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t days = floor_div(t, kSecondsPerDay);
  Civil c = civil_from_days(days);
  char buf[48];
  // The remainder of a negative day is negative, so 7 is added before indexing: day -1 gives 6,
  // Wednesday.
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04lld %s GMT", kDays[((days % 7) + 7) % 7], c.d,
                kMonths[c.m - 1], static_cast<long long>(c.y), time_of_day(t).c_str());
  return buf;
}

std::string iso_time(UnixSeconds t, int offset_minutes) {
  // Prints the local time followed by its offset: 0 with -90 minutes gives
  // 1969-12-31T22:30:00-01:30.
  UnixSeconds local = t + offset_minutes * 60LL;
  Civil c = civil_from_days(floor_div(local, kSecondsPerDay));
  // The sign is printed separately, because -30 / 60 is 0 and would lose it.
  int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%s%c%02d:%02d", static_cast<long long>(c.y), c.m, c.d,
                time_of_day(local).c_str(), offset_minutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

}  // namespace sg
