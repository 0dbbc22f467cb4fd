/*
 * Puts touch look or one gyroscope aimer on an object, and draws the panel where the player
 * changes that choice. The choice itself lives in AimSettings: the key, the actions and the panel
 * write it there, and AimerChoice::on_frame compares it with what was last asked for, so a change
 * made elsewhere is taken up too. Every switch goes through apply, which takes the old aimer off
 * before it adds the next and then sets the rig's TouchLook to match.
 */
#include "aiming/aim_choice.hpp"

#include <cmath>
#include <cstdio>

#include "aiming/attitude_aimers.hpp"
#include "aiming/rate_aimers.hpp"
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

// Null means that no row has this name, which lets aimer_feel go on to the next table's result.
template <class Row, size_t N>
const char* feel_in(const Row (&table)[N], std::string_view cls) {
  for (const Row& r : table)
    if (cls == r.name) return r.feel;
  return nullptr;
}
}  // namespace

std::string_view aimer_feel(std::string_view cls) {
  if (cls == "TurretRotation") return TurretRotation::kFeel;
  for (const char* f : {feel_in(kCalibratedAttitudes, cls), feel_in(kAttitudeMaps, cls),
                        feel_in(kRateAimers, cls), feel_in(kOffsetAimers, cls)})
    if (f) return f;
  return {};
}

// ---- AimerChoice

void AimerChoice::describe(ClassBuilder<AimerChoice>& c) {
  c.action("SetMode", &AimerChoice::SetMode).action("NextMode", &AimerChoice::NextMode);
}

AimMode AimerChoice::scene_mode() const {
  // The range is checked before the cast because Mode is a plain number from the scene: 5 reads as
  // Touch.
  return Mode >= 0 && Mode <= 2 ? static_cast<AimMode>(Mode) : AimMode::Touch;
}

// Sets settings_, which on_frame uses without a null check, so this has to run before it.
void AimerChoice::on_first_frame() {
  settings_ = &aim_settings_of(game());
  // Reported once here, since scene_mode falls back silently and is asked again in each frame.
  if (Mode < 0 || Mode > 2)
    game().log().log("AimerChoice on '" + object().path() + "': Mode " + std::to_string(Mode) +
                     " is none of 0 (touch look), 1 (attitude) and 2 (rate): touch look");
  apply(settings_->mode(scene_mode()));
}

void AimerChoice::on_frame() {
  // Counted in unscaled time, so slow motion does not keep the text on screen longer.
  if (modeShownFor > 0) modeShownFor -= game().time().unscaled_delta_time;
  // NextMode applies the new mode at once and updates asked_, so the comparison below does not
  // build the same aimer a second time.
  if (!NextKey.empty() && game().input().key_down(NextKey)) NextMode();
  // The settings screen may have changed the choice.
  AimMode wanted = settings_->mode(scene_mode());
  // The test uses asked_ and not current: if mode 2 could not be made, current is 0 while asked_
  // stays 2, and comparing current would try again and log in every frame. The second half catches
  // a new class within the same mode.
  if (static_cast<int>(wanted) != asked_ ||
      (wanted != AimMode::Touch && aimer_ && chosen_class(wanted) != aimerClass))
    apply(wanted);
}

std::string_view AimerChoice::chosen_class(AimMode m) const {
  if (m == AimMode::Touch) return {};
  const std::vector<ComponentClassName>& l = list(m);
  const std::string& mine = aim_settings_of(game()).aimer_class(m);
  // A stored class counts only if this object's list has it; otherwise the first entry is used.
  // The result points into the list and not into the stored setting, so it stays valid when
  // set_aimer_class changes that setting.
  for (const ComponentClassName& c : l)
    if (c.name == mine) return c.name;
  return l.empty() ? std::string_view{} : std::string_view(l.front().name);
}

void AimerChoice::NextFeel() {
  // Covers touch look (0), the time before the first frame (-1), and a gyroscope mode that fell
  // back to touch look.
  if (current <= 0) return;
  AimMode m = static_cast<AimMode>(current);
  const std::vector<ComponentClassName>& l = list(m);
  if (l.empty()) return;
  std::string_view now = chosen_class(m);
  size_t i = 0;
  while (i < l.size() && l[i].name != now) ++i;
  // Wraps at the end of the list: with three entries, index 2 goes to (2 + 1) % 3 = 0.
  aim_settings_of(game()).set_aimer_class(m, l[(i + 1) % l.size()].name);
  apply(m);
}

