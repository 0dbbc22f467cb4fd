// Replaying an input timeline: each event due in the frame now starting is fed to the running game.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

#include "app/input_timeline.hpp"
#include "platform/input/key_names.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

/// Slack when comparing game time with an event's time, seconds (frame deltas add up inexactly).
constexpr double kTimeSlack = 1e-6;
/// Fingers a control press uses: above the ones a timeline's touches may name (0..9).
constexpr int kControlFinger = 100;

std::string describe_arg(const Value& v) { return v.is_null() ? "no argument" : v.describe(); }

/// The object at `path` ("Parent/Child", or a name), active or not; active objects come first.
SceneObject* find_any(Game& game, std::string_view path) {
  if (SceneObject* o = game.find(path)) return o;
  SceneObject* found = nullptr;
  if (path.find('/') == std::string_view::npos) {
    game.visit([&](SceneObject& o) {
      if (!found && o.name() == path) found = &o;
    });
    return found;
  }
  if (path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (SceneObject* r : game.roots())
    if (r->name() == first)
      if (Transform* t = r->transform().find(rest)) return &t->object();
  return nullptr;
}

/// The argument `v` as an action of `type` takes it; false when it does not fit.
bool action_arg(Game& game, const std::string& type, const Value& v, MessageArg& arg) {
  if (type.empty()) return v.is_null();
  if (type == "float") return v.is_number() && (arg = static_cast<float>(v.number), true);
  if (type == "int") {
    if (!v.is_number() || !v.integral || v.number < INT32_MIN || v.number > INT32_MAX) return false;
    return arg = static_cast<int>(v.number), true;
  }
  if (type == "string") return v.is_string() && (arg = v.text, true);
  if (type == "object") {
    if (v.is_null()) return arg = static_cast<SceneObject*>(nullptr), true;
    SceneObject* ref = v.is_string() ? find_any(game, v.text) : nullptr;
    return ref && (arg = ref, true);
  }
  size_t n = type == "vector2" ? 2 : type == "vector3" ? 3 : 0;
  auto x = n ? detail::numbers(v, n, n) : std::nullopt;
  if (!x) return false;
  if (n == 2)
    arg = Vec2{(*x)[0], (*x)[1]};
  else
    arg = Vec3{(*x)[0], (*x)[1], (*x)[2]};
  return true;
}

/// What an action of `type` takes, for messages.
std::string wanted(const std::string& type) {
  if (type.empty()) return "no argument";
  if (type == "vector2") return "a 2-vector [x, y]";
  if (type == "vector3") return "a 3-vector [x, y, z]";
  if (type == "object") return "an object's path";
  if (type == "int") return "an int";
  return "a " + type;
}

/// What an event does, for the echo.
std::string describe_event(const InputTimeline::Event& e) {
  using K = InputTimeline::Kind;
  auto num = [](double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", x);
    return std::string(b);
  };
  auto at = [&](Vec2 p) { return num(p.x) + "," + num(p.y); };
  switch (e.kind) {
    case K::KeyDown:
      return "key down " + e.text;
    case K::KeyUp:
      return "key up " + e.text;
    case K::Pointer:
      return "pointer at " + at(e.pos);
    case K::ButtonDown:
      return "button " + std::to_string(e.id) + " down";
    case K::ButtonUp:
      return "button " + std::to_string(e.id) + " up";
    case K::Scroll:
      return "scroll " + num(e.amount);
    case K::TouchBegin:
      return "finger " + std::to_string(e.id) + " down at " + at(e.pos);
    case K::TouchMove:
      return "finger " + std::to_string(e.id) + " to " + at(e.pos);
    case K::TouchEnd:
      return "finger " + std::to_string(e.id) + (e.canceled ? " canceled" : " up");
    case K::Gyro:
      return "gyroscope";
    case K::Press:
      return "press \"" + e.text + "\"";
    case K::Release:
      return "release \"" + e.text + "\"";
    case K::TimeScale:
      return "time scale " + num(e.amount);
    case K::Call:
      return "call " + e.cls + "." + e.action + " on \"" + e.text + "\"" +
             (e.arg.is_null() ? std::string() : " with " + e.arg.describe());
  }
  return "event";
}

}  // namespace

void InputTimeline::attach(Game& game, std::ostream* echo) const {
  auto self = std::make_shared<InputTimeline>(*this);
  self->echo_ = echo;
  game.input_source = [self](Game& g) { self->apply(g); };
}

void InputTimeline::apply(Game& game) {
  uint64_t frame = game.time().frame_count + 1;  // the frame now starting
  double now = game.time().time;
  due_.clear();
  for (; next_frame_ < by_frame_.size() && events_[by_frame_[next_frame_]].frame <= frame; ++next_frame_)
    due_.push_back(by_frame_[next_frame_]);
  for (; next_time_ < by_time_.size() && now + kTimeSlack >= events_[by_time_[next_time_]].time; ++next_time_)
    due_.push_back(by_time_[next_time_]);
  std::sort(due_.begin(), due_.end());  // file order
  for (uint32_t i : due_) {
    const Event& e = events_[i];
    if (echo_) {
      char stamp[64];
      std::snprintf(stamp, sizeof stamp,
                    "[frame %llu, %.3f s] input: ", static_cast<unsigned long long>(frame), now);
      *echo_ << stamp << describe_event(e) << '\n';
    }
    fire(game, e);
  }
  // A phone turning at the last rate given: its attitude follows in real time, as a sensor's would.
  if (turning_) game.input().gyro().feed_rate(turning_rate_, game.time().unscaled_delta_time);
}

