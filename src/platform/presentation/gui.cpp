/*
 * Records a frame's GUI calls in a draw list and answers clicks at once from pointer state noted
 * beforehand. `input_received` stores the press and release points; `draw_scene` then empties the
 * list, and the calls that follow append entries stamped with the current colour, depth and
 * `under_ui`. Boxes, buttons, sliders and toggles are built on `label`, whose new entry they then
 * alter, and the layout calls only work out a rectangle first. `sorted` gives the entries in
 * drawing order. Styles are also read from and written to scene data here.
 */
#include "platform/presentation/gui.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
constexpr float kLayoutRowHeight = 30;  // pixels, of a layout control with no height given
constexpr float kLayoutSpacing = 4;     // pixels between layout controls

// One table serves reading and writing, so a name from `alignment_name` parses back to the same
// anchor.
constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> kAlignments{{
    {"upper_left", TextAnchor::UpperLeft},
    {"upper_center", TextAnchor::UpperCenter},
    {"upper_right", TextAnchor::UpperRight},
    {"middle_left", TextAnchor::MiddleLeft},
    {"middle_center", TextAnchor::MiddleCenter},
    {"middle_right", TextAnchor::MiddleRight},
    {"lower_left", TextAnchor::LowerLeft},
    {"lower_center", TextAnchor::LowerCenter},
    {"lower_right", TextAnchor::LowerRight},
}};
}  // namespace

// Leaves `out` untouched on an unknown name.
bool parse_alignment(std::string_view name, TextAnchor& out) {
  for (auto& [n, a] : kAlignments)
    if (n == name) return out = a, true;
  return false;
}

std::string alignment_name(TextAnchor a) {
  for (auto& [n, x] : kAlignments)
    if (x == a) return std::string(n);
  return "upper_left";
}

// ----- Styles in scene data

std::optional<Resolver<GuiStyle>> FieldCodec<GuiStyle>::decode(const Value& v, DecodeContext& ctx,
                                                               std::string& expected) {
  if (v.is_null()) return detail::constant(GuiStyle{});
  if (!v.is_map())
    return expected = "a GUI style {\"font_size\": 24, \"color\": [r, g, b, a], ...}", std::nullopt;
  // Plain values are settled in `base` while decoding; font and background stay resolvers, run
  // with the context of each build.
  GuiStyle base;
  std::optional<Resolver<FontRef>> font;
  std::optional<Resolver<TextureRef>> background;
  for (auto& [key, value] : v.members) {
    std::string sub;
    bool ok = true;
    if (key == "font") {
      ok = static_cast<bool>(font = FieldCodec<FontRef>::decode(value, ctx, sub));
    } else if (key == "background") {
      ok = static_cast<bool>(background = FieldCodec<TextureRef>::decode(value, ctx, sub));
    } else if (key == "font_size") {
      ok = value.is_number() && value.integral && value.number >= 0 && value.number <= 1000;
      if (ok)
        base.font_size = static_cast<int>(value.number);
      else
        sub = "a whole number of pixels 0..1000";
    } else if (key == "color") {
      auto c = FieldCodec<Color>::decode(value, ctx, sub);
      // Resolved at once with an empty build context, so the colour is the same in every style
      // built from this data.
      if ((ok = c.has_value())) base.text_color = (*c)(BuildContext{});
    } else if (key == "alignment") {
      ok = value.is_string() && parse_alignment(value.text, base.alignment);
      if (!ok) sub = "one of upper_left, upper_center, ..., lower_right";
    } else if (key == "word_wrap" || key == "rich_text") {
      ok = value.kind == Value::Kind::Bool;
      if (ok)
        (key == "word_wrap" ? base.word_wrap : base.rich_text) = value.boolean;
      else
        sub = "true or false";
    } else {
      // An unknown key fails the whole style, so a misspelt one is reported instead of being
      // dropped.
      return expected =
                 "a GUI style with font, font_size, color, alignment, background, word_wrap, rich_text (not "
                 "\"" +
                 key + "\")",
             std::nullopt;
    }
    if (!ok) return expected = "GUI style " + key + ": " + sub, std::nullopt;
  }
  // Captures by copy: the resolver runs after this call has returned, and each run starts again
  // from `base`.
  return [=](const BuildContext& b) {
    GuiStyle s = base;
    if (font) s.font = (*font)(b);
    if (background) s.background = (*background)(b);
    return s;
  };
}

