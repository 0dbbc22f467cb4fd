// The input timeline: scripted input for headless runs (keys, pointer, touches, gyroscope and calls
// of components' public actions), applied at the start of given frames or game times.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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
    Call
  };

  struct Event {
    uint64_t frame = 0;  // 1 = the first frame; 0 when `time` is used
    double time = -1;    // game time in seconds; < 0 when `frame` is used
    Kind kind = Kind::KeyDown;
    std::string text;         // key name; Call: object path
    std::string cls, action;  // Call
    Value arg;                // Call: the argument (null for none)
    int id = 0;               // button or finger
    Vec2 pos;
    float amount = 0;
    bool canceled = false;
    Quat attitude;
    Vec3 rate;
    SourceLoc loc;
  };

  /// Parses timeline text; nothing and `error` ("file:line:column: what") when it is not sound.
  static std::optional<InputTimeline> parse(std::string_view text, const std::string& file_name,
                                            std::string& error);
  /// Reads and parses a timeline file.
  static std::optional<InputTimeline> load(const std::filesystem::path& file, std::string& error);

  /// Feeds every event that is due in the frame now starting into `game`; call it from
  /// `Game::input_source`. A call that finds no object, component or action logs a line.
  void apply(Game& game);
  /// Installs this timeline as `game`'s input source (the game keeps a copy).
  void attach(Game& game) const;

  const std::vector<Event>& events() const { return events_; }
  /// Whether every event has been applied.
  bool finished() const { return next_ >= events_.size(); }

 private:
  void fire(Game& game, const Event& e);

  std::vector<Event> events_;
  std::vector<bool> done_;
  size_t next_ = 0;  // events before this one are all applied
};

}  // namespace sg
