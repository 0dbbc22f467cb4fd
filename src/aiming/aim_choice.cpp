/*
 * Keeps the chosen aimer at work on an object and lets the player change it from a settings panel.
 * The choice lives in the shared AimSettings; AimerChoice asks for it every frame and rebuilds the
 * aimer when the answer differs from the mode last asked for. A panel with no AimerChoice can
 * therefore just store a mode, and an AimerChoice elsewhere picks it up on its next frame. The
 * first frame has to run before on_frame, since it fills the settings pointer.
 */
#include "aiming/aim_choice.hpp"

#include <cstdio>

#include "platform/classes/registry.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
const char* mode_text(int m) {
  switch (m) {
    case static_cast<int>(AimMode::Attitude):
      return "gyroscope (attitude)";
    case static_cast<int>(AimMode::Rate):
      return "gyroscope (rate)";
    default:
      return "touch look";
  }
}
}  // namespace

// ---- AimerChoice

void AimerChoice::describe(ClassBuilder<AimerChoice>& c) {
  c.action("SetMode", &AimerChoice::SetMode).action("NextMode", &AimerChoice::NextMode);
}

// Serves as the fallback while the player has stored no choice; a Mode outside 0 to 2 counts as
// touch look, so the cast never yields an unnamed value.
AimMode AimerChoice::scene_mode() const {
  return Mode >= 0 && Mode <= 2 ? static_cast<AimMode>(Mode) : AimMode::Touch;
}

void AimerChoice::on_first_frame() {
  settings_ = &aim_settings_of(game());
  if (Mode < 0 || Mode > 2)
    game().log().log("AimerChoice on '" + object().path() + "': Mode " + std::to_string(Mode) +
                     " is none of 0 (touch look), 1 (attitude) and 2 (rate): touch look");
  apply(settings_->mode(scene_mode()));
}

void AimerChoice::on_frame() {
  if (!NextKey.empty() && game().input().key_down(NextKey)) NextMode();
  // The settings screen may have changed the choice.
  AimMode wanted = settings_->mode(scene_mode());
  // Compares with asked_, not current: when the aimer's class is not registered, current falls
  // back to touch while asked_ keeps the wish. Comparing current would retry and log on every
  // frame.
  if (static_cast<int>(wanted) != asked_) apply(wanted);
}

void AimerChoice::on_enabled() {
  // The handle is empty under touch look and before the first frame, hence the check.
  if (Component* a = aimer_.get()) a->set_enabled(true);
}

void AimerChoice::on_disabled() {
  if (Component* a = aimer_.get()) a->set_enabled(false);
}

void AimerChoice::SetMode(int mode) {
  if (mode < 0 || mode > 2) {
    game().log().log("AimerChoice on '" + object().path() + "': no aimer " + std::to_string(mode) +
                     " (0 touch look, 1 attitude, 2 rate): the aimer stays");
    return;
  }
  aim_settings_of(game()).set_mode(static_cast<AimMode>(mode));
  if (current >= 0) apply(static_cast<AimMode>(mode));  // else the first frame applies it
}

// Removes the old aimer before adding the new one, so two never turn the view together. Setting
// asked_ here also keeps on_frame from applying the same mode again after SetMode.
void AimerChoice::apply(AimMode m) {
  if (Component* old = aimer_.get()) {
    old->set_enabled(false);
    game().destroy(*old);
  }
  aimer_ = nullptr;
  aimerClass.clear();
  current = asked_ = static_cast<int>(m);
  if (m != AimMode::Touch) {
    const std::string& cls = m == AimMode::Attitude ? AttitudeAimer : RateAimer;
    const ClassInfo* info = Registry::find(cls);
    if (info) {
      aimer_ = &object().add(*info);
      aimerClass = cls;
      // A mode can change while this component is disabled; the new aimer then starts disabled and
      // on_enabled wakes it.
      if (!enabled()) aimer_->set_enabled(false);
    } else {
      game().log().log("AimerChoice on '" + object().path() + "': no component class \"" + cls +
                       "\": touch look instead");
      current = static_cast<int>(AimMode::Touch);
    }
  }
  // Decided by the aimer that really exists, so a failed class lookup also leaves the player with
  // touch look.
  if (FirstPersonRig* rig = Rig.get()) rig->TouchLook = !aimer_;
}

SG_COMPONENT(AimerChoice);

// ---- AimSettingsPanel

void AimSettingsPanel::describe(ClassBuilder<AimSettingsPanel>& c) {
  c.action("Toggle", &AimSettingsPanel::Toggle).action("Calibrate", &AimSettingsPanel::Calibrate);
}

void AimSettingsPanel::Calibrate() { aim_settings_of(game()).request_calibration(); }

void AimSettingsPanel::on_frame() {
  if (!ToggleKey.empty() && game().input().key_down(ToggleKey)) Toggle();
}

void AimSettingsPanel::on_gui() {
  if (!Open) return;
  AimSettings& s = aim_settings_of(game());
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  constexpr float kWidth = 420, kMargin = 20;
  // The area hugs the right edge: on a 1920 by 1080 screen it starts at x = 1920 - 420 - 20 = 1480
  // and is 1080 - 40 = 1040 high.
  gui.begin_area(Rect{static_cast<float>(screen.width) - kWidth - kMargin, kMargin, kWidth,
                      static_cast<float>(screen.height) - 2 * kMargin});
  gui.layout_label("Aiming");
  if (gui.layout_button("Calibrate")) Calibrate();
  AimerChoice* choice = Choice.get();
  int mode = choice ? choice->current : static_cast<int>(s.mode(AimMode::Touch));
  if (gui.layout_button(std::string("Aimer: ") + mode_text(mode))) {
    // Before the choice's first frame current is -1, which shows as touch look and steps to (-1 +
    // 1) % 3 = 0.
    int next = (mode + 1) % 3;
    choice ? choice->SetMode(next) : s.set_mode(static_cast<AimMode>(next));
  }
  if (gui.layout_button(s.zoom_scaled() ? "Look follows the zoom: on" : "Look follows the zoom: off"))
    s.set_zoom_scaled(!s.zoom_scaled());
  char text[64];
  std::snprintf(text, sizeof text, "Dead zone: %.2f rad/s", static_cast<double>(s.dead_zone()));
  gui.layout_label(text);
  // The setter clamps, so pressing minus at 0 stays at 0. The label above was built before the
  // click and shows the new value on the next pass.
  if (gui.layout_button("Dead zone -")) s.set_dead_zone(s.dead_zone() - kDeadZoneStep);
  if (gui.layout_button("Dead zone +")) s.set_dead_zone(s.dead_zone() + kDeadZoneStep);
  gui.layout_label("Hold LeftShift or HOLD to move the phone without the view");
  // Closing takes effect on the next pass; this one still reaches end_area, which keeps the begin
  // and end calls paired.
  if (gui.layout_button("Close")) Open = false;
  gui.end_area();
}

SG_COMPONENT(AimSettingsPanel);

}  // namespace sg
