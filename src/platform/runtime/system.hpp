// The base of the engine's subsystems: the points of a frame at which the game calls them.
#pragma once

namespace sg {

class SceneObject;

/// An engine subsystem the frame calls at fixed points (physics, drawing, audio, ...). Register one
/// with `Game::add_system`; the game does not own it unless it is also a service.
class System {
 public:
  virtual ~System() = default;
  /// This frame's input has been fed (before physics and every-frame hooks): route it.
  virtual void input_received() {}
  /// Simulates one physics step of `dt` seconds of game time.
  virtual void physics_simulate(float /*dt*/) {}
  /// Delivers the contacts of the step just simulated.
  virtual void physics_contacts() {}
  /// Draws the 3D scene (before the GUI pass).
  virtual void draw_scene() {}
  /// Finishes the frame's output (after the GUI pass).
  virtual void present() {}
  /// An object is about to be freed (its components are still there).
  virtual void object_destroyed(SceneObject& /*o*/) {}
};

}  // namespace sg
