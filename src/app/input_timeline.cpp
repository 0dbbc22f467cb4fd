#include "app/input_timeline.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"
#include "platform/data/json.hpp"

namespace sg {

namespace {

/// Slack when comparing game time with an event's time, seconds (frame deltas add up inexactly).
constexpr double kTimeSlack = 1e-6;

const std::vector<std::string> kWhenKeys = {"frame", "time"};
const std::vector<std::string> kKindKeys = {"key_down",  "key_up", "pointer",     "button_down",
                                            "button_up", "scroll", "touch_begin", "touch_move",
                                            "touch_end", "gyro",   "call"};

struct Checker {
  std::string error;
  bool fail(const SourceLoc& loc, const std::string& what) {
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
    if (!v.is_number() || !v.integral || v.number < lo || v.number > hi)
      return fail(v.loc, std::string(what) + ": expected a whole number " + std::to_string(lo) + ".." +
                             std::to_string(hi) + ", got " + v.describe());
    out = static_cast<int>(v.number);
    return true;
  }
  bool string(const Value& v, std::string& out, const char* what) {
    if (!v.is_string() || v.text.empty())
      return fail(v.loc, std::string(what) + ": expected a non-empty string, got " + v.describe());
    out = v.text;
    return true;
  }
  /// Checks that `v` is an object whose keys are all among `keys`.
  bool keys(const Value& v, const std::vector<std::string>& allowed, const char* what) {
    if (!v.is_map()) return fail(v.loc, std::string(what) + ": expected an object, got " + v.describe());
    for (auto& [k, x] : v.members)
      if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
        auto near = nearest_names(k, allowed, 1);
        return fail(x.loc, std::string(what) + ": unknown key \"" + k + "\"" +
                               (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
      }
    return true;
  }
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

  bool event(const Value& v, InputTimeline::Event& e) {
    e.loc = v.loc;
    if (!v.is_map())
      return fail(v.loc, "expected an event {\"frame\": N, \"key_down\": \"Space\"}, got " + v.describe());
    int whens = 0, kinds = 0;
    for (auto& [k, x] : v.members) {
      if (k == "frame") {
        ++whens;
        if (!x.is_number() || !x.integral || x.number < 1 || x.number > 1e12)
          return fail(x.loc, "\"frame\": expected a frame number from 1, got " + x.describe());
        e.frame = static_cast<uint64_t>(x.number);
      } else if (k == "time") {
        ++whens;
        if (!x.is_number() || x.number < 0)
          return fail(x.loc, "\"time\": expected seconds of game time >= 0, got " + x.describe());
        e.time = x.number;
      } else if (std::find(kKindKeys.begin(), kKindKeys.end(), k) != kKindKeys.end()) {
        ++kinds;
        if (!payload(k, x, e)) return false;
      } else {
        std::vector<std::string> all = kWhenKeys;
        all.insert(all.end(), kKindKeys.begin(), kKindKeys.end());
        auto near = nearest_names(k, all, 1);
        return fail(x.loc, "unknown key \"" + k + "\" of an event" +
                               (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
      }
    }
    if (whens != 1) return fail(v.loc, "an event needs exactly one of \"frame\" or \"time\"");
    if (kinds != 1)
      return fail(v.loc,
                  "an event needs exactly one of key_down, key_up, pointer, button_down, button_up, scroll, "
                  "touch_begin, touch_move, touch_end, gyro, call");
    return true;
  }

  bool payload(const std::string& k, const Value& x, InputTimeline::Event& e) {
    using K = InputTimeline::Kind;
    constexpr int kMaxButton = 2;  // left, right, middle
    if (k == "key_down" || k == "key_up") {
      e.kind = k == "key_down" ? K::KeyDown : K::KeyUp;
      return string(x, e.text, k.c_str());
    }
    if (k == "pointer") return e.kind = K::Pointer, vec2(x, e.pos, "pointer");
    if (k == "button_down" || k == "button_up") {
      e.kind = k == "button_down" ? K::ButtonDown : K::ButtonUp;
      return integer(x, 0, kMaxButton, e.id, k.c_str());
    }
    if (k == "scroll") {
      e.kind = K::Scroll;
      if (!x.is_number()) return fail(x.loc, "scroll: expected wheel steps, got " + x.describe());
      e.amount = static_cast<float>(x.number);
      return true;
    }
    if (k == "touch_begin") return e.kind = K::TouchBegin, touch(x, e, true, "touch_begin");
    if (k == "touch_move") return e.kind = K::TouchMove, touch(x, e, true, "touch_move");
    if (k == "touch_end") return e.kind = K::TouchEnd, touch(x, e, false, "touch_end");
    if (k == "gyro") {
      e.kind = K::Gyro;
      if (!keys(x, {"attitude", "rate"}, "gyro")) return false;
      if (const Value* a = x.find("attitude")) {
        auto n = detail::numbers(*a, 4, 4);
        if (!n)
          return fail(a->loc, "gyro: \"attitude\" expects a quaternion [x, y, z, w], got " + a->describe());
        e.attitude = Quat{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}.normalized();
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
    if (!obj || !cls || !act) return fail(x.loc, "call: needs \"object\" (a path), \"class\" and \"action\"");
    if (!string(*obj, e.text, "call: \"object\"") || !string(*cls, e.cls, "call: \"class\"") ||
        !string(*act, e.action, "call: \"action\""))
      return false;
    if (const Value* a = x.find("arg")) {
      if (a->is_list() || a->is_map() || a->kind == Value::Kind::Bool)
        return fail(a->loc, "call: \"arg\" expects a number, a string or null, got " + a->describe());
      e.arg = *a;
    }
    return true;
  }
};

std::string describe_arg(const Value& v) { return v.is_null() ? "no argument" : v.describe(); }

}  // namespace

std::optional<InputTimeline> InputTimeline::parse(std::string_view text, const std::string& file_name,
                                                  std::string& error) {
  auto root = parse_json(text, file_name, error);
  if (!root) return std::nullopt;
  Checker c;
  const Value* events = root->is_map() ? root->find("events") : nullptr;
  if (!events || !events->is_list() || root->members.size() != 1) {
    error = root->loc.str() + ": expected a timeline {\"events\": [...]}";
    return std::nullopt;
  }
  InputTimeline t;
  t.events_.resize(events->items.size());
  for (size_t i = 0; i < events->items.size(); ++i)
    if (!c.event(events->items[i], t.events_[i])) {
      error = c.error;
      return std::nullopt;
    }
  t.done_.assign(t.events_.size(), false);
  return t;
}

std::optional<InputTimeline> InputTimeline::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the input timeline";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string(), error);
}

void InputTimeline::attach(Game& game) const {
  auto self = std::make_shared<InputTimeline>(*this);
  game.input_source = [self](Game& g) { self->apply(g); };
}

void InputTimeline::apply(Game& game) {
  uint64_t frame = game.time().frame_count + 1;  // the frame now starting
  double now = game.time().time;
  for (size_t i = next_; i < events_.size(); ++i) {
    if (done_[i]) continue;
    const Event& e = events_[i];
    bool due = e.time >= 0 ? now + kTimeSlack >= e.time : frame >= e.frame;
    if (!due) continue;
    done_[i] = true;
    fire(game, e);
  }
  while (next_ < events_.size() && done_[next_]) ++next_;
}

void InputTimeline::fire(Game& game, const Event& e) {
  Input& in = game.input();
  switch (e.kind) {
    case Kind::KeyDown:
      in.press_key(e.text);
      return;
    case Kind::KeyUp:
      in.release_key(e.text);
      return;
    case Kind::Pointer:
      in.move_pointer(e.pos);
      return;
    case Kind::ButtonDown:
      in.press_button(e.id);
      return;
    case Kind::ButtonUp:
      in.release_button(e.id);
      return;
    case Kind::Scroll:
      in.scroll(e.amount);
      return;
    case Kind::TouchBegin:
      in.touch_begin(e.id, e.pos);
      return;
    case Kind::TouchMove:
      in.touch_move(e.id, e.pos);
      return;
    case Kind::TouchEnd:
      in.touch_end(e.id, e.canceled);
      return;
    case Kind::Gyro:
      in.set_has_gyroscope(true);
      in.gyro().attitude = e.attitude;
      in.gyro().rotation_rate = e.rate;
      in.gyro().rotation_rate_unbiased = e.rate;
      return;
    case Kind::Call:
      break;
  }
  std::string what = e.cls + "." + e.action + " on \"" + e.text + "\"";
  SceneObject* o = game.find(e.text);
  if (!o)
    return game.log().log("input: no active object \"" + e.text + "\" for the call of " + e.cls + "." +
                          e.action);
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
  bool ok = true;
  if (a->arg_type.empty()) {
    ok = e.arg.is_null();
  } else if (a->arg_type == "float") {
    ok = e.arg.is_number();
    if (ok) arg = static_cast<float>(e.arg.number);
  } else if (a->arg_type == "int") {
    ok = e.arg.is_number() && e.arg.integral;
    if (ok) arg = static_cast<int>(e.arg.number);
  } else if (a->arg_type == "string") {
    ok = e.arg.is_string();
    if (ok) arg = e.arg.text;
  } else if (a->arg_type == "object") {
    SceneObject* ref = e.arg.is_string() ? game.find(e.arg.text) : nullptr;
    ok = ref != nullptr || e.arg.is_null();
    arg = ref;
  }
  if (!ok) {
    std::string wants = a->arg_type.empty() ? "no argument" : "a " + a->arg_type;
    return game.log().log("input: " + what + " takes " + wants + ", the timeline gave " +
                          describe_arg(e.arg));
  }
  a->invoke(*target, arg);
}

}  // namespace sg
