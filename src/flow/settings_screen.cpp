/*
 * Draws the settings screen in the GUI pass and passes the player's changes straight to
 * `PlayerSettings`. Opening, closing and turning pages all end in `set_open`, which keeps the
 * separate aiming panel in step with `Open` and `Page`. While open, `on_gui` draws the frame and
 * tabs, then hands over to the method of the current page. The page methods hold no copy of a
 * setting: they read it, draw the control and write back what changed.
 */
#include "flow/settings_screen.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "aiming/aim_choice.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/player_settings.hpp"

namespace sg {

namespace {
// Indexed by page number, so the order must match `SettingsPage`.
constexpr const char* kPageNames[kSettingsPages] = {"Sound", "Display", "Accessibility", "Aiming"};
/// Where the screen stands, GUI pixels of the reference screen (scaled with the UI).
constexpr float kLeft = 40, kTop = 40, kWidth = 640, kTabHeight = 56;
/// GUI depth: over the game's HUD and the UI (lower is in front).
constexpr int kDepth = -20;

/// The next of `values` after `now` (the first after the last, or after a value not in the list),
/// with 0 ("the scene's own") as the step after the last.
template <class T, size_t N, class Same>
T next_of(const std::array<T, N>& values, T now, T none, Same same) {
  // With the values {30, 60} and 0 as `none`, 30 gives 60, 60 gives 0, and 0, not being in the
  // list, gives 30 again.
  for (size_t i = 0; i < N; ++i)
    if (same(values[i], now)) return i + 1 < N ? values[i + 1] : none;
  return values[0];
}
}  // namespace

void SettingsScreen::describe(ClassBuilder<SettingsScreen>& c) {
  c.action("Toggle", &SettingsScreen::Toggle)
      .action("Show", &SettingsScreen::Show)
      .action("Hide", &SettingsScreen::Hide)
      .action("ShowPage", &SettingsScreen::ShowPage);
}

void SettingsScreen::set_open(bool open) {
  Open = open;
  // The panel is open only while this screen is open on the aiming page, so leaving that page
  // closes it too. `Page` is left alone, so reopening returns to the last page.
  if (AimSettingsPanel* a = Aiming.get()) a->Open = open && Page == static_cast<int>(SettingsPage::Aiming);
}

void SettingsScreen::ShowPage(int page) {
  if (page < 0 || page >= kSettingsPages || (page == static_cast<int>(SettingsPage::Aiming) && !Aiming)) {
    warn_once("Page",
              "page " + std::to_string(page) + " is not a page of this screen; the sound page is shown");
    page = 0;
  }
  // Set before `set_open`, which reads `Page` to decide on the aiming panel.
  Page = page;
  set_open(true);
}

void SettingsScreen::on_frame() {
  if (!ToggleKey.empty() && game().input().key_down(ToggleKey)) Toggle();
}

void SettingsScreen::sound_page() {
  Gui& gui = gui_of(game());
  PlayerSettings& s = player_settings_of(game());
  // The setter runs only when the control returns something new, not on every pass.
  if (bool on = gui.layout_toggle("Sound", s.sound_on()); on != s.sound_on()) s.set_sound_on(on);
  char text[48];
  // Rounded rather than cut: a level of 0.996 reads 100%, not 99%.
  std::snprintf(text, sizeof text, "Volume %d%%", static_cast<int>(std::lround(s.sound_level() * 100)));
  float level = gui.layout_slider(text, s.sound_level(), 0, 1, kSoundLevelStep);
  if (level != s.sound_level()) s.set_sound_level(level);
}

void SettingsScreen::display_page() {
  Gui& gui = gui_of(game());
  PlayerSettings& s = player_settings_of(game());
  std::string cap =
      s.frame_rate_cap() > 0 ? std::to_string(s.frame_rate_cap()) + " frames a second" : "the scene's";
  // The label was built before the click is handled, so the new cap shows from the next pass.
  if (gui.layout_button("Frame-rate cap: " + cap))
    s.set_frame_rate_cap(next_of(kFrameRateCaps, s.frame_rate_cap(), 0, [](int a, int b) { return a == b; }));
  Resolution r = s.resolution();
  std::string size = r.width > 0 ? std::to_string(r.width) + " x " + std::to_string(r.height) : "the scene's";
  if (gui.layout_button("Resolution: " + size))
    s.set_resolution(next_of(kResolutions, r, Resolution{0, 0}, [](Resolution a, Resolution b) {
      return a.width == b.width && a.height == b.height;
    }));
  const Screen& screen = screen_of(game());
  gui.layout_label("Now " + std::to_string(screen.width) + " x " + std::to_string(screen.height));
}

void SettingsScreen::accessibility_page() {
  Gui& gui = gui_of(game());
  PlayerSettings& s = player_settings_of(game());
  if (bool on = gui.layout_toggle("Left-handed controls", s.left_handed()); on != s.left_handed())
    s.set_left_handed(on);
  if (bool on = gui.layout_toggle("Larger text", s.large_text()); on != s.large_text()) s.set_large_text(on);
  if (bool on = gui.layout_toggle("Markers with shapes", s.shape_markers()); on != s.shape_markers())
    s.set_shape_markers(on);
  gui.layout_label("Hit markers and the waypoint show a shape as well as a colour");
}

void SettingsScreen::on_gui() {
  if (!Open) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  const float k = screen.ui_scale();
  // Put back at the end, so later drawing keeps its own depth.
  int keep_depth = gui.depth;
  gui.depth = kDepth;
  float height = static_cast<float>(screen.height) - 2 * kTop * k;
  gui.box(Rect{kLeft * k, kTop * k, kWidth * k, height}, "Settings");
  // The tabs, one a page; the aiming page's own screen stands beside this one.
  const int pages = Aiming ? kSettingsPages : kSettingsPages - 1;
  // At scale 1 a tab is 160 wide with four pages and about 213 with three. Dropping the aiming tab
  // shifts no other index because it is the last.
  const float tab = kWidth * k / static_cast<float>(pages);
  for (int i = 0; i < pages; ++i) {
    std::string name = i == Page ? std::string("[") + kPageNames[i] + "]" : kPageNames[i];
    if (gui.button(Rect{kLeft * k + tab * static_cast<float>(i), kTop * k + 40 * k, tab, kTabHeight * k},
                   name))
      ShowPage(i);
  }
  // At scale 1 the area starts 116 below the top of the box and ends 4 above its bottom.
  gui.begin_area(
      Rect{kLeft * k + 20 * k, kTop * k + (60 + kTabHeight) * k, (kWidth - 40) * k, height - 120 * k});
  switch (static_cast<SettingsPage>(Page)) {
    case SettingsPage::Sound:
      sound_page();
      break;
    case SettingsPage::Display:
      display_page();
      break;
    case SettingsPage::Accessibility:
      accessibility_page();
      break;
    case SettingsPage::Aiming:
      gui.layout_label("The aiming settings are on the right");
      break;
  }
  gui.layout_space(20 * k);
  // Hide only changes the open flags, so this pass still runs on to close the area and restore the
  // depth.
  if (gui.layout_button("Close")) Hide();
  gui.end_area();
  gui.depth = keep_depth;
}

SG_COMPONENT(SettingsScreen);

}  // namespace sg
