// DemoLogger: writes debug log lines about what reaches it, so scripted runs can be followed.
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

class DemoLogger : public Component {
 public:
  std::string Message;             ///< logged on the first frame (nothing when empty)
  std::string WatchKey = "Space";  ///< presses of this key are logged ("" watches none)
  bool LogClicks = true;           ///< log presses of the left pointer button with the pointer position

  static void describe(ClassBuilder<DemoLogger>& c) {
    c.field("Message", &DemoLogger::Message)
        .field("WatchKey", &DemoLogger::WatchKey)
        .field("LogClicks", &DemoLogger::LogClicks)
        .action("Say", &DemoLogger::Say);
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

SG_COMPONENT(DemoLogger);

}  // namespace sg
