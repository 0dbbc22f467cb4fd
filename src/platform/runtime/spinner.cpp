// Spinner: turns its object steadily about an axis of its own.
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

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

SG_COMPONENT(Spinner);

}  // namespace sg