void AimerChoice::on_enabled() {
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

void AimerChoice::remove_aimer() {
  if (Component* old = aimer_.get()) {
    old->set_enabled(false);
    game().destroy(*old);
  }
  aimer_ = nullptr;
  aimerClass.clear();
  // Parents the aimer put above the object go with it; the object keeps where it looks.
  Transform* home = home_parent_ ? &home_parent_->transform() : nullptr;
  Transform* top = nullptr;
  for (Transform* p = transform().parent(); p && p != home; p = p->parent()) top = p;
  if (top) {
    transform().set_parent(home, true);
    game().destroy(top->object());
  }
}

void AimerChoice::on_gui() {
  if (modeShownFor <= 0) return;
  Gui& gui = gui_of(game());
  const Screen& s = screen_of(game());
  // The Gui is shared with whatever draws after this, so the two values changed here are put back
  // at the end.
  const Color keep_color = gui.color;
  const bool keep_under = gui.under_ui;
  gui.color = Color::white();
  gui.under_ui = true;  // part of the view: the screens of the UI stay in front of it
  GuiStyle style;
  style.font_size = static_cast<int>(std::lround(36 * s.ui_scale()));
  style.text_color = Color{1, 1, 1, 1};
  style.alignment = TextAnchor::MiddleCenter;
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  // The text's band runs from 18% to 26% of the screen height, 180 to 260 on a screen 1000 high.
  gui.label(Rect{0, h * 0.18f, w, h * 0.08f}, std::string("Aiming: ") + mode_text(current), style);
  gui.color = keep_color;
  gui.under_ui = keep_under;
}

void AimerChoice::apply(AimMode m) {
  const int before = current;
  remove_aimer();
  current = asked_ = static_cast<int>(m);
  if (m != AimMode::Touch) {
    // An empty list gives an empty name, which ends in the same touch look fallback as a name the
    // registry does not know.
    std::string cls(chosen_class(m));
    const ClassInfo* info = cls.empty() ? nullptr : Registry::find(cls);
    if (info) {
      Transform* parent = transform().parent();
      // Noted before the aimer is added, because the aimer may put parents of its own above the
      // object.
      home_parent_ = parent ? Handle<SceneObject>(&parent->object()) : Handle<SceneObject>();
      aimer_ = &object().add(*info);
      aimerClass = cls;
      // An aimer chosen while this component is off starts off as well; on_enabled switches it on
      // later.
      if (!enabled()) aimer_->set_enabled(false);
    } else {
      // Logged before current is reset below, so the message still names the mode that was asked
      // for.
      game().log().log("AimerChoice on '" + object().path() + "': no " + mode_text(current) +
                       " aimer listed: touch look instead");
      current = static_cast<int>(AimMode::Touch);
    }
  }
  // Depends on whether an aimer exists and not on the mode, so the fallback also gets touch look
  // back.
  if (FirstPersonRig* rig = Rig.get()) rig->TouchLook = !aimer_;
  // The scene's first choice goes unsaid; a change is shown.
  if (before >= 0 && current != before) modeShownFor = kModeShownSeconds;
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
  // A column at the right edge: on a 1920 by 1080 screen it starts at x = 1480, y = 20 and is 1040
  // high.
  gui.begin_area(Rect{static_cast<float>(screen.width) - kWidth - kMargin, kMargin, kWidth,
                      static_cast<float>(screen.height) - 2 * kMargin});
  gui.layout_label("Aiming");
  if (gui.layout_button("Calibrate")) Calibrate();
  AimerChoice* choice = Choice.get();
  // With a choice this is the aimer really in use, fallback included; without one it is the stored
  // mode, or touch look if none is stored.
  int mode = choice ? choice->current : static_cast<int>(s.mode(AimMode::Touch));
  if (gui.layout_button(std::string("Aimer: ") + mode_text(mode))) {
    int next = (mode + 1) % 3;
    choice ? choice->SetMode(next) : s.set_mode(static_cast<AimMode>(next));
  }
  if (choice && mode > 0) {
    std::string_view cls = choice->chosen_class(static_cast<AimMode>(mode));
    if (gui.layout_button(std::string("Feel: ") + std::string(aimer_feel(cls)))) choice->NextFeel();
  }
  // The help, off until the player turns it on, said as the player meets it.
  if (gui.layout_button(s.zoom_scaled() ? "Slower tilt aim when zoomed in: on"
                                        : "Slower tilt aim when zoomed in: off"))
    s.set_zoom_scaled(!s.zoom_scaled());
  // Any dead zone above 0 reads as on. A stored 0.1 is therefore switched off to 0, and the next
  // press sets kSteadyDeadZone, not 0.1.
  const bool steady = s.dead_zone() > 0;
  if (gui.layout_button(steady ? "Ignore small shakes of the phone: on"
                               : "Ignore small shakes of the phone: off"))
    s.set_dead_zone(steady ? 0 : kSteadyDeadZone);
  // How far a drag turns the view (1: the world follows the finger) and whether up looks down.
  LookSettings& look = look_settings_of(game());
  char text[64];
  std::snprintf(text, sizeof text, "Drag look speed: %.2f", static_cast<double>(look.sensitivity()));
  const float sensitivity = gui.layout_slider(text, look.sensitivity(), kMinLookSensitivity,
                                              kMaxLookSensitivity, kLookSensitivityStep);
  // Set only on a difference, so an open panel does not set the same value again in every pass.
  if (sensitivity != look.sensitivity()) look.set_sensitivity(sensitivity);
  if (gui.layout_toggle("Invert drag look", look.inverted()) != look.inverted())
    look.set_inverted(!look.inverted());
  gui.layout_label("Hold LeftShift or HOLD to move the phone without the view");
  // Takes effect from the next pass; this one still has to reach end_area to match begin_area.
  if (gui.layout_button("Close")) Open = false;
  gui.end_area();
}

SG_COMPONENT(AimSettingsPanel);

}  // namespace sg
