// The retained UI in screen pixels, origin at the BOTTOM left (like touches): labels, images,
// buttons and sliders, laid out by anchors inside their parent element's rectangle (or the screen).
// Pointer and touch input reaches them before the every-frame hooks; a button's click calls a
// public action bound in scene data. Each frame the model records what it would draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

struct UiDraw;

/// Base of the UI components: where the element sits. The rectangle is `anchor_min`..`anchor_max`
/// (fractions of the parent rectangle) grown by `offset_min`/`offset_max` pixels; when both anchors
/// coincide, `size` and `pivot` place a fixed-size rectangle at `position` pixels from the anchor.
class UiElement : public Component {
 public:
  // The layout fields every UI class has; each class's own fields follow them.
  SG_FIELDS_BEGIN(UiElement);
  SG_FIELD(Vec2, anchor_min){0.5f, 0.5f};
  SG_FIELD(Vec2, anchor_max){0.5f, 0.5f};
  SG_FIELD(Vec2, position);           ///< pixels from the anchor point to the pivot
  SG_FIELD(Vec2, size){100, 30};      ///< pixels (used when the anchors coincide on that axis)
  SG_FIELD(Vec2, pivot){0.5f, 0.5f};  ///< fraction of the rectangle that sits at `position`
  SG_FIELD(Vec2, offset_min);         ///< pixels added to the stretched rectangle's corners
  SG_FIELD(Vec2, offset_max);
  SG_FIELD(bool, raycast_target) = true;  ///< takes pointer hits (else they pass through)
  SG_FIELDS_END();

  /// The element's rectangle in screen pixels from the bottom left (x, y = left, bottom).
  ViewRect screen_rect() const;
  /// Whether a screen point (from the bottom left) is inside.
  bool contains(Vec2 p) const;

  void on_enabled();
  void on_disabled();

  /// Writes what the element shows this frame into `d`, an entry of the UI draw list kept from an
  /// earlier frame (its texts keep their room, so a steady frame allocates nothing).
  virtual void draw(UiDraw& d) const = 0;
  /// Reacts to the pointer (only interactive elements override these).
  virtual bool interactive() const { return false; }
  virtual void pointer_down(Vec2) {}
  virtual void pointer_drag(Vec2) {}
  virtual void pointer_up(Vec2, bool /*inside*/) {}
};

/// The transform scale below which a label shows nothing (an announcement shrunk away).
inline constexpr float kSmallestShownScale = 0.05f;

/// Text. With `rich_text`, tags such as <b> and <color=#ff0000> shape it instead of showing. Its
/// transform's scale scales its text too.
class Label : public UiElement {
 public:
  SG_FIELDS_BEGIN(Label, UiElement);
  SG_FIELD(std::string, text);
  SG_FIELD(bool, rich_text) = false;
  SG_FIELD(int, font_size) = 14;  ///< pixels
  SG_FIELD(Color, color) = Color::white();
  SG_FIELD(FontRef, font);
  SG_FIELD(std::string, alignment) = "middle_center";  ///< upper_left ... lower_right
  SG_FIELDS_END();

  /// The text as shown (tags removed when rich).
  std::string shown_text() const { return std::string(shown()); }
  void draw(UiDraw& d) const override;

 private:
  /// The text as shown, kept until `text` or `rich_text` changes (a label is drawn every frame).
  std::string_view shown() const;
  mutable std::string shown_;       // `text` with its tags removed
  mutable std::string shown_from_;  // the `text` that `shown_` was made from
  mutable bool shown_rich_ = false;
};

/// A picture (or a plain colour when no sprite is set), optionally only partly filled.
class Image : public UiElement {
 public:
  SG_FIELDS_BEGIN(Image, UiElement);
  SG_FIELD(SpriteRef, sprite);
  SG_FIELD(Color, color) = Color::white();
  SG_FIELD(std::string, fill_method) = "none";  ///< "none", "horizontal", "vertical" or "radial"
  SG_FIELD(float, fill_amount) = 1;             ///< 0..1 of the fill shown
  SG_FIELDS_END();