Vec2 InputTimeline::ui_point(Game& game, Vec2 p) {
  // The UI's scale about the screen's centre: exact for every element on a screen of the reference
  // shape, and for the elements anchored at the centre on any other.
  const Screen& s = screen_of(game);
  const float k = s.ui_scale();
  return {static_cast<float>(s.width) * 0.5f + (p.x - Screen::kUiReferenceWidth * 0.5f) * k,
          static_cast<float>(s.height) * 0.5f + (p.y - Screen::kUiReferenceHeight * 0.5f) * k};
}

void InputTimeline::fire(Game& game, const Event& e) {
  Input& in = game.input();
  switch (e.kind) {
    case Kind::KeyDown:
      return in.press_key(e.text);
    case Kind::KeyUp:
      return in.release_key(e.text);
    case Kind::Pointer:
      return in.move_pointer(ui_point(game, e.pos));
    case Kind::ButtonDown:
      return in.press_button(e.id);
    case Kind::ButtonUp:
      return in.release_button(e.id);
    case Kind::Scroll:
      return in.scroll(e.amount);
    case Kind::TouchBegin:
      return in.touch_begin(e.id, ui_point(game, e.pos));
    case Kind::TouchMove:
      return in.touch_move(e.id, ui_point(game, e.pos));
    case Kind::TouchEnd:
      return in.touch_end(e.id, e.canceled);
    case Kind::Gyro:
      in.set_has_gyroscope(true);
      turning_ = e.turning, turning_rate_ = e.rate;
      if (!e.turning) in.gyro().attitude = e.attitude;
      in.gyro().rotation_rate = e.rate;
      in.gyro().rotation_rate_unbiased = e.rate;
      return;
    case Kind::Press:
      return press(game, e);
    case Kind::Release:
      return release(game, e);
    case Kind::TimeScale:
      // The clocks of the frame now starting are already set: the new scale counts from the next.
      game.time().time_scale = e.amount;
      return;
    case Kind::Call:
      return call(game, e);
  }
}

void InputTimeline::press(Game& game, const Event& e) {
  // A finger comes down in the middle of the control, as a player's would: the control sees a press
  // through the same path as a real touch.
  const auto& controls = touch_input_of(game).controls();
  auto it =
      std::find_if(controls.begin(), controls.end(), [&](const TouchControl& c) { return c.name == e.text; });
  if (it == controls.end()) {
    std::string names;
    for (const TouchControl& c : controls) names += (names.empty() ? "" : ", ") + c.name;
    return game.log().log("input: no on-screen control \"" + e.text + "\" to press (" +
                          (names.empty() ? std::string("the scene shows none") : "there are " + names) + ")");
  }
  for (auto& [name, finger] : pressed_)
    if (name == e.text) return game.log().log("input: the control \"" + e.text + "\" is already pressed");
  int finger = kControlFinger;
  while (std::any_of(pressed_.begin(), pressed_.end(), [&](const auto& p) { return p.second == finger; }))
    ++finger;
  pressed_.emplace_back(e.text, finger);
  game.input().touch_begin(finger, (it->min + it->max) * 0.5f);
}

void InputTimeline::release(Game& game, const Event& e) {
  auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](const auto& p) { return p.first == e.text; });
  if (it == pressed_.end())
    return game.log().log("input: the control \"" + e.text + "\" is not pressed, so it cannot be released");
  game.input().touch_end(it->second);
  pressed_.erase(it);
}

void InputTimeline::call(Game& game, const Event& e) {
  SceneObject* o = find_any(game, e.text);
  if (!o)
    return game.log().log("input: no object \"" + e.text + "\" for the call of " + e.cls + "." + e.action);
  Component* target = nullptr;
  for (const auto& c : o->components())
    if (c->class_info().name == e.cls) {
      target = c.get();
      break;
    }
  if (!target)
    return game.log().log("input: object \"" + e.text + "\" has no " + e.cls + " for the call of " +
                          e.action);
  const ActionInfo* a = target->class_info().action(Name(e.action));
  if (!a) return game.log().log("input: " + e.cls + " has no action \"" + e.action + "\"");
  MessageArg arg;
  if (!action_arg(game, a->arg_type, e.arg, arg))
    return game.log().log("input: " + e.cls + "." + e.action + " on \"" + e.text + "\" takes " +
                          wanted(a->arg_type) + ", the timeline gave " + describe_arg(e.arg));
  a->invoke(*target, arg);
}

}  // namespace sg
