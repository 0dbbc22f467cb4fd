// The immediate-mode GUI: components draw during their GUI moment (once per frame, after the 3D
// drawing) through `gui_of(game)`. Rectangles are in screen pixels from the TOP left (x right, y
// down), unlike touches and the UI, which count from the bottom left. Every call is recorded in the
// frame's draw list (tests read it; the desktop draws it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/presentation/assets.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

/// Left, top, width, height in GUI pixels (from the top left).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;
  /// Whether a GUI point (from the top left) lies inside.
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

enum class TextAnchor : uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// Parses an alignment name ("upper_left" ... "lower_right"); false when unknown.
bool parse_alignment(std::string_view name, TextAnchor& out);
std::string alignment_name(TextAnchor a);

/// The font size of a style that sets none, pixels.
inline constexpr int kDefaultFontSize = 14;

/// How a label or button looks (a "skin" entry): font, size, colour, alignment, background.
struct GuiStyle {
  FontRef font;       ///< empty = the default font
  int font_size = 0;  ///< pixels; 0 = the default (kDefaultFontSize)
  Color text_color = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  TextureRef background;  ///< drawn stretched behind the text, if set
  bool word_wrap = false;
  bool rich_text = true;  ///< <b>, <i>, <color=#rrggbb>, <size=n> tags are read, not shown
  bool operator==(const GuiStyle&) const = default;
};

/// A style in scene data: {"font": {"asset": ...}, "font_size": 24, "color": [0, 0, 0, 1],
/// "alignment": "middle_center", "background": {"asset": ...}, "word_wrap": false, "rich_text": true}.
template <>
struct FieldCodec<GuiStyle> {
  static std::string type_name() { return "GUI style"; }
  static std::optional<Resolver<GuiStyle>> decode(const Value& v, DecodeContext& ctx, std::string& expected);
  static Value encode(const GuiStyle& s);
};

/// The shared styles of the GUI pass; components change them in place (e.g. the label font size).
struct GuiSkin {
  GuiStyle label;
  GuiStyle button{FontRef(), 0, Color::white(), TextAnchor::MiddleCenter, TextureRef(), false, true};
  GuiStyle box{FontRef(), 0, Color::white(), TextAnchor::UpperCenter, TextureRef(), false, true};
};

/// One entry of the GUI draw list.
struct GuiDraw {
  enum class Kind : uint8_t { Texture, Label, Button, Box };
  Kind kind = Kind::Texture;
  Rect rect;
  const Texture* texture = nullptr;  ///< Texture entries (and style backgrounds)
  std::string text;                  ///< Label and Button entries, tags already removed
  GuiStyle style;                    ///< Label, Button and Box entries
  Color tint = Color::white();       ///< the GUI colour when the call was made
  int depth = 0;                     ///< the GUI depth when the call was made: lower is in front
  bool under_ui = false;             ///< drawn beneath the UI (the `under_ui` of the call)
  bool pressed = false;              ///< Button entries: held down under the pointer
};

/// Scale modes of draw_texture.
enum class ScaleMode : uint8_t { StretchToFill, ScaleToFit, ScaleAndCrop };

/// The GUI pass of a game (a service and system).
class Gui : public System {
 public:
  explicit Gui(Game& game);
  ~Gui() override;

  /// The drawing tint (multiplies everything drawn after it is set). Persists until changed.
  Color color = Color::white();
  /// The drawing depth of the calls that follow: lower depth is drawn in front. Persists.
  int depth = 0;
  /// Whether the calls that follow are drawn beneath the UI instead of over it. Persists. The game's
  /// view of the world (crosshair, scope, ammunition, on-screen controls) sets it, so the screens
  /// and buttons of the UI (HUD labels, pause, win and lose screens, the loading overlay) stay in
  /// front of it; the rest of the GUI (a fade, a settings screen) stays over the UI.
  bool under_ui = false;
  /// Whether controls react (buttons never report clicks while false).
  bool enabled = true;
  /// The shared skin.
  GuiSkin& skin() { return skin_; }

