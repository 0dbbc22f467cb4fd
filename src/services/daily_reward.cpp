/*
 * Takes a claim button through claim, stamp, countdown and unlock, with the claim kept in the
 * store and the time taken from the network clock. A click stores "Standby" and starts CheckTime;
 * once the clock answers, update_from_clock stamps that marker or compares the stored date with
 * today's. configure then works out how much of the period is left, and on_frame drains the fill
 * by frame time. An empty fill only leads to another clock check, so the local countdown does not
 * unlock the button by itself.
 */
#include "services/daily_reward.hpp"

#include <algorithm>

#include "core/saved_state.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr std::string_view kStandby = "Standby";

/// Reads up to 9 decimal digits; false when there are none.
bool read_number(std::string_view s, size_t& at, int64_t& out) {
  // Nine digits keep the sum well inside 64 bits. A tenth stays unread where the caller expects a
  // separator or the end, so the text is rejected.
  size_t from = at;
  out = 0;
  while (at < s.size() && at - from < 9 && s[at] >= '0' && s[at] <= '9') out = out * 10 + (s[at++] - '0');
  return at > from;
}

}  // namespace

std::optional<int64_t> parse_time_span(std::string_view s) {
  size_t at = 0;
  int64_t first = 0, days = 0, h = 0, m = 0, sec = 0;
  // The first number is days or hours, and the character after it decides: "1.02:30" is 1 day, 2
  // hours, 30 minutes, while "02:30" is 2 hours, 30 minutes.
  if (!read_number(s, at, first)) return std::nullopt;
  if (at < s.size() && s[at] == '.') {  // days first
    days = first;
    ++at;
    if (!read_number(s, at, h)) return std::nullopt;
  } else {
    h = first;
  }
  if (at >= s.size() || s[at++] != ':' || !read_number(s, at, m)) return std::nullopt;
  if (at < s.size() && s[at] == ':') {
    ++at;
    if (!read_number(s, at, sec)) return std::nullopt;
    if (at < s.size() && s[at] == '.') {
      ++at;
      // The fraction must have digits but is then dropped: "10:00:05.9" gives 36005.
      int64_t fraction;
      if (!read_number(s, at, fraction)) return std::nullopt;
    }
  }
  if (at != s.size() || h > 23 || m > 59 || sec > 59) return std::nullopt;
  // For "1.02:03:04": 1 * 24 + 2 = 26 hours, 26 * 60 + 3 = 1563 minutes, 1563 * 60 + 4 = 93784
  // seconds.
  return ((days * 24 + h) * 60 + m) * 60 + sec;
}

void DailyReward::describe(ClassBuilder<DailyReward>& c) {
  c.action("rewardClicked", &DailyReward::rewardClicked)
      .action("enableButton", &DailyReward::enableButton)
      .action("disableButton", &DailyReward::disableButton);
}
SG_COMPONENT(DailyReward);

void DailyReward::set_label(std::string_view text) {
  if (timeLabel) timeLabel->text = std::string(text);
}

void DailyReward::set_button(bool usable, std::string_view text) {
  if (timerButton) timerButton->interactable = usable;
  set_label(text);
}

void DailyReward::enableButton() { set_button(true, kClaimText); }
void DailyReward::disableButton() { set_button(false, kWaitText); }

void DailyReward::show_fill() {
  // _value can lie past either end: the last countdown step may take it below 0, and a clock time
  // earlier than the stamp gives a remainder longer than the period.
  if (_progress) _progress->fill_amount = std::clamp(_value, 0.0f, 1.0f);
}

void DailyReward::on_first_frame() {
  if (read_key(game().store(), keys::timer).empty()) {
    game().log().log("==> Enableing button");
    enableButton();
  } else {
    // A "Standby" left by a session that ended before its stamp also comes this way, and this
    // check stamps it.
    disableButton();
    start_check();
  }
}

// check_ keeps its id after the routine has ended, so the runtime is asked whether it is still
// alive.
bool DailyReward::checking() const { return check_ && game().routines().alive(check_); }

void DailyReward::start_check() {
  if (checking()) return;  // one check at a time
  check_ = start_routine(CheckTime());
}

Routine DailyReward::CheckTime() {
  // The button goes off before the wait, so no claim can be clicked while the answer is pending.
  disableButton();
  set_label(kCheckingText);
  game().log().log("==> Checking for new time");
  NetworkClock& clock = network_clock_of(game());
  co_await clock.fetch();
  if (!clock.has_time()) {
    // The clock's own line says why. The button offers the retry instead of hanging on
    // "Checking the time".
    offline_ = true;
    retry_at_ = game().time().real_time + kRetrySeconds;
    set_button(true, clock.disagrees() ? kDisagreeText : kOfflineText);
    co_return;
  }
  // Must be cleared once the clock answers, or rewardClicked would keep treating a click as a
  // retry and not as a claim.
  offline_ = false;
  update_from_clock();
  game().log().log("==> Time check complete!");
}

