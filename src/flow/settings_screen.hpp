// The settings screen: pages for the sound (on and off, loudness), the display (frame-rate cap,
// resolution), accessibility (the left-handed layout of the on-screen controls, larger text, markers
// that differ by shape) and aiming (the aiming settings screen, opened as one of its pages). Every
// change is kept at once (`PlayerSettings`, `AimSettings`) and takes effect at once. Drawn in the GUI
// pass over everything while open; the menu's Settings button and the levels' pause screens open it.
#pragma once

#include <string>

#include "platform/base/handle.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class AimSettingsPanel;

/// The pages of the settings screen, in the order of its tabs.
enum class SettingsPage : int { Sound = 0, Display = 1, Accessibility = 2, Aiming = 3 };
inline constexpr int kSettingsPages = 4;

class SettingsScreen : public Component {
 public:
  SG_FIELDS_BEGIN(SettingsScreen);
  SG_FIELD(Handle<AimSettingsPanel>, Aiming);  ///< the aiming page (none: the screen has no such page)
  SG_FIELD(std::string, ToggleKey) = "F2";     ///< opens and closes it ("" for none)
  SG_FIELD(bool, Open) = false;
  SG_FIELD(int, Page) = 0;  ///< the page shown (SettingsPage)
  SG_FIELDS_END();

  static void describe(ClassBuilder<SettingsScreen>& c);
  void on_frame();
  void on_gui();

  /// Opens or closes the screen (the aiming page's screen closes with it).
  void Toggle() { set_open(!Open); }
  void Show() { set_open(true); }
  void Hide() { set_open(false); }
  /// Turns to page `page` (0 sound, 1 display, 2 accessibility, 3 aiming).
  void ShowPage(int page);

 private:
  void set_open(bool open);
  void sound_page();
  void display_page();
  void accessibility_page();
};

/// Loudness step of the sound page.
inline constexpr float kSoundLevelStep = 0.1f;

}  // namespace sg