  /// Draws `texture` in `rect` (nothing when it is empty).
  void draw_texture(Rect rect, const TextureRef& texture, ScaleMode mode = ScaleMode::StretchToFill);
  void draw_texture(Rect rect, const Texture* texture, ScaleMode mode = ScaleMode::StretchToFill);
  /// Draws text in `rect` with `style` (the skin's label style when omitted).
  void label(Rect rect, std::string_view text, const GuiStyle& style);
  void label(Rect rect, std::string_view text) { label(rect, text, skin_.label); }
  /// Draws a box with a caption.
  void box(Rect rect, std::string_view text);
  /// Draws a button; true in the frame the pointer (or a touch) is released over it after being
  /// pressed over it.
  bool button(Rect rect, std::string_view text, const GuiStyle& style);
  bool button(Rect rect, std::string_view text) { return button(rect, text, skin_.button); }

  /// Draws a slider: a track captioned `text` with a knob at `value` in `lo`..`hi`. A press on it sets
  /// the value where the pointer lies along the track (a tap, or a drag that began on it, as long as
  /// it is held); the slider pressed last takes the Left and Right keys, `step` a press. Returns the
  /// value, changed or not, within the range.
  float slider(Rect rect, std::string_view text, float value, float lo, float hi, float step);
  /// Draws a toggle, a button reading "`text`: on" or "`text`: off"; returns the value, turned over
  /// in the frame it is clicked.
  bool toggle(Rect rect, std::string_view text, bool on);

  // Automatic layout: controls stacked top to bottom inside an area (or the screen).
  /// Starts a layout area (GUI pixels).
  void begin_area(Rect rect);
  void end_area();
  /// A button placed by the layout; width/height 0 take the area's width and a default height.
  bool layout_button(std::string_view text, float width = 0, float height = 0);
  /// A slider and a toggle placed by the layout (as `slider` and `toggle`).
  float layout_slider(std::string_view text, float value, float lo, float hi, float step, float width = 0,
                      float height = 0);
  bool layout_toggle(std::string_view text, bool on, float width = 0, float height = 0);
  /// A label placed by the layout.
  void layout_label(std::string_view text, float width = 0, float height = 0);
  /// Empty space in the layout, pixels.
  void layout_space(float pixels);

  /// The frame's draw list in call order (sort by depth, stably, to draw).
  const std::vector<GuiDraw>& draw_list() const { return list_; }
  /// The draw list in drawing order: greater depth first, then call order (the draws beneath the UI
  /// and those over it are each drawn in this order).
  std::vector<const GuiDraw*> sorted() const;

  /// Pointer position in GUI pixels (from the top left).
  Vec2 pointer() const;
  /// Whether the pointer is over a button of the draw list: until this frame's pass starts, the
  /// buttons drawn last frame (so a click meant for a button can be told from one at the world).
  bool pointer_over_button() const;
  /// Whether a GUI point (from the top left) lies on a button of the draw list (as above).
  bool button_at(Vec2 point) const;
  /// Notes where the pointer went down this frame.
  void input_received() override;
  /// Clears the list at the start of the pass.
  void draw_scene() override;

 private:
  struct Area {
    Rect rect;
    float cursor = 0;
  };
  Area& current_area();
  Rect next_layout_rect(float width, float height);
  Game& game_;
  GuiSkin skin_;
  std::vector<GuiDraw> list_;
  // Texts of last frame's entries, kept with their room so a steady GUI pass allocates nothing.
  std::vector<std::string> spare_texts_;
  std::vector<Area> areas_;
  Vec2 press_point_{-1, -1};    // GUI point where the pointer went down (or -1)
  Vec2 release_point_{-1, -1};  // GUI point where it went up this frame (or -1)
  bool pressed_ = false;
  Rect key_slider_{-1, -1, 0, 0};  // the slider pressed last: it takes Left and Right
  std::string caption_;            // a toggle's caption, kept with its room
};

/// The game's GUI (installed, and added as a system, on first use).
Gui& gui_of(Game& game);

/// Text with rich-text tags removed ("<b>5</b>" -> "5"); unknown tags are kept as text.
std::string strip_rich_text(std::string_view text);
/// The same into `out` (replacing what it held, keeping its room).
void strip_rich_text(std::string_view text, std::string& out);

}  // namespace sg
