// Two small components the tests and the scene benchmark place in their own scenes: LogProbe writes
// debug log lines about what reaches it, so scripted runs can be followed; Spinner turns its object
// about an axis. They are not part of the game.
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

class LogProbe : public Component {
 public:
  std::string Message;             ///< logged on the first frame (nothing when empty)
  std::string WatchKey = "Space";  ///< presses of this key are logged ("" watches none)
  bool LogClicks = true;           ///< log presses of the left pointer button with the pointer position

  static void describe(ClassBuilder<LogProbe>& c) {
    c.field("Message", &LogProbe::Message)
        .field("WatchKey", &LogProbe::WatchKey)
        .field("LogClicks", &LogProbe::LogClicks)
        .action("Say", &LogProbe::Say);
  }

  void on_first_frame() {
    if (!Message.empty()) game().log().log(Message);
  }

  void on_frame() {
    const Input& in = game().input();
    if (!WatchKey.empty() && in.key_down(WatchKey)) game().log().log(object().name() + ": key " + WatchKey);
    if (LogClicks && in.pointer_button_down(0)) {
      Vec2 p = in.pointer_position();
      game().log().log(object().name() + ": click at " + std::to_string(static_cast<int>(p.x)) + "," +
                       std::to_string(static_cast<int>(p.y)));
    }
  }

  /// Logs `text` (an on-screen control or the input timeline calls it).
  void Say(std::string text) { game().log().log(object().name() + ": " + text); }
};

class Spinner : public Component {
 public:
  Vec3 Axis{0, 1, 0};           ///< in the object's own axes
  float DegreesPerSecond = 90;  ///< of game time; negative turns the other way

  static void describe(ClassBuilder<Spinner>& c) {
    c.field("Axis", &Spinner::Axis)
        .field("DegreesPerSecond", &Spinner::DegreesPerSecond)
        .action("Reverse", &Spinner::Reverse);
  }

  void on_frame() { transform().rotate(Axis, DegreesPerSecond * game().time().delta_time, Space::Self); }

  /// Turns the other way from now on.
  void Reverse() { DegreesPerSecond = -DegreesPerSecond; }
};

SG_COMPONENT(LogProbe);
SG_COMPONENT(Spinner);

}  // namespace sg
