// The achievement triggers and the record poster. A trigger reports its achievement when created or
// on its first frame, with no condition of its own: the scene activates it at the moment the
// achievement is earned. Every trigger is one row of the table below over one implementation.
// Results are ignored: the service keeps what counts.
#pragma once

#include "platform/runtime/component.hpp"

namespace sg {

class Game;

/// When a trigger reports.
enum class ReportWhen { Created, FirstFrame };

/// One row per trigger class: what it reports, in order (achievements by their role in game data).
struct TriggerRow {
  ReportWhen when;
  const char* role;
  double percent;
  const char* then_role = nullptr;  ///< a second report right after the first, if any
  double then_percent = 0;
};

inline constexpr TriggerRow kWelcomeRow{ReportWhen::Created, "Welcome", 100, "Sniper", 5};
inline constexpr TriggerRow kClub3Row{ReportWhen::FirstFrame, "Club3", 100};
inline constexpr TriggerRow kClub5Row{ReportWhen::FirstFrame, "Club5", 100};
inline constexpr TriggerRow kClub8Row{ReportWhen::FirstFrame, "Club8", 100};
inline constexpr TriggerRow kClub10Row{ReportWhen::FirstFrame, "Club10", 100};
inline constexpr TriggerRow kPrecisionRow{ReportWhen::FirstFrame, "Precision", 100};
inline constexpr TriggerRow kShooterRow{ReportWhen::FirstFrame, "Shooter", 100};
inline constexpr TriggerRow kSharpShooterRow{ReportWhen::FirstFrame, "SharpShooter", 100};
inline constexpr TriggerRow kSniperRow{ReportWhen::FirstFrame, "Sniper", 100};

/// Reports `percent` for the achievement with this role in the game data (the score counters and
/// count-ups report Precision through this too).
void report_achievement(Game& game, const char* role, double percent);

template <const TriggerRow& R>
class AchievementTrigger : public Component {
 public:
  void on_created() requires(R.when == ReportWhen::Created) { report(); }
  void on_first_frame() requires(R.when == ReportWhen::FirstFrame) { report(); }

 private:
  void report() {
    report_achievement(game(), R.role, R.percent);
    if (R.then_role) report_achievement(game(), R.then_role, R.then_percent);
  }
};

using WelcomeAchivement = AchievementTrigger<kWelcomeRow>;
using DAchieve1 = AchievementTrigger<kClub3Row>;
using DAchieve2 = AchievementTrigger<kClub5Row>;
using DAchieve3 = AchievementTrigger<kClub8Row>;
using DAchieve4 = AchievementTrigger<kClub10Row>;
using presision = AchievementTrigger<kPrecisionRow>;
using shooter = AchievementTrigger<kShooterRow>;
using SharpShooter = AchievementTrigger<kSharpShooterRow>;
using sniperAchive = AchievementTrigger<kSniperRow>;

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
