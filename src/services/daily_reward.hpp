// The daily reward: a menu button that can be claimed once, then again after a waiting period or
// on a later day, checked against the network clock so that changing the device's clock does not
// help. The claim state lives in the saved state under "_timer" and "_date".
//
// The clock is believed only within a day of the device's clock; an answer further off leaves the
// button on "Check the phone's date - tap to retry" (the endpoint or the device is wrong).
//
// The keys read as earlier builds wrote them: "_timer" is "" (never claimed), "Standby" (claimed,
// waiting for its stamp) or the clock's time of day at the claim, "HH:MM:SS"; "_date" is the
// clock's date number. Days and times are the clock's, in UTC: moving the device to another time
// zone neither gives an extra reward nor loses one. When the clock cannot be reached the button
// says so and stays usable: a tap (or the next check) tries again instead of claiming.
//
// A stored "_timer" that is not a time of day, or a period outside a day, locks the reward for the
// day with a "DailyReward: ..." line; a period of 0 is over at once. A later day unlocks before
// the stored time is read, so a bad "_timer" heals the next day. A stored date after the clock's
// (a claim stamped by an endpoint that ran ahead) is cleared with a line and the reward is
// claimable again; the clock believes an answer only within a day of the device's clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// A time span written as "[d.]h:m[:s[.fraction]]" (hours 0-23, minutes and seconds 0-59), in whole
/// seconds; nullopt for anything else.
std::optional<int64_t> parse_time_span(std::string_view text);

class DailyReward : public Component {
 public:
  // Fields, in declaration order.
  SG_FIELDS_BEGIN(DailyReward);
  SG_FIELD(Handle<Label>, timeLabel);  ///< rich-text label on the button
  SG_FIELD(Handle<Button>, timerButton);
  SG_FIELD(Handle<Image>, _progress);  ///< fill: the part of the waiting period still to go
  SG_FIELD(int, hours) = 0;            ///< the waiting period, less than a day
  SG_FIELD(int, minutes) = 0;
  SG_FIELD(int, seconds) = 0;
  SG_STATE(bool, _timerComplete) = false;  ///< the period is over and the button is on
  SG_STATE(bool, _timerIsReady) = false;   ///< the countdown is configured and may run
  SG_STATE(double, _startTime) = 0;        ///< time of day of the last claim, seconds
  SG_STATE(double, _endTime) = 0;          ///< the waiting period, seconds
  SG_STATE(double, _remainingTime) = 0;    ///< the part of the period left at the last check, seconds
  SG_STATE(float, _value) = 1;             ///< the fill fraction
  SG_FIELD(int, RewardToEarn) = 0;         ///< named in the claim's log line only

 private:
  SG_STATE(bool, offline_) = false;  // the clock could not be reached: the button offers a retry
  SG_STATE(double, retry_at_) = 0;   // real time of the next automatic retry while offline
  SG_FIELDS_END();

 public:
  /// Texts the button shows.
  static constexpr std::string_view kClaimText = "Get 20 XP", kWaitText = "+ 20 XP",
                                    kCheckingText = "Checking the time",
                                    kOfflineText = "No connection - tap to retry",
                                    kDisagreeText = "Check the phone's date - tap to retry";
  /// While the clock cannot be reached, a new check is made this often (real seconds).
  static constexpr float kRetrySeconds = 30;

  static void describe(ClassBuilder<DailyReward>& c);
  void on_first_frame();
  void on_frame();

  /// The claim button's action (also the retry while the clock cannot be reached).
  void rewardClicked();
  /// Sets the button usable with "Get 20 XP".
  void enableButton();
  /// Sets the button unusable with "+ 20 XP".
  void disableButton();

  /// Whether the last check could not reach the clock.
  bool offline() const { return offline_; }
  /// Whether a clock check is under way.
  bool checking() const;

 private:
  Routine CheckTime();
  void start_check();
  void update_from_clock();
  void configure();
  void lock(std::string line);
  void set_label(std::string_view text);
  void set_button(bool usable, std::string_view text);
  void show_fill();
  /// Writes a "DailyReward: shows ..." line when the button's text or usability changed (once a
  /// frame), so a headless run shows each state.
  void report_button();

  RoutineId check_;
  std::string shown_text_;  // what the last "shows" line said
  bool shown_usable_ = false;
};

}  // namespace sg