  void draw(UiDraw& d) const override;
};

/// One call a click makes: `action` on the first `component` of `target` (or, with no component,
/// `action` sent as a message to `target`), with `argument` converted to the action's type. In scene
/// data {"target": {"ref": "Path"}, "component": "Class", "action": "Name", "argument": "text"}
/// ("component" and "argument" may be left out).
struct UiCall {
  Handle<SceneObject> target;
  std::string component, action, argument;
};

/// Makes `c` for `from` (a control's click, a finished hold), as a button does; what goes wrong (no
/// target, no such component or action) is logged as "CLASS PATH: WHAT" of `from`.
void make_call(const Component& from, const UiCall& c);

template <>
struct FieldCodec<UiCall> {
  static std::string type_name() { return "call"; }
  static std::optional<Resolver<UiCall>> decode(const Value& v, DecodeContext& ctx, std::string& expected);
  static Value encode(const UiCall& c);
};

/// A clickable control. A click (press and release over it, pointer or touch) calls `action` on the
/// first `component` of `target` (or, with no component, sends `action` as a message to `target`),
/// then makes each call of `then` in order (what else the same click does: a paid continue pays,
/// then gives its time).
/// With a `key`, that key's going down clicks it too (the back key of a screen: "Escape"), as a tap
/// on it would: only while nothing covers its centre. The topmost such button of the key takes the
/// press, and nothing else reads it that frame.
class Button : public UiElement {
 public:
  SG_FIELDS_BEGIN(Button, UiElement);
  SG_FIELD(bool, interactable) = true;    ///< false: no clicks, drawn dimmed
  SG_FIELD(Handle<SceneObject>, target);  ///< {"ref": "Path/To/Object"}
  SG_FIELD(std::string, component);       ///< class name of the component whose action is called
  SG_FIELD(std::string, action);          ///< public action name
  SG_FIELD(std::string, argument);        ///< optional argument, converted to the action's type
  SG_FIELD(Color, color) = Color::white();
  SG_FIELD(Color, disabled_color){0.78f, 0.78f, 0.78f, 0.5f};
  SG_FIELD(std::string, text);           ///< caption drawn centred (a child Label works too)
  SG_FIELD(std::string, key);            ///< a key name that clicks it (empty: none)
  SG_FIELD(std::vector<UiCall>, then);   ///< further calls of a click, after `action`
  SG_FIELD(AudioClipRef, click_sound);   ///< heard on each click (unset: the built-in click)
  SG_FIELD(float, click_volume) = 0.6f;  ///< 0..1; 0 keeps the button silent

 private:
  SG_STATE(int, clicks_) = 0;
  SG_STATE(bool, pressed_) = false;  ///< the pointer went down on it and has not come up
  SG_FIELDS_END();

 public:
  void draw(UiDraw& d) const override;
  /// Clicks so far.
  int clicks() const { return clicks_; }
  /// Clicks the button as the pointer would (nothing when not interactable).
  void click();

  /// Says once when `key` is no key name (it then clicks nothing).
  void on_first_frame();

  bool interactive() const override { return interactable; }
  void pointer_down(Vec2) override { pressed_ = true; }
  void pointer_up(Vec2, bool inside) override;
  bool pressed() const { return pressed_; }

 private:
  AudioClipRef click_;  // the clip heard on a click, once looked up
};

/// A value between `min_value` and `max_value`, set by dragging along its width.
class Slider : public UiElement {
 public:
  SG_FIELDS_BEGIN(Slider, UiElement);
  SG_FIELD(float, min_value) = 0;
  SG_FIELD(float, max_value) = 1;
  SG_FIELD(float, value) = 0;
  SG_FIELD(bool, whole_numbers) = false;
  SG_FIELD(bool, interactable) = true;
  SG_FIELD(Color, color) = Color::white();
  SG_FIELDS_END();

  void draw(UiDraw& d) const override;
  /// Sets the value clamped to the range (and rounded when `whole_numbers`).
  void set_value(float v);
  /// The value's place in the range, 0..1.
  float normalized_value() const;