Value FieldCodec<GuiStyle>::encode(const GuiStyle& s) {
  Value v = Value::map({{"font_size", Value::of(s.font_size)},
                        {"color", FieldCodec<Color>::encode(s.text_color)},
                        {"alignment", Value::of(alignment_name(s.alignment))},
                        {"word_wrap", Value::of(s.word_wrap)},
                        {"rich_text", Value::of(s.rich_text)}});
  // Font and background are written only when set; a missing key decodes to the empty reference.
  if (s.font) v.members.push_back({"font", FieldCodec<FontRef>::encode(s.font)});
  if (s.background) v.members.push_back({"background", FieldCodec<TextureRef>::encode(s.background)});
  return v;
}

// ----- Rich text

std::string strip_rich_text(std::string_view text) {
  std::string out;
  strip_rich_text(text, out);
  return out;
}

// Clears `out` first, so `text` must not be a view into it. A tag counts by its exact name before
// any '=', with or without a leading slash: "<color=#ff0000>Hi</color>" gives "Hi", while "x<y>z"
// stays whole.
void strip_rich_text(std::string_view text, std::string& out) {
  static constexpr std::array<std::string_view, 5> kTags{"b", "i", "color", "size", "material"};
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
        std::string_view name = tag.substr(0, tag.find('='));
        if (std::find(kTags.begin(), kTags.end(), name) != kTags.end()) {
          i = close + 1;
          continue;
        }
      }
    }
    // After an unknown tag only the '<' is copied and the scan resumes right behind it, so a known
    // tag further on is still found: "<<b>x" gives "<x".
    out += text[i++];
  }
}

// ----- The GUI pass

Gui::Gui(Game& game) : game_(game) {}
Gui::~Gui() = default;

Gui& gui_of(Game& game) { return game.system_service<Gui>(); }

// Flips y from the input's bottom-left origin: on a screen 600 high, an input y of 100 becomes
// 500.
Vec2 Gui::pointer() const {
  PrimaryPointer p = primary_pointer(game_.input());
  return {p.position.x, static_cast<float>(screen_of(game_).height) - p.position.y};
}

bool Gui::pointer_over_button() const { return button_at(pointer()); }

// Counts slider tracks too, as they are Button entries, and buttons drawn while `enabled` was
// false; depth plays no part.
bool Gui::button_at(Vec2 point) const {
  for (const GuiDraw& d : list_)
    if (d.kind == GuiDraw::Kind::Button && d.rect.contains(point)) return true;
  return false;
}

// The release point is forgotten on each call, so a click is reported for one frame only. The
// press point stays after the release, because `button` needs both in that frame.
void Gui::input_received() {
  PrimaryPointer p = primary_pointer(game_.input());
  release_point_ = {-1, -1};
  // A press on the UI's front layer (an overlay over a scene change) is the overlay's.
  if (UiSystem* ui = game_.service<UiSystem>(); p.down && ui && ui->front_at(p.position)) {
    // Dropping the press point as well keeps a later release over a button from pairing with an
    // older press.
    p.down = false, pressed_ = false;
    press_point_ = {-1, -1};
  }
  if (p.down) press_point_ = pointer(), pressed_ = true;
  if (p.up) {
    release_point_ = pointer();
    pressed_ = false;
  }
}

