// The level's clocks: whole-second countdowns with a label and an end text, the level countdown
// whose remaining seconds (`addtime`) hits, bonuses and adverts raise, its variant with a low-time
// warning, the time adders, and the paid continue offer. All run on game time, so they stand still
// at a time scale of 0.
#pragma once

#include <cstdint>

#include "platform/base/handle.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

class Game;

// ----- Whole-second countdowns

/// One row per countdown class: its label's prefix and end text, and whether it switches an
/// object off at the end.
struct SecondsCountdownRow {
  const char* prefix;
  const char* end_text;
  bool disables;
};

/// Counts `timeLeft` down by one every second of game time until 0, then shows its end text.
template <const SecondsCountdownRow& R>
class SecondsCountdown : public Component {
 public:
  SG_FIELDS_BEGIN(SecondsCountdown);
  SG_FIELD(int32_t, timeLeft) = 5;
  SG_FIELD(Handle<Label>, countdownText);
  SG_FIELD_IF(R.disables, Handle<SceneObject>, ItemToDisable);
  SG_STATE(bool, ended) = false;
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();

 private:
  Routine LoseTime();
  RoutineId lose_time_{};
};

inline constexpr SecondsCountdownRow Timer__row{"Time Left = ", "Times Up!", false};
inline constexpr SecondsCountdownRow Timer_Disable_row{"Time : ", "Times Up!", true};
inline constexpr SecondsCountdownRow Time_Countdown_row{"GetReady ", "START", false};
using Timer_ = SecondsCountdown<Timer__row>;
using Timer_Disable = SecondsCountdown<Timer_Disable_row>;
using Time_Countdown = SecondsCountdown<Time_Countdown_row>;

// ----- Level countdowns

/// One row per level countdown class.
struct LevelCountdownRow {
  float timemax;  ///< construction default of the start seconds
  bool warning;   ///< has the low-time warning `audi` and activates `ItemToEnable` (else `ItemToDisable`)
};

/// The remaining seconds of the countdowns of one row, shared by the whole running game.
template <const LevelCountdownRow& R>
struct CountdownTime {
  float addtime = 0;
};

/// Counts the shared `addtime` down in game time and activates its time-up object below 0.
template <const LevelCountdownRow& R>
class LevelCountdown : public Component {
 public:
  SG_FIELDS_BEGIN(LevelCountdown);
  SG_FIELD_IF(R.warning, Handle<SceneObject>, audi);
  SG_FIELD(float, timemax) = R.timemax;
  SG_FIELD(Handle<Label>, ScoreText);
  SG_FIELD_IF(!R.warning, Handle<SceneObject>, ItemToDisable);  ///< activated when the time is up
  SG_FIELD_IF(R.warning, Handle<SceneObject>, ItemToEnable);    ///< activated when the time is up
  SG_FIELDS_END();

  static void describe(ClassBuilder<LevelCountdown>& c);
  void on_first_frame();
  void on_frame();
  /// Adds 5 seconds (a control's action).
  void AddTime();
};

inline constexpr LevelCountdownRow TimeCountDown_row{.timemax = 10, .warning = false};
inline constexpr LevelCountdownRow TimeCountDown2_row{.timemax = 20, .warning = true};
using TimeCountDown = LevelCountdown<TimeCountDown_row>;
using TimeCountDown2 = LevelCountdown<TimeCountDown2_row>;

/// The level countdown's remaining seconds, `addtime` of `TimeCountDown` (nothing clamps it).
float& level_addtime(Game& game);

// ----- Time adders

/// One row per adder class: seconds added (negative to take), and when.
struct TimeAdderRow {
  float seconds;
  bool on_action;          ///< by the action `addT`; otherwise once, on its first frame
  const char* anim_state;  ///< a state played on the slot `anim1` first, or null
};

template <const TimeAdderRow& R>
class TimeAdder : public Component {
 public:
  static void describe(ClassBuilder<TimeAdder>& c);
  void on_first_frame() requires(!R.on_action) { apply(); }
  /// Adds the row's seconds (the action of the rows that have one).
  void addT() { apply(); }

 private:
  void apply();
};

inline constexpr TimeAdderRow TimeCountAdd_row{10, false, nullptr};
inline constexpr TimeAdderRow TimeCountAdd2_row{2, false, nullptr};
inline constexpr TimeAdderRow TimeCountAdd3_row{3, false, nullptr};
inline constexpr TimeAdderRow TimeCountAdd6_row{6, false, nullptr};
inline constexpr TimeAdderRow TimeCountAdd10_row{15, true, nullptr};
inline constexpr TimeAdderRow TimeCounttakeaway3_row{-2, false, "tt"};
using TimeCountAdd = TimeAdder<TimeCountAdd_row>;
using TimeCountAdd2 = TimeAdder<TimeCountAdd2_row>;
using TimeCountAdd3 = TimeAdder<TimeCountAdd3_row>;
using TimeCountAdd6 = TimeAdder<TimeCountAdd6_row>;
using TimeCountAdd10 = TimeAdder<TimeCountAdd10_row>;
using TimeCounttakeaway3 = TimeAdder<TimeCounttakeaway3_row>;

// ----- Continue offer

/// Offers a continue for 500 cash; the button is unusable while the balance is short.
class buyturn : public Component {
 public:
  static constexpr int32_t kPrice = 500;
  SG_FIELDS_BEGIN(buyturn);
  SG_FIELD(Handle<SceneObject>, buyaturn);  ///< carries the continue button
  SG_FIELD(Handle<Label>, buyaturnText);
  SG_FIELD(int32_t, cashValue) = 0;  ///< a copy of the balance, refreshed every frame
  SG_FIELDS_END();

  static void describe(ClassBuilder<buyturn>& c);
  void on_frame();
  /// Pays for the continue and hides the offer.
  void buyatun();
};

}  // namespace sg
