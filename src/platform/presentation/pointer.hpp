// Press, drag and release on the scene object under the pointer (or the first touch). A component
// that wants them implements PointerHandler next to Component:
//     class rotate_ : public Component, public PointerHandler { void on_pointer_down(const PointerEvent&)
//     override; };
// Events go to every enabled handler on the picked object: the nearest collider under the pointer
// when the game has a physics world, else the nearest renderer. The UI takes the pointer first: a
// press over a UI element that takes hits never reaches the scene.
#pragma once

#include <functional>

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

/// One pointer event.
struct PointerEvent {
  Vec2 position;        ///< screen pixels from the bottom left
  Vec2 delta;           ///< movement since the last event, pixels
  Vec2 press_position;  ///< where the press began
  int finger = -1;      ///< touch finger id, -1 for the pointer
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  /// Pressed over this object.
  virtual void on_pointer_down(const PointerEvent&) {}
  /// Moved while pressed (wherever the pointer is now).
  virtual void on_pointer_drag(const PointerEvent&) {}
  /// Released after a press on this object (`over` says whether still over it).
  virtual void on_pointer_up(const PointerEvent&, bool /*over*/) {}
};

/// Finds the object under a screen point (from the bottom left), or null.
using Picker = std::function<SceneObject*(Game&, Vec2 screen)>;

/// Routes pointer edges to PointerHandlers (a service and system).
class PointerEvents : public System {
 public:
  explicit PointerEvents(Game& game);
  /// Replaces the picking.
  void set_picker(Picker p) { picker_ = std::move(p); }
  /// The default picking: with a physics world, the nearest collider along the main camera's ray
  /// through the point; without one, pick_by_bounds.
  static SceneObject* pick_default(Game& game, Vec2 screen);
  /// The nearest renderer whose bounds hold the point, seen by the main camera.
  static SceneObject* pick_by_bounds(Game& game, Vec2 screen);
  /// The object pressed and not yet released, or null.
  SceneObject* pressed() const { return pressed_.get(); }

  void input_received() override;

 private:
  template <class F>
  void deliver(SceneObject& o, F&& f);
  Game& game_;
  Picker picker_;
  Handle<SceneObject> pressed_;
  Vec2 press_pos_, last_pos_;
};

/// The game's pointer routing (installed, and added as a system, on first use).
PointerEvents& pointer_events_of(Game& game);

}  // namespace sg