void Gui::draw_scene() {
  // Last frame's texts go back with their room, the first label's on top: a steady pass draws the
  // same labels in the same order, so each takes the room it had and allocates nothing.
  for (auto d = list_.rbegin(); d != list_.rend(); ++d)
    if (d->text.capacity() > std::string().capacity()) spare_texts_.push_back(std::move(d->text));
  list_.clear();
  // An area left open, or the screen-wide one made on demand, does not carry its cursor into the
  // next pass.
  areas_.clear();
}

void Gui::draw_texture(Rect rect, const TextureRef& texture, ScaleMode mode) {
  draw_texture(rect, texture.get(), mode);
}

// The entry keeps a bare pointer, so the texture must live for as long as the list is read.
void Gui::draw_texture(Rect rect, const Texture* texture, ScaleMode mode) {
  if (!texture) return;
  if (mode != ScaleMode::StretchToFill && texture->width > 0 && texture->height > 0 && rect.height > 0) {
    float ta = static_cast<float>(texture->width) / static_cast<float>(texture->height),
          ra = rect.width / rect.height;
    // Fit: shrink the rectangle to the picture's shape. Crop: grow it (the front end clips to the rect).
    bool shrink_width = (mode == ScaleMode::ScaleToFit) == (ta < ra);
    // A 200x100 picture (ta 2) in a 100x100 rectangle (ra 1): fit takes the height branch and
    // gives 100x50, moved down 25; crop takes the width branch and gives 200x100, moved left 50.
    // Both stay centred.
    if (shrink_width) {
      float w = rect.height * ta;
      rect.x += (rect.width - w) / 2, rect.width = w;
    } else {
      float h = rect.width / ta;
      rect.y += (rect.height - h) / 2, rect.height = h;
    }
  }
  GuiDraw d;
  d.kind = GuiDraw::Kind::Texture;
  d.rect = rect;
  d.texture = texture;
  d.tint = color;
  d.depth = depth;
  d.under_ui = under_ui;
  list_.push_back(std::move(d));
}

void Gui::label(Rect rect, std::string_view text, const GuiStyle& style) {
  GuiDraw d;
  d.kind = GuiDraw::Kind::Label;
  d.rect = rect;
  if (!spare_texts_.empty()) {
    d.text = std::move(spare_texts_.back());
    spare_texts_.pop_back();
  }
  if (style.rich_text)
    strip_rich_text(text, d.text);
  else
    d.text.assign(text);
  d.style = style;
  // An unset size must become the default before scaling, as zero times anything stays zero: at
  // scale 1.5, size 0 gives 14 * 1.5 = 21. Only the entry's copy of the style changes, so the
  // caller's is not scaled again next frame.
  if (float k = screen_of(game_).text_scale; k != 1)
    d.style.font_size = static_cast<int>(
        std::lround(static_cast<float>(style.font_size > 0 ? style.font_size : kDefaultFontSize) * k));
  d.texture = style.background.get();
  d.tint = color;
  d.depth = depth;
  d.under_ui = under_ui;
  list_.push_back(std::move(d));
}

void Gui::box(Rect rect, std::string_view text) {
  label(rect, text, skin_.box);
  list_.back().kind = GuiDraw::Kind::Box;
}

bool Gui::button(Rect rect, std::string_view text, const GuiStyle& style) {
  label(rect, text, style);
  GuiDraw& d = list_.back();
  d.kind = GuiDraw::Kind::Button;
  // Drawn as held only while the pointer is still on the button; sliding off lifts it, sliding
  // back presses it again.
  d.pressed = pressed_ && rect.contains(press_point_) && rect.contains(pointer());
  // The entry is recorded either way; a disabled button is still drawn but reports no click.
  return enabled && rect.contains(press_point_) && rect.contains(release_point_);
}

