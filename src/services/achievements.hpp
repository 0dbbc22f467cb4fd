// The achievement triggers and the record poster. A trigger reports its achievement when created or
// on its first frame, with no condition of its own: the scene activates it at the moment the
// achievement is earned. Every trigger is one row of the table below over one implementation.
// Results are ignored: the service keeps what counts.
#pragma once

#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Game;

/// When a trigger reports.
enum class ReportWhen { Created, FirstFrame };

/// What tells the trigger classes apart: one row per class, read across as "at WHEN, report ROLE at
/// PERCENT, then THEN_ROLE at THEN_PERCENT" (achievements by their role in game data).
struct TriggerRow {
  const char* name;
  ReportWhen when;
  const char* role;
  double percent;
  const char* then_role = nullptr;  ///< a second report right after the first, if any
  double then_percent = 0;
};

// clang-format off
inline constexpr TriggerRow kAchievementTriggers[] = {
  {.name = "WelcomeAchivement", .when = ReportWhen::Created,    .role = "Welcome",      .percent = 100, .then_role = "Sniper", .then_percent = 5},
  {.name = "DAchieve1",         .when = ReportWhen::FirstFrame, .role = "Club3",        .percent = 100},
  {.name = "DAchieve2",         .when = ReportWhen::FirstFrame, .role = "Club5",        .percent = 100},
  {.name = "DAchieve3",         .when = ReportWhen::FirstFrame, .role = "Club8",        .percent = 100},
  {.name = "DAchieve4",         .when = ReportWhen::FirstFrame, .role = "Club10",       .percent = 100},
  {.name = "presision",         .when = ReportWhen::FirstFrame, .role = "Precision",    .percent = 100},
  {.name = "shooter",           .when = ReportWhen::FirstFrame, .role = "Shooter",      .percent = 100},
  {.name = "SharpShooter",      .when = ReportWhen::FirstFrame, .role = "SharpShooter", .percent = 100},
  {.name = "sniperAchive",      .when = ReportWhen::FirstFrame, .role = "Sniper",       .percent = 100},
};
// clang-format on

/// Reports `percent` for the achievement with this role in the game data (the score counters and
/// count-ups report Precision through this too).
void report_achievement(Game& game, const char* role, double percent);

template <ClassName N>
class AchievementTrigger : public Component {
  static constexpr const TriggerRow& R = row_named(kAchievementTriggers, N.view());

 public:
  void on_created() requires(R.when == ReportWhen::Created) { report(); }
  void on_first_frame() requires(R.when == ReportWhen::FirstFrame) { report(); }

 private:
  void report() {
    report_achievement(game(), R.role, R.percent);
    if (R.then_role) report_achievement(game(), R.then_role, R.then_percent);
  }
};

/// One action per achievement, each reporting it at 100.
class myAchivements : public Component {
 public:
  static void describe(ClassBuilder<myAchivements>& c);
  void Welcome();
  void Precision();
  void Shooter();
  void SharpShooter();
  void Club3();
  void Club5();
  void Club8();
  void Club10();
  void Sniper();
};

/// Posts the stored "Highscore" to the score leaderboard, then "DistanceMax" to the distance
/// leaderboard, on its first frame.
class Save_Records : public Component {
 public:
  void on_first_frame();
};

}  // namespace sg
