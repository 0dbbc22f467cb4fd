// The touch-control input layer: pointer buttons and keys as the game asks for them, merged with
// on-screen controls that a finger (or the desktop's mouse) can press.
//
// A press belongs to what it starts on. On a UI element that takes hits (a screen over the game,
// a HUD button) or a GUI button (a settings screen's) it is theirs: it holds no control, is not
// pointer button 0 and does not turn the view. On an on-screen control it belongs to that control:
// it is not pointer button 0 and does not turn the view either. A control bound to a pointer
// button (the fine-aim control is bound to button 1) reads as that button while it is held. A GUI
// button counts as those the GUI drew last frame; the UI's own elements are judged as the press
// came down, before the UI acted on it (a Resume button that closes its screen keeps its press). A
// finger id that ends and comes down again is a new press, and a press that begins and ends between
// two frames still counts, once. On the view a press drags by its own movement since it came down;
// `TouchControls` fires on one only when it is a tap (it left within a slop of where it came down)
// and the scene wants taps to fire.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/base/name.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Game;

/// An on-screen control: a rectangle in screen pixels from the bottom left (like touches).
struct TouchControl {
  std::string name;
  Vec2 min, max;    ///< corners, pixels
  int button = -1;  ///< the pointer button it stands for while held, or -1
  bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

/// The game's touch-control layer (a service; `touch_input_of`). Its answers hold for a whole frame.
class TouchInput {
 public:
  explicit TouchInput(Game& game) : game_(game) {}

  /// Whether pointer button `b` is held, went down or came up this frame.
  bool button(int b);
  bool button_down(int b);
  bool button_up(int b);
  /// Whether key `k` went down this frame ("Escape" is the phone's back key).
  bool key_down(std::string_view k);
  /// The drag this frame that is free to turn the view (pixels, y up): every moving touch, or with
  /// no touch down the pointer's with button 0 held, unless it started on a control, the UI or a GUI
  /// button. Only a press's own movement since it came down counts, never the jump to where it did.
  Vec2 look_drag();
  /// Whether a press on the view ended this frame without ever straying more than `slop` pixels
  /// from where it came down: a tap, not a drag.
  bool view_tapped(float slop);

  /// Whether the pointer's current press started on a control.
  bool pointer_on_control() {
    refresh();
    return pointer_.on_control;
  }
  /// Replaces the on-screen controls (the scene's control panel sets them each frame).
  void set_controls(std::vector<TouchControl> controls);
  const std::vector<TouchControl>& controls() const { return controls_; }
  /// Whether the control called `name` is held, or was pressed this frame.
  bool control_held(std::string_view name);
  bool control_down(std::string_view name);

  /// Takes this frame's press (a tap, the left button going down, Space) for something that used it
  /// up before the controls were read (the action camera's skip): until the frame ends, no control
  /// reads as pressed and pointer button 0 as gone down, so one press does one thing.
  void claim_press();
  /// Whether this frame's press was taken.
  bool press_claimed() const;

  /// Something shown instead of the player's own view (an action camera staging a shot) takes the
  /// view or hands it back. `holder` is whoever tells it; each is counted once, and the controls
  /// stay hidden while any holds the view.
  void view_taken(const void* holder);
  void view_handed_back(const void* holder);
  /// Whether the on-screen controls are hidden: the view is taken (a staged shot is on screen).
  /// Hidden controls are not drawn and take no press: no control reads as held or pressed, no
  /// pointer button as held, nothing drags the view, and a press that begins meanwhile belongs to
  /// none of them until it ends. A press held from before acts again once the view comes back.
  bool controls_hidden() const { return !view_holders_.empty(); }

 private:
  static constexpr int kButtons = 3;
  struct Finger {
    int id = -1;
    bool on_control = false;  // began on a control
    bool on_ui = false;       // began on the UI or a GUI button, or while the controls were hidden
    Vec2 start;               // where it came down, pixels
    float strayed = 0;        // furthest it has been from `start`, pixels
  };
  void refresh();
  /// Whether a press of `finger` (-1: the pointer) that came down at `p` is the UI's or a GUI button's.
  bool covered_at_press(int finger, Vec2 p) const;
  /// Whether a screen point (pixels from the bottom left) is under a UI element that takes hits or
  /// a GUI button, whose it is.
  bool covered(Vec2 p) const;
  const TouchControl* control_at(Vec2 p) const;
  int index_of(std::string_view name) const;

