/*
 * Times a run, judges it against the stored record and shows both. LapTimeManager adds up the
 * frame times in the shared LapCounters; LapComplete disables that clock, reads the same counters
 * and writes the store when the lap wins; LoadLapTime later reads the store back and checks it.
 * The counters outlive a scene, so a finished lap has to be read before the next clock's first
 * frame resets them.
 */
#include "sidescenes/lap_timer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/saved_state.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "sidescenes/side_scene_events.hpp"

namespace sg {

namespace {
/// Shows `text` on the label of `box` (a box without one is said once under `field`).
void show(const Component& who, const Handle<SceneObject>& box, const char* field, const std::string& text) {
  Label* l = box ? box->get<Label>() : nullptr;
  if (l)
    l->text = text;
  else
    who.warn_once(field, std::string(field) + " is not set or carries no Label; the time is not shown there");
}

/// Minutes, seconds and tenths of `seconds`.
struct Parts {
  int minutes, seconds;
  float tenths;
};
// The whole seconds are floored once and then split, so the parts cannot disagree: 83.47 gives 1
// minute, 23 seconds and 4.7 tenths. Negative, infinite and NaN times count as 0.
Parts parts_of(float seconds) {
  double s = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  double whole = std::floor(s);
  return {static_cast<int>(whole / 60), static_cast<int>(std::fmod(whole, 60)),
          static_cast<float>((s - whole) * 10)};
}

std::string lap_words(float seconds) {
  LapText t = lap_text(parts_of(seconds).minutes, parts_of(seconds).seconds, parts_of(seconds).tenths);
  return t.minutes + t.seconds + t.tenths;
}
}  // namespace

LapText lap_text(int minutes, int seconds, float tenths) {
  char sec[16];
  std::snprintf(sec, sizeof sec, "%s%d.", seconds <= 9 ? "0" : "", seconds);
  // The tenths are cut, not rounded: 9.96 shows as 9, since rounding up to 10 would need a carry
  // into the seconds.
  int digit = std::isfinite(tenths) ? static_cast<int>(std::clamp(std::floor(tenths), 0.0f, 9.0f)) : 0;
  return {std::to_string(minutes) + ":", sec, std::to_string(digit)};
}

void LapTimeManager::on_first_frame() {
  LapCounters& c = game().shared<LapCounters>();
  c = LapCounters{};
  tell_side_scene(*this, [] { return std::string("the clock starts"); });
}

void LapTimeManager::on_frame() {
  LapCounters& c = game().shared<LapCounters>();
  c.RawTime += game().time().delta_time;
  // The parts are derived afresh from the running total each frame, so no carry between them can
  // go wrong.
  Parts p = parts_of(c.RawTime);
  c.MinuteCount = p.minutes, c.SecondCount = p.seconds, c.MilliCount = p.tenths;
  LapText t = lap_text(c.MinuteCount, c.SecondCount, c.MilliCount);
  c.MilliDisplay = t.tenths;
  show(*this, MilliBox, "MilliBox", t.tenths);
  show(*this, SecondBox, "SecondBox", t.seconds);
  show(*this, MinuteBox, "MinuteBox", t.minutes);
}

void LapComplete::on_first_frame() {
  if (LapTimeManager* clock = deactivate.get())
    clock->set_enabled(false);
  else
    warn_once("deactivate", "deactivate is not set; the clock is not stopped");
  const LapCounters& c = game().shared<LapCounters>();
  PersistentStore& store = game().store();
  // Read before anything is written, so the message at the end can still name the old record.
  RawTime = read_key(store, keys::RawTime);
  LapText t = lap_text(c.MinuteCount, c.SecondCount, c.MilliCount);
  show(*this, MinuteDisplay, "MinuteDisplay", t.minutes);
  show(*this, SecondDisplay, "SecondDisplay", t.seconds);
  show(*this, MilliDisplay, "MilliDisplay", t.tenths);
  // No record yet (0, or a stored time that is no time) or a faster lap: the lap is the record.
  bool record = !(RawTime > 0) || !std::isfinite(RawTime) || c.RawTime < RawTime;
  if (record) {
    // The four keys are written together because LoadLapTime compares the parts with the whole;
    // MilliSave keeps its fraction, such as 4.7.
    write_key(store, keys::MinSave, c.MinuteCount);
    write_key(store, keys::SecSave, c.SecondCount);
    write_key(store, keys::MilliSave, c.MilliCount);
    write_key(store, keys::RawTime, c.RawTime);
  }
  tell_side_scene(*this, [&] {
    return "lap " + lap_words(c.RawTime) +
           (record ? ", a new record" : ", the record " + lap_words(RawTime) + " stands");
  });
}

void LoadLapTime::on_first_frame() {
  const PersistentStore& store = game().store();
  MinCount = read_key(store, keys::MinSave);
  SecCount = read_key(store, keys::SecSave);
  MilliCount = read_key(store, keys::MilliSave);
  float whole = read_key(store, keys::RawTime);
  // The parts are what the screen shows; they must add up to the whole time the record is judged by.
  double sum = MinCount * 60.0 + SecCount + static_cast<double>(MilliCount) / 10;
  // A NaN in MilliCount fails both comparisons and so counts as out of range.
  bool parts_sound = MinCount >= 0 && SecCount >= 0 && SecCount < 60 && MilliCount >= 0 && MilliCount < 10;
  // A usable whole time wins over parts that disagree: 1, 23 and 4.7 add up to 83.47 and pass, but
  // with 7 tenths they make 83.7, which is 0.23 off, so RawTime is split again and shown. A store
  // of zeros passes without a warning and shows 0:00.0.
  if (std::isfinite(whole) && whole > 0 && (!parts_sound || std::fabs(sum - whole) > 0.1)) {
    warn_once("MinSave", "the stored lap's parts (MinSave " + std::to_string(MinCount) + ", SecSave " +
                             std::to_string(SecCount) + ", MilliSave " + std::to_string(MilliCount) +
                             ") do not match its RawTime " + std::to_string(whole) + " s; RawTime is shown");
    Parts p = parts_of(whole);
    MinCount = p.minutes, SecCount = p.seconds, MilliCount = p.tenths;
  } else if (!parts_sound) {
    warn_once("MinSave", "the stored lap's parts are out of range; no record is shown");
    MinCount = 0, SecCount = 0, MilliCount = 0;
  }
  LapText t = lap_text(MinCount, SecCount, MilliCount);
  show(*this, MinDisplay, "MinDisplay", t.minutes);
  show(*this, SecDisplay, "SecDisplay", t.seconds);
  show(*this, MilliDisplay, "MilliDisplay", t.tenths);
  tell_side_scene(*this, [&] { return "the record is " + t.minutes + t.seconds + t.tenths; });
}

SG_COMPONENT(LapTimeManager);
SG_COMPONENT(LapComplete);
SG_COMPONENT(LoadLapTime);

}  // namespace sg
