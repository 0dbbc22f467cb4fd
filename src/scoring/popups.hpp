// Point pop-ups: a small object spawned where something was hit shows a number or two for a few
// seconds, drawn in the GUI pass at the screen column of its world point, rising at a fixed pixel
// speed, fully opaque for a while and then fading out. Seven classes over one table.
#pragma once

#include <string>

#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// One label of a pop-up: its text is PREFIX + the value, drawn in the rectangle (x + DX, y + DY,
/// W, H), x the world point's screen column and y the label's current height.
struct PopupLabel {
  const char* prefix = nullptr;  ///< null: no such label
  float dx = 0, dy = 0, w = 0, h = 0;
};

/// What tells the pop-ups apart: one row per class, read across.
struct PopupRow {
  const char* name;
  PopupLabel shadow;  ///< drawn first with `PointSkinShadow`, at `targY`, showing `Point`
  PopupLabel first;   ///< drawn with `PointSkin`, at `targY`, showing `Point`
  PopupLabel second;  ///< drawn with `PointSkin2`, at `targY2`, showing `Point2`
  float rise;         ///< pixels per second `targY` climbs
  float rise2;        ///< pixels per second `targY2` climbs
  float fade;         ///< fade clock units per second of a GUI draw
  int start_div;      ///< both heights start at the screen height divided by this (whole pixels)
  bool jitter;        ///< its world point moves by -1 or 0 on x and on z, once
};

// clang-format off
inline constexpr PopupRow kPopups[] = {
  {.name = "Point",              .shadow = {"+", 8, -2, 80, 70}, .first = {"   ", 10, 0, 120, 120}, .second = {},                           .rise = 100, .rise2 = 0,  .fade = 10, .start_div = 2, .jitter = true},
  {.name = "Point_noshadow",     .shadow = {},                   .first = {"   ", 10, 0, 120, 120}, .second = {},                           .rise = 300, .rise2 = 0,  .fade = 10, .start_div = 2, .jitter = false},
  {.name = "Poinspicture",       .shadow = {},                   .first = {" ", 10, 0, 200, 200},   .second = {" ", -310, -200, 200, 200},    .rise = 20,  .rise2 = 90, .fade = 10, .start_div = 3, .jitter = false},
  {.name = "Point_picture2UI",   .shadow = {},                   .first = {"   +", 10, 0, 200, 200}, .second = {"   +", -100, -200, 200, 200}, .rise = 20, .rise2 = 40, .fade = 15, .start_div = 3, .jitter = false},
  {.name = "Cash_",              .shadow = {},                   .first = {"+5", 10, 0, 400, 400},  .second = {},                           .rise = 50,  .rise2 = 0,  .fade = 10, .start_div = 3, .jitter = false},
  {.name = "CountDown",          .shadow = {},                   .first = {"- 10", 10, 0, 200, 200}, .second = {},                          .rise = 40,  .rise2 = 0,  .fade = 10, .start_div = 3, .jitter = false},
  {.name = "TimeCountDownPopup", .shadow = {},                   .first = {"", 10, 0, 300, 300},    .second = {},                           .rise = 40,  .rise2 = 0,  .fade = 25, .start_div = 3, .jitter = false},
};
// clang-format on

/// The fade clock's value at which a pop-up starts to fade, and how long (in clock units) it fades.
inline constexpr float kPopupOpaqueUntil = 50, kPopupFadeLength = 7;
/// A pop-up's opacity at fade clock `clock`: 1 until 50, then falling to 0 at 57.
float popup_opacity(float clock);

template <ClassName N>
class Popup : public Component {
  static constexpr const PopupRow& R = row_named(kPopups, N.view());
  static constexpr bool kTwo = R.second.prefix != nullptr;

 public:
  SG_FIELDS_BEGIN(Popup);
  SG_FIELD(float, Point) = 0;  ///< the value shown; rounded to a whole number on the first frame
  SG_FIELD_IF(kTwo, float, Point2) = 0;
  SG_STATE(float, GetHitEffect) = 0;  ///< the fade clock
  SG_STATE(float, targY) = 0;         ///< GUI pixels from the top
  SG_STATE_IF(kTwo, float, targY2) = 0;
  SG_STATE(Vec3, PointPosition);  ///< the world point it stays above
  SG_FIELD(GuiStyle, PointSkin);
  SG_FIELD_IF(R.shadow.prefix != nullptr, GuiStyle, PointSkinShadow);
  SG_FIELD_IF(kTwo, GuiStyle, PointSkin2);
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
  void on_gui();

 private:
  /// Draws one label (nothing when the row has none).
  void draw(Gui& gui, const PopupLabel& l, const GuiStyle& skin, float value, float x, float y);
  std::string text_;  // the label text, kept with its room so a steady frame allocates nothing
};

}  // namespace sg