  Game& game_;
  std::vector<TouchControl> controls_;
  double real_time_ = -1;              // start of the frame the answers below belong to
  double claimed_at_ = -1;             // the frame whose press was taken
  std::vector<bool> held_, was_held_;  // per control
  unsigned buttons_ = 0, prev_buttons_ = 0;
  std::vector<Finger> fingers_, fingers_next_;  // this frame's fingers; the list the next is built in
  std::vector<const void*> view_holders_;       // who has taken the view (only compared, never read)
  Finger pointer_;                              // the pointer's last press
  std::vector<float> taps_;                     // view presses that ended this frame: how far each strayed
  Vec2 drag_;
};

/// The game's touch-control layer, installed on first use.
TouchInput& touch_input_of(Game& game);

/// The messages the controls send by default: the rifle takes them under these names.
inline constexpr char kFireMessage[] = "Shoot";
inline constexpr char kZoomMessage[] = "ZoomToggle";
inline constexpr char kReloadMessage[] = "Reload";

/// The on-screen control panel: fire, zoom, reload, a fine-aim button and the gyroscope's clutch
/// ("hold"), drawn in the GUI pass. The controls are sized with the screen as the UI is (`ButtonSize`
/// on the 1920 x 1080 layout), at least `MinSizeMm` across where the screen's density is known, and
/// shrink as far as they must to keep out of a circle about the reticle (`ReticleClear`), so neither
/// the crosshair nor what the scope shows around the aim point is ever under one; with the
/// screen's `left_handed` the panel is mirrored left for right;
/// plus the desktop's keys and buttons for the same actions. Each control sends its message to
/// `Target`: the fire control or Space fire, and with `TapFires` a tap on the view (a finger, or the
/// left button, that comes up within `TapSlop` of where it went down; a drag only looks); the right
/// button, the wheel or the zoom control step the zoom; R or the reload control reload. While a screen of the
/// UI covers the view
/// (`UiSystem::view_covered`: pause, win, lose, time-up, the loading overlay) none of them does
/// anything: the input is the screen's. While the controls are hidden (`TouchInput::controls_hidden`:
/// a staged shot has the view) they are not drawn and none of them does anything either.
class TouchControls : public Component {
 public:
  SG_FIELDS_BEGIN(TouchControls);
  SG_FIELD(Handle<SceneObject>, Target);  ///< the object whose components receive the messages
  SG_FIELD(std::string, FireMessage) = kFireMessage;
  SG_FIELD(std::string, ZoomMessage) = kZoomMessage;
  SG_FIELD(std::string, ReloadMessage) = kReloadMessage;
  SG_FIELD(float, ButtonSize) = 150;  ///< side of a control, pixels of the UI's reference screen
  SG_FIELD(float, Margin) = 40;       ///< gap to the screen edge and between controls, likewise
  SG_FIELD(float, MinSizeMm) = 9;     ///< smallest side where the screen's density is known, mm
  SG_FIELD(float,
           ReticleClear) = 0.3f;     ///< radius kept clear about the reticle, of the screen's shorter side
  SG_FIELD(bool, Visible) = true;    ///< draw the controls
  SG_FIELD(bool, TapFires) = false;  ///< a tap on the view fires too (a drag never does)
  SG_FIELD(float, TapSlop) = 16;     ///< furthest a tap may stray, pixels of the UI's reference screen
  SG_FIELDS_END();
  void on_frame();
  void on_gui();

 private:
  std::vector<TouchControl> layout() const;
  void send(NameOf& name, const std::string& message);

  // The panel is laid out again only when what it depends on changes, not every frame.
  struct Laid {
    int width = -1, height = -1;
    float dpi = 0, size = 0, margin = 0, min_mm = 0, clear = 0;
    bool mirrored = false;
    bool operator==(const Laid&) const = default;
  };
  Laid laid_;
  NameOf fire_name_, zoom_name_, reload_name_;  // the configured messages, interned once
};

}  // namespace sg
