// Reading the current time out of a time endpoint's answer, and the two forms the game uses: a
// date number (yyyymmdd, UTC) and a time of day ("HH:MM:SS", UTC).
//
// Everything here reads outside input: each parse is bounded and a failure says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sg {

/// Seconds since 1970-01-01 00:00:00 UTC.
using UnixSeconds = int64_t;

/// An HTTP `Date` header in the IMF-fixdate form ("Sun, 06 Nov 1994 08:49:37 GMT"); nullopt when it
/// is anything else.
std::optional<UnixSeconds> parse_http_date(std::string_view text);

/// An ISO 8601 date and time with a zone: "2026-12-24T10:00:00Z", "2026-12-24T12:00:00+02:00",
/// "2026-12-24 10:00:00.123456+00:00" (a space may stand for the T; fractions are dropped; the
/// zone is required, since a time without one means nothing to the game).
std::optional<UnixSeconds> parse_iso_time(std::string_view text);

/// The current time an answer gives. A body that starts with `{` or `[` must be a JSON object
/// holding "unixtime" (seconds since 1970, UTC), or "utc_datetime" or "datetime" (`parse_iso_time`);
/// JSON that cannot be read or lacks those keys is no answer. Any other body (HTML, text, empty)
/// leaves the `Date` header, which must be an IMF-fixdate (`parse_http_date`).
std::optional<UnixSeconds> read_clock_answer(std::string_view date_header, std::string_view body,
                                             std::string& why);

/// The date number of an instant: year * 10000 + month * 100 + day, in UTC (a later day is a
/// greater number).
int32_t date_number(UnixSeconds t);
/// The time of day of an instant in UTC, "HH:MM:SS".
std::string time_of_day(UnixSeconds t);
/// An instant as an HTTP Date header writes it ("Thu, 24 Dec 2026 10:00:00 GMT").
std::string http_date(UnixSeconds t);
/// An instant in ISO 8601 in the zone `offset_minutes` east of UTC ("2026-12-24T12:00:00+02:00").
std::string iso_time(UnixSeconds t, int offset_minutes = 0);
/// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d);

}  // namespace sg
