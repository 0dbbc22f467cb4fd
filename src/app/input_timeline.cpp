/*
 * Turns a JSON script of input events into a checked list and replays it into a running game. load
 * reads the file and hands its text to parse, where a Checker validates each event and the event's
 * index goes into a list ordered by frame or by time. attach installs a copy as the game's input
 * source; from then on apply gathers what is due each frame, puts it back in file order and passes
 * it to fire. The cursors, the held controls and the last gyro rate live on between frames, so one
 * object plays its script once, and apply belongs at the start of a frame, once.
 */
#include "app/input_timeline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "platform/data/json.hpp"
#include "platform/input/key_names.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

/// Slack when comparing game time with an event's time, seconds (frame deltas add up inexactly).
constexpr double kTimeSlack = 1e-6;
/// The largest time scale a timeline may set: past it, physics no longer keeps up with game time.
constexpr double kMaxTimeScale = 100;
/// The largest timeline file read, bytes (100,000 events take about 6 MB).
constexpr std::uintmax_t kMaxTimelineBytes = 64u << 20;
/// Fingers a control press uses: above the ones a timeline's touches may name (0..9).
constexpr int kControlFinger = 100;

const std::vector<std::string> kWhenKeys = {"frame", "time"};
// Every name here needs its own branch in payload, which takes whatever it does not recognise for
// a call.
const std::vector<std::string> kKindKeys = {
    "key_down",   "key_up",    "pointer", "button_down", "button_up", "scroll",     "touch_begin",
    "touch_move", "touch_end", "gyro",    "press",       "release",   "time_scale", "call"};

