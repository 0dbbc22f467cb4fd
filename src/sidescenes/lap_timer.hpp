// The lap timer of a timed run: a clock of minutes, seconds and tenths on the screen, the end of the
// run (which shows the lap's time and keeps it as the record when it is the best), and the record
// screen. The record lives under "MinSave", "SecSave", "MilliSave" and "RawTime" of the saved state.
//
// The clock times each run from its own first frame, and the record is the fastest lap: a lap is
// kept when no record is stored yet (all 0) or when it is strictly faster than the stored one.
#pragma once

#include <string>

#include "platform/base/handle.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The running clock's counts, shared by the whole running game (they outlive scene changes).
struct LapCounters {
  int MinuteCount = 0;
  int SecondCount = 0;   ///< within the minute
  float MilliCount = 0;  ///< tenths within the second, 0 up to 10
  std::string MilliDisplay;
  float RawTime = 0;  ///< seconds of this run
};

/// A lap time as the screens show it: "M:", "SS." (a leading 0 below ten) and the tenths digit.
struct LapText {
  std::string minutes, seconds, tenths;
};
LapText lap_text(int minutes, int seconds, float tenths);

/// The running clock: from its first frame, every frame adds the frame's game time, carries tenths
/// into seconds and seconds into minutes, and shows them on the labels of `MinuteBox`, `SecondBox`
/// and `MilliBox`.
class LapTimeManager : public Component {
 public:
  SG_FIELDS_BEGIN(LapTimeManager);
  SG_FIELD(Handle<SceneObject>, MinuteBox);
  SG_FIELD(Handle<SceneObject>, SecondBox);
  SG_FIELD(Handle<SceneObject>, MilliBox);
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();
};

/// The end of the run (its object is activated at the finish): on its first frame it stops the clock
/// (`deactivate`), shows the lap's time and keeps it as the record when it is the best.
class LapComplete : public Component {
 public:
  SG_FIELDS_BEGIN(LapComplete);
  SG_FIELD(Handle<SceneObject>, MinuteDisplay);
  SG_FIELD(Handle<SceneObject>, SecondDisplay);
  SG_FIELD(Handle<SceneObject>, MilliDisplay);
  SG_FIELD(Handle<LapTimeManager>, deactivate);
  SG_STATE(float, RawTime) = 0;  ///< the stored record read at the end, seconds
  SG_FIELDS_END();
  void on_first_frame();
};

/// The record screen: on its first frame shows the stored lap. Parts that do not add up to the
/// stored whole time ("RawTime") are said once, and the whole time is shown.
class LoadLapTime : public Component {
 public:
  SG_FIELDS_BEGIN(LoadLapTime);
  SG_FIELD(Handle<SceneObject>, MinDisplay);
  SG_FIELD(Handle<SceneObject>, SecDisplay);
  SG_FIELD(Handle<SceneObject>, MilliDisplay);
  SG_STATE(int, MinCount) = 0;
  SG_STATE(int, SecCount) = 0;
  SG_STATE(float, MilliCount) = 0;
  SG_FIELDS_END();
  void on_first_frame();
};

}  // namespace sg