void DailyReward::update_from_clock() {
  NetworkClock& clock = network_clock_of(game());
  PersistentStore& store = game().store();
  std::string timer = read_key(store, keys::timer);
  // Tested before the date, because _date still holds the previous claim's day: compared first, it
  // could pass for an earlier day and offer the reward again without a stamp.
  if (timer == kStandby) {
    write_key(store, keys::timer, clock.current_time());
    write_key(store, keys::date, clock.current_date());
    game().log().log("Day had passed - configuring now");
    configure();
    return;
  }
  if (timer.empty()) {  // the store was wiped while the check ran: nothing is claimed
    enableButton();
    return;
  }
  int32_t stored = read_key(store, keys::date);
  // The day alone decides here: after a claim at 23:50 with a period of 3 hours, a check at 00:05
  // already unlocks.
  if (stored < clock.current_date()) {
    game().log().log("Day has passed");
    enableButton();
  } else if (stored == clock.current_date()) {
    game().log().log("Same Day - configuring now");
    configure();
  } else {
    // A claim stamped with a date the clock has not reached (an earlier build believed an endpoint
    // that ran ahead) would lock the reward until that day: it is dropped, and the reward is
    // claimable again.
    game().log().log("error with date");
    game().log().log("DailyReward: the stored claim date " + std::to_string(stored) +
                     " is after the clock's date " + std::to_string(clock.current_date()) +
                     "; the claim is cleared and the reward can be claimed");
    write_key(store, keys::timer, "");
    write_key(store, keys::date, 0);
    _timerIsReady = false;
    enableButton();
  }
}

void DailyReward::lock(std::string line) {
  game().log().log(std::move(line));
  // Keeps on_frame from counting down on values that configure did not get to compute.
  _timerIsReady = false;
  disableButton();
}

// Subtracts two times of day, which only works within one day, so it is called right after a stamp
// or when the stored date equals the clock's.
void DailyReward::configure() {
  std::string timer = read_key(game().store(), keys::timer);
  std::optional<int64_t> start = parse_time_span(timer);
  if (!start) {
    lock("DailyReward: the stored \"_timer\" is not a time of day: \"" + timer.substr(0, 64) + "\"");
    return;
  }
  std::string period_text =
      std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
  // Parsing the fields as text gives them the limits of a time of day: 23:59:59 passes, 24:0:0
  // does not.
  std::optional<int64_t> period =
      hours >= 0 && minutes >= 0 && seconds >= 0 ? parse_time_span(period_text) : std::nullopt;
  if (!period) {
    lock("DailyReward: the waiting period " + period_text +
         " is not a time of day (hours 0-23, minutes and "
         "seconds 0-59)");
    return;
  }
  std::optional<int64_t> now = parse_time_span(network_clock_of(game()).current_time());
  if (!now) {
    lock("DailyReward: the clock's time of day cannot be read");
    return;
  }
  // Claimed at 10:00:00 (36000), now 10:45:00 (38700), period 1:00:00 (3600): elapsed is 2700,
  // remaining 900 and the fill 0.25.
  int64_t elapsed = *now - *start;
  int64_t remaining = *period - elapsed;
  _startTime = static_cast<double>(*start);
  _endTime = static_cast<double>(*period);
  _remainingTime = static_cast<double>(remaining);
  // remaining / period; a period of 0 is over at once.
  _value = *period > 0 ? static_cast<float>(_remainingTime / _endTime) : 0.0f;
  show_fill();
  if (elapsed >= *period) {
    _timerComplete = true;
    enableButton();
  } else {
    _timerComplete = false;
    disableButton();
    _timerIsReady = true;
  }
}

void DailyReward::rewardClicked() {
  if (offline_) {  // the button offers a retry, not a claim
    start_check();
    return;
  }
  game().log().log("==> Claim Button Clicked");
  game().log().log("YOU EARN " + std::to_string(RewardToEarn) + " REWARDS");
  // Only the marker is written, since the stamp needs the clock's answer. If the clock cannot be
  // reached, the claim stays in the store and a later check stamps it.
  write_key(game().store(), keys::timer, kStandby);
  start_check();
}

void DailyReward::report_button() {
  if (!timeLabel || !timerButton) return;
  bool usable = timerButton->interactable;
  if (timeLabel->text == shown_text_ && usable == shown_usable_) return;
  shown_text_ = timeLabel->text;
  shown_usable_ = usable;
  game().log().log("DailyReward: shows \"" + shown_text_ + "\"" + (usable ? "" : " (unusable)"));
}

void DailyReward::on_frame() {
  report_button();
  // While a check is running start_check returns at once, so this may hold for many frames without
  // starting a second one.
  if (offline_ && game().time().real_time >= retry_at_) start_check();
  // The store is read each frame as well, so wiping the claim stops the countdown.
  if (!_timerIsReady || _timerComplete || read_key(game().store(), keys::timer).empty()) return;
  // With a period of 3600 seconds, one second of frames takes 1/3600 off the fill.
  if (_endTime > 0)
    _value -= game().time().delta_time / static_cast<float>(_endTime);
  else
    _value = 0;
  show_fill();
  if (_value <= 0) {
    game().log().log("==> Validating time to make sure no speed hack!");
    start_check();
    _timerComplete = true;
  }
}

}  // namespace sg
