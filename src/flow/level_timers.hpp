// The level's clocks: whole-second countdowns with a label and an end text, the level countdown
// whose remaining seconds (`addtime`) hits, bonuses and adverts raise, its variant with a low-time
// warning, the time adders, and the paid continue offer. All run on game time, so they stand still
// at a time scale of 0; the level countdowns also stand still once the level has ended.
#pragma once

#include <cstdint>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

class Game;

// ----- Whole-second countdowns

/// What tells the whole-second countdowns apart: one row per class.
struct SecondsCountdownRow {
  const char* name;
  const char* prefix;    ///< shown before the seconds left
  const char* end_text;  ///< shown once the count reaches 0
  bool disables;         ///< has `ItemToDisable`, switched off at the end
};

// clang-format off
inline constexpr SecondsCountdownRow kSecondsCountdowns[] = {
  {.name = "Timer_",         .prefix = "Time Left = ", .end_text = "Times Up!", .disables = false},
  {.name = "Timer_Disable",  .prefix = "Time : ",      .end_text = "Times Up!", .disables = true},
  {.name = "Time_Countdown", .prefix = "GetReady ",    .end_text = "START",     .disables = false},
};
// clang-format on

/// Counts `timeLeft` down by one every second of game time until 0, then shows its end text.
template <ClassName N>
class SecondsCountdown : public Component {
  static constexpr const SecondsCountdownRow& R = row_named(kSecondsCountdowns, N.view());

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

// ----- Level countdowns

/// What tells the level countdowns apart: one row per class.
struct LevelCountdownRow {
  const char* name;
  float timemax;        ///< construction default of the start seconds
  bool warns;           ///< has `audi`, shown while 5 seconds or less are left
  bool item_to_enable;  ///< its time-up object is the field `ItemToEnable` (else `ItemToDisable`)
};

// clang-format off
inline constexpr LevelCountdownRow kLevelCountdowns[] = {
  {.name = "TimeCountDown",  .timemax = 10, .warns = false, .item_to_enable = false},
  {.name = "TimeCountDown2", .timemax = 20, .warns = true,  .item_to_enable = true},
};
// clang-format on

/// The remaining seconds of the countdowns of one class, shared by the whole running game.
template <ClassName N>
struct CountdownTime {
  float addtime = 0;
};

/// Counts the shared `addtime` down in game time; below 0 it ends the level (lost, the time ran out)
/// and activates its time-up object. Time given back while that ending stands (a continue) closes
/// the time-up object and opens the level again. It stands still while the level has ended.
template <ClassName N>
class LevelCountdown : public Component {
  static constexpr const LevelCountdownRow& R = row_named(kLevelCountdowns, N.view());

 public:
  SG_FIELDS_BEGIN(LevelCountdown);
  SG_FIELD_IF(R.warns, Handle<SceneObject>, audi);
  SG_FIELD(float, timemax) = R.timemax;
  SG_FIELD(Handle<Label>, ScoreText);
  SG_FIELD_IF(!R.item_to_enable, Handle<SceneObject>, ItemToDisable);  ///< activated when the time is up
  SG_FIELD_IF(R.item_to_enable, Handle<SceneObject>, ItemToEnable);    ///< activated when the time is up
  SG_STATE(bool, timeUp) = false;  ///< the level ended because this countdown ran out
  SG_FIELDS_END();

  static void describe(ClassBuilder<LevelCountdown>& c);
  void on_first_frame();
  void on_frame();
  /// Adds 5 seconds (a control's action).
  void AddTime();

 private:
  void show_time_up(bool shown);
};

/// The level countdown's remaining seconds, `addtime` of `TimeCountDown` (nothing clamps it).
float& level_addtime(Game& game);

// ----- Time adders

/// What tells the time adders apart: one row per class.
struct TimeAdderRow {
  const char* name;
  float seconds;           ///< added to the level countdown (negative to take)
  bool on_action;          ///< by the action `addT`; otherwise once, on its first frame
  const char* anim_state;  ///< a state played on the slot `anim1` first, or null
};

// clang-format off
inline constexpr TimeAdderRow kTimeAdders[] = {
  {.name = "TimeCountAdd",       .seconds = 10, .on_action = false, .anim_state = nullptr},
  {.name = "TimeCountAdd2",      .seconds = 2,  .on_action = false, .anim_state = nullptr},
  {.name = "TimeCountAdd3",      .seconds = 3,  .on_action = false, .anim_state = nullptr},
  {.name = "TimeCountAdd6",      .seconds = 6,  .on_action = false, .anim_state = nullptr},
  {.name = "TimeCountAdd10",     .seconds = 15, .on_action = true,  .anim_state = nullptr},
  {.name = "TimeCounttakeaway3", .seconds = -2, .on_action = false, .anim_state = "tt"},
};
// clang-format on

template <ClassName N>
class TimeAdder : public Component {
  static constexpr const TimeAdderRow& R = row_named(kTimeAdders, N.view());

 public:
  static void describe(ClassBuilder<TimeAdder>& c);
  void on_first_frame() requires(!R.on_action) { apply(); }
  /// Adds the row's seconds (the action of the rows that have one).
  void addT() { apply(); }

 private:
  void apply();
};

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