// Validates one event at a time and fills it in while checking. Each check returns false once a
// fault is recorded, so callers can return its result directly. A failed event may be half filled;
// parse then drops the whole timeline.
struct Checker {
  std::string error;
  bool fail(const SourceLoc& loc, const std::string& what) {
    // Only the first fault is kept, so a later one cannot hide the place where the trouble began.
    if (error.empty()) error = loc.str() + ": " + what;
    return false;
  }
  bool vec2(const Value& v, Vec2& out, const char* what) {
    auto n = detail::numbers(v, 2, 2);
    if (!n) return fail(v.loc, std::string(what) + ": expected [x, y] in pixels, got " + v.describe());
    out = {(*n)[0], (*n)[1]};
    return true;
  }
  bool integer(const Value& v, int lo, int hi, int& out, const char* what) {
    // The range is tested before the cast, so the conversion to int cannot overflow; 1.5 is
    // refused by the integral flag even when it lies within the range.
    if (!v.is_number() || !v.integral || v.number < lo || v.number > hi)
      return fail(v.loc, std::string(what) + ": expected a whole number " + std::to_string(lo) + ".." +
                             std::to_string(hi) + ", got " + v.describe());
    out = static_cast<int>(v.number);
    return true;
  }
  bool string(const Value& v, std::string& out, const char* what) {
    // Names of keys, controls, objects, classes and actions all pass through here, so none of them
    // is empty when the event fires.
    if (!v.is_string() || v.text.empty())
      return fail(v.loc, std::string(what) + ": expected a non-empty string, got " + v.describe());
    out = v.text;
    return true;
  }
  /// Checks that `v` is an object whose keys are all among `keys`.
  bool keys(const Value& v, const std::vector<std::string>& allowed, const char* what) {
    if (!v.is_map()) return fail(v.loc, std::string(what) + ": expected an object, got " + v.describe());
    // Refusing unknown keys turns a misspelled optional key, such as "cancelled", into an error
    // instead of a setting that is silently ignored.
    for (auto& [k, x] : v.members)
      if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
        auto near = nearest_names(k, allowed, 1);
        return fail(x.loc, std::string(what) + ": unknown key \"" + k + "\"" +
                               (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
      }
    return true;
  }
  // Reads the object shared by the three touch events. With needs_pos false, as for touch_end, a
  // position may be left out; if given it is still checked, but fire does not use it when the
  // finger lifts.
  bool touch(const Value& v, InputTimeline::Event& e, bool needs_pos, const char* what) {
    if (!keys(v, {"id", "pos", "canceled"}, what)) return false;
    const Value* id = v.find("id");
    const Value* pos = v.find("pos");
    if (!id) return fail(v.loc, std::string(what) + ": needs \"id\" (the finger)");
    constexpr int kMaxFinger = 9;  // fingers a phone tracks at once
    if (!integer(*id, 0, kMaxFinger, e.id, what)) return false;
    if (needs_pos && !pos) return fail(v.loc, std::string(what) + ": needs \"pos\": [x, y]");
    if (pos && !vec2(*pos, e.pos, what)) return false;
    if (const Value* c = v.find("canceled")) {
      if (c->kind != Value::Kind::Bool)
        return fail(c->loc, std::string(what) + ": \"canceled\" expects true or false");
      e.canceled = c->boolean;
    }
    return true;
  }
  bool key(const Value& v, std::string& out, const char* what) {
    // string has already stored the text in out, so the name test and the suggestion below work on
    // the copy.
    if (!string(v, out, what)) return false;
    if (is_key_name(out)) return true;
    auto near = nearest_names(out, key_names(), 1);
    return fail(v.loc, std::string(what) + ": unknown key name \"" + out + "\"" +
                           (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
  }

  // Reads the event's members in whatever order they come, then checks that it has one moment and
  // one action. Fields that are not mentioned keep the defaults of Event, and parse relies on
  // that: a time still below 0 means the event goes by frame.
  bool event(const Value& v, InputTimeline::Event& e) {
    e.loc = v.loc;
    if (!v.is_map())
      return fail(v.loc, "expected an event {\"frame\": N, \"key_down\": \"Space\"}, got " + v.describe());
    // Counted rather than flagged, so too many is caught as well as none: an event with both
    // "frame" and "time" ends with whens at 2 and is refused.
    int whens = 0, kinds = 0;
    for (auto& [k, x] : v.members) {
      if (k == "frame") {
        ++whens;
        // The upper bound keeps the number well inside what a double holds exactly, so the cast to
        // uint64_t loses nothing.
        if (!x.is_number() || !x.integral || x.number < 1 || x.number > 1e12)
          return fail(x.loc, "\"frame\": expected a frame number from 1, got " + x.describe());
        e.frame = static_cast<uint64_t>(x.number);
      } else if (k == "time") {
        ++whens;
        // The finiteness test also stops NaN, which would slip past the comparison with 0 and
        // upset the sort in parse.
        if (!x.is_number() || !std::isfinite(x.number) || x.number < 0)
          return fail(x.loc, "\"time\": expected seconds of game time >= 0, got " + x.describe());
        e.time = x.number;
      } else if (std::find(kKindKeys.begin(), kKindKeys.end(), k) != kKindKeys.end()) {
        ++kinds;
        if (!payload(k, x, e)) return false;
      } else {
        // The suggestion is drawn from both lists, as the misspelled key could have been meant as
        // either a moment or an action.
        std::vector<std::string> all = kWhenKeys;
        all.insert(all.end(), kKindKeys.begin(), kKindKeys.end());
        auto near = nearest_names(k, all, 1);
        return fail(x.loc, "unknown key \"" + k + "\" of an event" +
                               (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
      }
    }
    // These counts are judged after the loop, so a misspelled key is reported by name before
    // anything is said to be missing.
    if (whens != 1) return fail(v.loc, "an event needs exactly one of \"frame\" or \"time\"");
    if (kinds != 1) {
      std::string list;
      for (const std::string& k : kKindKeys) list += (list.empty() ? "" : ", ") + k;
      return fail(v.loc, "an event needs exactly one of " + list);
    }
    return true;
  }

  // Fills in the fields that belong to the action named by k. event has already matched k against
  // kKindKeys, so the code after the last branch can only be reached by "call".
  bool payload(const std::string& k, const Value& x, InputTimeline::Event& e) {
    using K = InputTimeline::Kind;
    constexpr int kMaxButton = 2;  // left, right, middle
    if (k == "key_down" || k == "key_up") {
      e.kind = k == "key_down" ? K::KeyDown : K::KeyUp;
      return key(x, e.text, k.c_str());
    }
    // The comma operator sets the kind first and then returns the result of the check; the touch
    // events below use the same form.
    if (k == "pointer") return e.kind = K::Pointer, vec2(x, e.pos, "pointer");
    if (k == "button_down" || k == "button_up") {
      e.kind = k == "button_down" ? K::ButtonDown : K::ButtonUp;
      return integer(x, 0, kMaxButton, e.id, k.c_str());
    }
    if (k == "scroll") {
      e.kind = K::Scroll;
      if (!x.is_number() || !std::isfinite(x.number))
        return fail(x.loc, "scroll: expected wheel steps, got " + x.describe());
      e.amount = static_cast<float>(x.number);
      return true;
    }
    if (k == "touch_begin") return e.kind = K::TouchBegin, touch(x, e, true, "touch_begin");
    if (k == "touch_move") return e.kind = K::TouchMove, touch(x, e, true, "touch_move");
    if (k == "touch_end") return e.kind = K::TouchEnd, touch(x, e, false, "touch_end");
    if (k == "press" || k == "release") {
      e.kind = k == "press" ? K::Press : K::Release;
      return string(x, e.text, k == "press" ? "press (a control's name)" : "release (a control's name)");
    }
    if (k == "time_scale") {
      e.kind = K::TimeScale;
      // NaN would pass both range comparisons, hence the separate finiteness test. The bounds
      // themselves are allowed: 0 and 100 are both valid.
      if (!x.is_number() || !std::isfinite(x.number) || x.number < 0 || x.number > kMaxTimeScale)
        return fail(x.loc, "time_scale: expected a number from 0 (time stands still) to " +
                               std::to_string(static_cast<int>(kMaxTimeScale)) + ", got " + x.describe());
      e.amount = static_cast<float>(x.number);
      return true;
    }
    if (k == "gyro") {
      e.kind = K::Gyro;
      if (!keys(x, {"attitude", "rate"}, "gyro")) return false;
      // The presence of an attitude chooses the mode. With it, the phone is put in that pose;
      // without it, apply keeps turning the phone at the given rate, so {"rate": [0, 0, 1]} turns
      // it one radian for each second of real time.
      if (const Value* a = x.find("attitude")) {
        auto n = detail::numbers(*a, 4, 4);
        if (!n)
          return fail(a->loc, "gyro: \"attitude\" expects a quaternion [x, y, z, w], got " + a->describe());
        // Hand-written quaternions are rarely of unit length: [0, 0.707, 0, 0.707] has length
        // 0.99985 and is scaled to 1 here.
        e.attitude = Quat{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}.normalized();
      } else {
        e.turning = true;
      }
      if (const Value* r = x.find("rate")) {
        auto n = detail::numbers(*r, 3, 3);
        if (!n)
          return fail(r->loc, "gyro: \"rate\" expects radians per second [x, y, z], got " + r->describe());
        e.rate = {(*n)[0], (*n)[1], (*n)[2]};
      }
      return true;
    }
    // call
    e.kind = K::Call;
    if (!keys(x, {"object", "class", "action", "arg"}, "call")) return false;
    const Value* obj = x.find("object");
    const Value* cls = x.find("class");
    const Value* act = x.find("action");
    // All three are tested for presence first, so the checks below can dereference them.
    if (!obj || !cls || !act) return fail(x.loc, "call: needs \"object\" (a path), \"class\" and \"action\"");
    if (!string(*obj, e.text, "call: \"object\"") || !string(*cls, e.cls, "call: \"class\"") ||
        !string(*act, e.action, "call: \"action\""))
      return false;
    if (const Value* a = x.find("arg")) {
      bool vector = a->is_list() && detail::numbers(*a, 2, 3).has_value();
      // Only the shape is judged here. Which type the action takes is known once the object has
      // been found, so call makes the final test through action_arg when the event fires.
      if ((a->is_list() && !vector) || a->is_map() || a->kind == Value::Kind::Bool)
        return fail(a->loc,
                    "call: \"arg\" expects a number, a string (text or an object's path), [x, y], [x, y, z] "
                    "or null, got " +
                        a->describe());
      e.arg = *a;
    }
    return true;
  }
};

std::string describe_arg(const Value& v) { return v.is_null() ? "no argument" : v.describe(); }

/// The object at `path` ("Parent/Child", or a name), active or not; active objects come first.
SceneObject* find_any(Game& game, std::string_view path) {
  if (SceneObject* o = game.find(path)) return o;
  // The first lookup failed, so what follows also considers inactive objects. For a bare name the
  // first one visited wins; the visit runs on to the end, and the test of found keeps later
  // namesakes from replacing it.
  SceneObject* found = nullptr;
  if (path.find('/') == std::string_view::npos) {
    game.visit([&](SceneObject& o) {
      if (!found && o.name() == path) found = &o;
    });
    return found;
  }
  // A path that gets this far contains a slash, so it is not empty and front() is valid.
  if (path.front() == '/') path.remove_prefix(1);
  // Splits off the root's name: "/Canvas/Panel/Fire" gives first "Canvas" and rest "Panel/Fire".
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  // Roots may share a name, so when the rest of the path is not found under one of them, the
  // search goes on to the next.
  for (SceneObject* r : game.roots())
    if (r->name() == first)
      if (Transform* t = r->transform().find(rest)) return &t->object();
  return nullptr;
}

/// The argument `v` as an action of `type` takes it; false when it does not fit.
bool action_arg(Game& game, const std::string& type, const Value& v, MessageArg& arg) {
  // An action without a parameter accepts only null; a stray argument is refused rather than
  // dropped.
  if (type.empty()) return v.is_null();
  // The assignment sits behind &&, so arg is changed only when the value fits; the comma makes the
  // expression true afterwards.
  if (type == "float") return v.is_number() && (arg = static_cast<float>(v.number), true);
  if (type == "int") {
    if (!v.is_number() || !v.integral || v.number < INT32_MIN || v.number > INT32_MAX) return false;
    return arg = static_cast<int>(v.number), true;
  }
  if (type == "string") return v.is_string() && (arg = v.text, true);
  if (type == "object") {
    // An explicit null is a valid object argument and passes a null pointer, whereas a path that
    // leads to no object makes the call fail.
    if (v.is_null()) return arg = static_cast<SceneObject*>(nullptr), true;
    SceneObject* ref = v.is_string() ? find_any(game, v.text) : nullptr;
    return ref && (arg = ref, true);
  }
  // A type name not handled so far gives n = 0 and ends in false, so an action with an unlisted
  // parameter type is reported and not invoked.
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
  // %g drops trailing zeros, so 960 prints as "960" and 0.5 as "0.5".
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

std::optional<InputTimeline> InputTimeline::parse(std::string_view text, const std::string& file_name,
                                                  std::string& error) {
  auto root = parse_json(text, file_name, error);
  if (!root) return std::nullopt;
  Checker c;
  const Value* events = root->is_map() ? root->find("events") : nullptr;
  // Exactly one member is allowed, so an extra or misspelled top-level key is refused.
  if (!events || !events->is_list() || root->members.size() != 1) {
    error = root->loc.str() + ": expected a timeline {\"events\": [...]}";
    return std::nullopt;
  }
  InputTimeline t;
  // Sized up front so that an event's index equals its position in the file. The lists built below
  // hold these indices, and apply uses them to restore file order.
  t.events_.resize(events->items.size());
  for (size_t i = 0; i < events->items.size(); ++i) {
    if (!c.event(events->items[i], t.events_[i])) {
      error = c.error;
      return std::nullopt;
    }
    (t.events_[i].time >= 0 ? t.by_time_ : t.by_frame_).push_back(static_cast<uint32_t>(i));
  }
  const auto& ev = t.events_;
  // The indices are sorted, not the events, which stay in file order. A stable sort keeps events
  // of the same frame in that order too.
  std::stable_sort(t.by_frame_.begin(), t.by_frame_.end(),
                   [&](uint32_t a, uint32_t b) { return ev[a].frame < ev[b].frame; });
  std::stable_sort(t.by_time_.begin(), t.by_time_.end(),
                   [&](uint32_t a, uint32_t b) { return ev[a].time < ev[b].time; });
  return t;
}

std::optional<InputTimeline> InputTimeline::load(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // The overloads that take an error code do not throw. A missing file therefore passes the checks
  // below and is reported when opening it fails.
  auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) {
    error = file.string() + ": is a folder, not an input timeline file";
    return std::nullopt;
  }
  // Tested before opening, because opening a pipe can block and reading a device might never end.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = file.string() + ": is not a regular file (a device or a pipe?); give an input timeline file";
    return std::nullopt;
  }
  // A failed size query is let through and left to the open below. The limit itself is allowed, so
  // a file of exactly 64 MiB is read.
  if (auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxTimelineBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes, more than the " +
            std::to_string(kMaxTimelineBytes >> 20) + " MiB an input timeline may have";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the input timeline";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string(), error);
}

// The copy has its own cursors and held controls, so finished() on this object does not follow the
// run. The echo stream is only pointed to and must outlive the installed source.
void InputTimeline::attach(Game& game, std::ostream* echo) const {
  // Held by shared pointer, so copies of the lambda advance the same cursors and do not replay
  // events.
  auto self = std::make_shared<InputTimeline>(*this);
  self->echo_ = echo;
  game.input_source = [self](Game& g) { self->apply(g); };
}

void InputTimeline::apply(Game& game) {
  // frame_count is still that of the frame before, hence the 1 added: with a count of 19, events
  // for frame 20 are due.
  uint64_t frame = game.time().frame_count + 1;  // the frame now starting
  double now = game.time().time;
  due_.clear();
  // The test is "at or before", not "equal", so an event whose frame was missed still fires at the
  // next call.
  for (; next_frame_ < by_frame_.size() && events_[by_frame_[next_frame_]].frame <= frame; ++next_frame_)
    due_.push_back(by_frame_[next_frame_]);
  // Ten steps of 0.1 add up to 0.9999999999999999; without the slack, an event at 1.0 would come
  // one frame late.
  for (; next_time_ < by_time_.size() && now + kTimeSlack >= events_[by_time_[next_time_]].time; ++next_time_)
    due_.push_back(by_time_[next_time_]);
  // Mixes the two lists by index: if event 3 is due by frame and event 1 by time, event 1 fires
  // first.
  std::sort(due_.begin(), due_.end());  // file order
  for (uint32_t i : due_) {
    const Event& e = events_[i];
    // Printed before firing, so whatever the event itself logs comes after its echo.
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
  // With k = 0.5 on a 1000 x 540 screen, the reference centre (960, 540) lands on (500, 270), and
  // (1160, 540), 200 to its right, on (600, 270).
  return {static_cast<float>(s.width) * 0.5f + (p.x - Screen::kUiReferenceWidth * 0.5f) * k,
          static_cast<float>(s.height) * 0.5f + (p.y - Screen::kUiReferenceHeight * 0.5f) * k};
}

// Carries out one event at once, so its effects are in place before the next due event is handled.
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
      return in.touch_begin(e.id, e.pos);
    case Kind::TouchMove:
      return in.touch_move(e.id, e.pos);
    case Kind::TouchEnd:
      return in.touch_end(e.id, e.canceled);
    case Kind::Gyro:
      in.set_has_gyroscope(true);
      // Both are replaced together, so an event with an attitude ends an earlier turn. apply reads
      // them after the frame's events, so a new turn starts in this same frame.
      turning_ = e.turning, turning_rate_ = e.rate;
      // Without an attitude the current one is left alone and becomes the starting point of the
      // turn.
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
  // Looked up when the event fires, so the control must be on screen in that frame; the first one
  // of that name is taken.
  auto it =
      std::find_if(controls.begin(), controls.end(), [&](const TouchControl& c) { return c.name == e.text; });
  if (it == controls.end()) {
    std::string names;
    for (const TouchControl& c : controls) names += (names.empty() ? "" : ", ") + c.name;
    return game.log().log("input: no on-screen control \"" + e.text + "\" to press (" +
                          (names.empty() ? std::string("the scene shows none") : "there are " + names) + ")");
  }
  // A control holds one scripted finger at a time, which lets release find that finger by the
  // control's name alone.
  for (auto& [name, finger] : pressed_)
    if (name == e.text) return game.log().log("input: the control \"" + e.text + "\" is already pressed");
  // Takes the lowest free number from kControlFinger up: with 100 and 102 in use, the new finger
  // is 101.
  int finger = kControlFinger;
  while (std::any_of(pressed_.begin(), pressed_.end(), [&](const auto& p) { return p.second == finger; }))
    ++finger;
  pressed_.emplace_back(e.text, finger);
  game.input().touch_begin(finger, (it->min + it->max) * 0.5f);
}

// Works from pressed_ alone, so the finger is lifted even if the control has moved or left the
// screen since the press.
void InputTimeline::release(Game& game, const Event& e) {
  auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](const auto& p) { return p.first == e.text; });
  if (it == pressed_.end())
    return game.log().log("input: the control \"" + e.text + "\" is not pressed, so it cannot be released");
  // The touch ends before the entry is erased, as erasing invalidates the iterator that holds the
  // finger's number.
  game.input().touch_end(it->second);
  pressed_.erase(it);
}

// Resolves object, component, action and argument in turn and logs the first that fails; the
// action is invoked only when all four fit. The lookup happens at firing time, so objects made
// during the run can be called.
void InputTimeline::call(Game& game, const Event& e) {
  SceneObject* o = find_any(game, e.text);
  if (!o)
    return game.log().log("input: no object \"" + e.text + "\" for the call of " + e.cls + "." + e.action);
  Component* target = nullptr;
  // The name must equal that of the component's own class, and if the object has several such
  // components the first one is called.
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
  // Stays as constructed when the action takes no argument, since action_arg then only checks for
  // null.
  MessageArg arg;
  if (!action_arg(game, a->arg_type, e.arg, arg))
    return game.log().log("input: " + e.cls + "." + e.action + " on \"" + e.text + "\" takes " +
                          wanted(a->arg_type) + ", the timeline gave " + describe_arg(e.arg));
  a->invoke(*target, arg);
}

}  // namespace sg