float Gui::slider(Rect rect, std::string_view text, float value, float lo, float hi, float step) {
  if (hi < lo) std::swap(lo, hi);
  // A value that is not finite falls back to `lo`, since clamping would let a NaN through.
  value = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
  button(rect, text, skin_.button);  // the track takes presses as a button does
  if (enabled && rect.contains(press_point_)) {
    // Held: where the pointer is now; let go this frame: where it came up.
    const bool held = pressed_, released = release_point_.x >= 0;
    if (held || released) {
      const Vec2 at = held ? pointer() : release_point_;
      // With `rect.x` 100, width 200 and a range of 0 to 10, a pointer at 150 gives t = 0.25 and
      // the value 2.5. A drag past either end stops at the limit.
      const float t = rect.width > 0 ? clamp01((at.x - rect.x) / rect.width) : 0.0f;
      value = lo + t * (hi - lo);
      key_slider_ = rect;
    }
  }
  // A slider is known by its rectangle alone, so one that moves or changes size loses the keys
  // until it is pressed again.
  if (enabled && rect == key_slider_) {
    const Input& in = game_.input();
    if (in.key_down("Left")) value = std::max(lo, value - step);
    if (in.key_down("Right")) value = std::min(hi, value + step);
  }
  // The knob: a tenth of the track wide, at the value's place.
  const float knob = rect.width * 0.1f, t = hi > lo ? (value - lo) / (hi - lo) : 0.0f;
  // The knob travels the width less its own: for x 100, width 200 and t 0.25 it is 20 wide and
  // starts at 100 + 0.25 * 180 = 145, so at t = 1 it still ends inside the track.
  box(Rect{rect.x + t * (rect.width - knob), rect.y, knob, rect.height}, "");
  list_.back().pressed = true;  // drawn light, over the track
  return value;
}

bool Gui::toggle(Rect rect, std::string_view text, bool on) {
  caption_.assign(text);
  caption_ += on ? ": on" : ": off";
  // `label` copies the text into its entry, so the next toggle may overwrite `caption_`.
  return button(rect, caption_) ? !on : on;
}

void Gui::begin_area(Rect rect) { areas_.push_back({rect, 0}); }

void Gui::end_area() {
  if (!areas_.empty()) areas_.pop_back();
}

// With no area open, the whole screen becomes one and stays open, so later layout calls continue
// down the same column.
Gui::Area& Gui::current_area() {
  if (areas_.empty()) {
    const Screen& s = screen_of(game_);
    areas_.push_back({{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)}, 0});
  }
  return areas_.back();
}

// In an area at y 10, two controls of default height land at y 10 and 44 (30 plus 4 of spacing).
// Nothing stops the cursor at the area's bottom edge.
Rect Gui::next_layout_rect(float width, float height) {
  Area& a = current_area();
  Rect r{a.rect.x, a.rect.y + a.cursor, width > 0 ? width : a.rect.width,
         height > 0 ? height : kLayoutRowHeight};
  a.cursor += r.height + kLayoutSpacing;
  return r;
}

bool Gui::layout_button(std::string_view text, float width, float height) {
  return button(next_layout_rect(width, height), text);
}

float Gui::layout_slider(std::string_view text, float value, float lo, float hi, float step, float width,
                         float height) {
  return slider(next_layout_rect(width, height), text, value, lo, hi, step);
}

bool Gui::layout_toggle(std::string_view text, bool on, float width, float height) {
  return toggle(next_layout_rect(width, height), text, on);
}

void Gui::layout_label(std::string_view text, float width, float height) {
  label(next_layout_rect(width, height), text);
}

void Gui::layout_space(float pixels) { current_area().cursor += pixels; }

// The pointers lead into `list_`, so any further draw call may invalidate them.
std::vector<const GuiDraw*> Gui::sorted() const {
  std::vector<const GuiDraw*> out;
  out.reserve(list_.size());
  for (auto& d : list_) out.push_back(&d);
  std::stable_sort(out.begin(), out.end(),
                   [](const GuiDraw* a, const GuiDraw* b) { return a->depth > b->depth; });
  return out;
}

}  // namespace sg