  bool interactive() const override { return interactable; }
  void pointer_down(Vec2 p) override { pointer_drag(p); }
  void pointer_drag(Vec2 p) override;
};

/// One thing the UI drew this frame (screen pixels from the bottom left).
struct UiDraw {
  enum class Kind : uint8_t { Image, Label, Button, Slider };
  Kind kind = Kind::Image;
  const UiElement* element = nullptr;
  ViewRect rect;
  Color color;
  const Texture* texture = nullptr;
  std::string text;  ///< labels and button captions as shown
  int font_size = 14;
  const Font* font = nullptr;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  std::string fill_method;  ///< images
  float fill = 1;           ///< images: fill amount; sliders: normalized value
  bool front = false;       ///< in the front layer: drawn over the whole GUI too (`UiSystem::set_front`)
};

/// The UI model (a service and system): element lists, pointer routing, the frame's UI draw list.
class UiSystem : public System {
 public:
  explicit UiSystem(Game& game);
  ~UiSystem() override;

  /// Routes this frame's pointer and touch edges to the element under them, and a key that went down
  /// to the topmost button bound to it (called after input, before the components read it). A press
  /// on an element that takes no presses (a button's caption label) belongs to the nearest element
  /// above it in the hierarchy that does.
  void input_received() override;
  /// Whether the press that `finger` (-1: pointer button 0) began this frame began on an element
  /// that takes hits, as judged before the press was routed: a button whose click closes its screen
  /// still owns the press it was clicked with. Empty for a press that did not begin this frame.
  std::optional<bool> began_on_ui(int finger) const;
  /// Records what the UI draws (before the GUI pass, which draws over it).
  void draw_scene() override;

  /// The topmost raycast-target element at a screen point (from the bottom left), or null.
  UiElement* hit_test(Vec2 p);
  /// Whether the pointer (or the first touch) is over an element that takes hits.
  bool pointer_over_ui();
  /// Whether a screen of the UI covers the view: an element that takes hits lies over the screen's
  /// centre, where the view aims (a pause, end or loading screen; the HUD keeps to the edges).
  bool view_covered();
  /// Re-sorts the drawing order (after moving UI objects in the hierarchy).
  void hierarchy_changed() { order_dirty_ = true; }
  /// Something drawn over the whole screen (an advert) takes every press: while set, no element is
  /// pressed, clicked or clicked by its key, and the pointer and the view count as covered.
  void set_covered(bool covered) { covered_ = covered; }
  bool covered() const { return covered_; }
  /// Puts the UI under `root` in the front layer, or takes it out: in front of every other element,
  /// whatever scene loads after it, and drawn over the whole GUI too (an overlay that covers a scene
  /// change until it has faded). Its elements take the presses on them first, GUI buttons' included.
  void set_front(SceneObject& root, bool front);
  /// Whether a screen point (from the bottom left) lies on a front-layer element that takes hits.
  bool front_at(Vec2 p);
  const std::vector<UiDraw>& draw_list() const { return list_; }

  void add(UiElement* e);
  void remove(UiElement* e);

 private:
  const std::vector<UiElement*>& ordered();
  bool in_front(const SceneObject* root) const;
  bool in_front(const UiElement& e) const;
  Game& game_;
  std::vector<UiElement*> elements_;
  std::vector<UiElement*> ordered_;  // elements_ in hierarchy order, the front layer last (later = on top)
  std::vector<Handle<SceneObject>> front_;  // roots of the front layer
  bool order_dirty_ = true;
  Handle<UiElement> pressed_;
  std::vector<std::pair<int, bool>> began_;  // this frame's new presses: finger (-1 pointer), on the UI
  double began_at_ = -1;                     // real time of the frame `began_` belongs to
  bool covered_ = false;
  std::vector<UiDraw> list_;
  std::vector<UiDraw> spare_;  // entries of longer lists than this frame's, kept with their texts' room
};

/// The game's UI (installed, and added as a system, on first use).
UiSystem& ui_of(Game& game);

}  // namespace sg
