/*
 * Gives access to the game's shared counts, tells a listener when one changes, and turns numbers
 * into label text. `add_to_count` and `set_count` report the old and new values with the component
 * that caused the change. Writing through the reference from `count_of` reports nothing, which
 * suits copies made for display.
 */
#include "scoring/score_counts.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

std::string_view count_name(Count c) {
  // In the order of `Count`.
  static constexpr std::array<std::string_view, kCountCount> kNames = {
      "coinScore",   "coinScore_", "HeadShot",   "headValue", "TValue",
      "bottleValue", "civilValue", "cashValue_", "Dscore",    "shots",
  };
  // `none` has no entry in the table, so it is handled before indexing.
  return c == Count::none ? "none" : kNames[static_cast<size_t>(c)];
}

int32_t& count_of(Game& game, Count c) { return game.shared<ScoreCounts>()[c]; }

namespace {
void tell(Game& game, Count c, const Component& cause, int32_t was, int32_t now) {
  // Resetting a count already at its start value, or adding to one at its limit, is not reported.
  if (was == now) return;
  if (const auto& events = game.shared<ScoreEvents>().changed) events(c, cause, was, now);
}
}  // namespace

int32_t add_to_count(Game& game, Count c, int64_t by, const Component& cause) {
  int32_t& v = count_of(game, c);
  const int32_t was = v;
  // Summed in 64 bits so that the result can be clamped instead of overflowing: 2147483647 plus 5
  // stays 2147483647.
  const int64_t sum = static_cast<int64_t>(v) + by;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  v = static_cast<int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
  tell(game, c, cause, was, v);
  return v;
}

void set_count(Game& game, Count c, int32_t value, const Component& cause) {
  int32_t& v = count_of(game, c);
  const int32_t was = v;
  v = value;
  tell(game, c, cause, was, v);
}

void append_number(std::string& out, int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so it fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_number(std::string& out, float value) {
  if (value == 0) value = 0;  // -0 reads "0"
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_fixed(std::string& out, float value, int decimals) {
  // The largest float has 39 digits before the point; with sign and point, that leaves room for 23
  // decimals.
  char buf[64];
  auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

std::string float_text(float value) {
  std::string s;
  append_number(s, value);
  return s;
}

}  // namespace sg
