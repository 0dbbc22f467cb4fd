// The screen fade: darkens the screen over game time, then loads a scene, once. It is drawn over
// everything in the GUI pass. Because it runs on game time it stands still at a time scale of 0, so
// a caller leaving a paused game restores the time scale first.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/component.hpp"

namespace sg {

class FadeTransition : public Component {
 public:
  SG_FIELDS_BEGIN(FadeTransition);
  SG_FIELD(float, duration) = 0.5f;  ///< seconds of game time from clear to black; 0 or less: at once
  SG_STATE(std::string, target);     ///< the scene the running fade loads ("" when idle)
  SG_STATE(float, alpha) = 0;        ///< the darkness drawn this frame, 0..1
  SG_STATE(bool, loadRequested) = false;
  SG_FIELDS_END();

  static void describe(ClassBuilder<FadeTransition>& c);

  /// Starts fading out to `scene`. False, with a log line, while a fade is already running (the
  /// first one goes on) or when `scene` is not in the build list (nothing starts, the scene stays).
  /// A scene that fails to read leaves the old one up and the screen clear.
  bool FadeTo(std::string_view scene);
  /// Whether a fade is running (from the request until the new scene has replaced this one).
  bool fading() const { return !target.empty(); }

  void on_frame();
  void on_gui();

  /// Drawing depth of the fade: in front of every other GUI call.
  static constexpr int kDepth = -100000;

 private:
  void fade_action(const std::string& scene) { FadeTo(scene); }  // the "FadeTo" action of controls
};

}  // namespace sg
