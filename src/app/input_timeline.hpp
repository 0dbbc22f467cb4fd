// The input timeline: scripted input for headless runs (keys, pointer, touches, gyroscope, presses of
// on-screen controls, the time scale and calls of components' public actions), applied at the start
// of given frames or game times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/base/value.hpp"

namespace sg {

class Game;

class InputTimeline {
 public:
  enum class Kind {
    KeyDown,
    KeyUp,
    Pointer,
    ButtonDown,
    ButtonUp,
    Scroll,
    TouchBegin,
    TouchMove,
    TouchEnd,
    Gyro,
    Press,      // an on-screen control, by name: a finger comes down on it
    Release,    // ... and leaves it
    TimeScale,  // sets the game's time scale
    Call
  };

  struct Event {
    uint64_t frame = 0;  // 1 = the first frame; 0 when `time` is used
    double time = -1;    // game time in seconds; < 0 when `frame` is used
    Kind kind = Kind::KeyDown;
    std::string text;         // key name; Press, Release: control name; Call: object path
    std::string cls, action;  // Call
    Value arg;                // Call: the argument (null for none)
    int id = 0;               // button or finger
    Vec2 pos;
    float amount = 0;  // Scroll: wheel steps; TimeScale: the scale
    bool canceled = false;
    Quat attitude;
    Vec3 rate;
    bool turning = false;  // Gyro without an attitude: the attitude turns at `rate` every frame
    SourceLoc loc;
  };

  /// Parses timeline text; nothing and `error` ("file:line:column: what") when it is not sound.
  static std::optional<InputTimeline> parse(std::string_view text, const std::string& file_name,
                                            std::string& error);
  /// Reads and parses a timeline file (a regular file; a folder or a device is refused).
  static std::optional<InputTimeline> load(const std::filesystem::path& file, std::string& error);

  /// Feeds every event that is due in the frame now starting into `game`, in file order; call it
  /// from `Game::input_source`. An event that finds no object, component, action or control logs a
  /// line starting "input:" and the run goes on.
  void apply(Game& game);
  /// Installs this timeline as `game`'s input source (the game keeps a copy). With `echo`, each event
  /// applied is also printed there ("[frame 20, 0.317 s] input: press \"fire\"").
  void attach(Game& game, std::ostream* echo = nullptr) const;

  /// Where a `pointer` or touch event's point (pixels of the UI's reference screen, 1920 x 1080, from
  /// the bottom left) is on `game`'s screen: scaled like the UI about the screen's centre, so a click
  /// scripted on the headless screen lands on the same button in a window of another size, and a
  /// drag (the look moves the world by screen pixels) turns the view the same.
  static Vec2 ui_point(Game& game, Vec2 p);

  const std::vector<Event>& events() const { return events_; }
  /// Whether every event has been applied.
  bool finished() const { return next_frame_ >= by_frame_.size() && next_time_ >= by_time_.size(); }

 private:
  void fire(Game& game, const Event& e);
  void call(Game& game, const Event& e);
  void press(Game& game, const Event& e);
  void release(Game& game, const Event& e);

  std::vector<Event> events_;
  // Events by frame and by game time, each sorted (file order among equals), read from a cursor:
  // a frame costs what is due, not what waits.
  std::vector<uint32_t> by_frame_, by_time_;
  size_t next_frame_ = 0, next_time_ = 0;
  std::vector<uint32_t> due_;                         // this frame's events, reused
  std::vector<std::pair<std::string, int>> pressed_;  // controls held down: name, finger
  bool turning_ = false;                              // the last gyro event turns the attitude
  Vec3 turning_rate_;
  std::ostream* echo_ = nullptr;
};

}  // namespace sg
