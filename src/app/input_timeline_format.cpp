// Reading an input timeline file and checking it event by event: every fault says where it is.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/input_timeline.hpp"
#include "platform/classes/field_codec.hpp"
#include "platform/classes/registry.hpp"
#include "platform/data/json.hpp"
#include "platform/input/key_names.hpp"

namespace sg {

namespace {

/// The largest time scale a timeline may set: past it, physics no longer keeps up with game time.
constexpr double kMaxTimeScale = 100;
/// The largest timeline file read, bytes (100,000 events take about 6 MB).
constexpr std::uintmax_t kMaxTimelineBytes = 64u << 20;
const std::vector<std::string> kWhenKeys = {"frame", "time"};
// The list serves three ends: recognising an event's action, suggesting a name for a misspelled
// one and spelling out the choices when there is none. A new entry also needs a branch in payload.
const std::vector<std::string> kKindKeys = {
    "key_down",   "key_up",    "pointer", "button_down", "button_up", "scroll",     "touch_begin",
    "touch_move", "touch_end", "gyro",    "press",       "release",   "time_scale", "call"};

// Walks one event's JSON and copies what passes into an Event. The small checks take the label to
// put in the message, so the same check can speak for "pointer" or for a touch. The error stays in
// the struct until parse collects it.
struct Checker {
  std::string error;
  bool fail(const SourceLoc& loc, const std::string& what) {
    // Later calls leave an earlier message alone, so what is reported is the innermost fault with
    // its own location.
    if (error.empty()) error = loc.str() + ": " + what;
    return false;
  }
  bool vec2(const Value& v, Vec2& out, const char* what) {
    auto n = detail::numbers(v, 2, 2);
    if (!n)
      return fail(v.loc, std::string(what) + ": expected " + detail::numbers_expected(v, "[x, y] in pixels") +
                             ", got " + v.describe());
    out = {(*n)[0], (*n)[1]};
    return true;
  }
  bool integer(const Value& v, int lo, int hi, int& out, const char* what) {
    // Both ends of the range are allowed: for a button, 0 and 2 pass while 3 and -1 fail.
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
    // Stops at the first key that is not allowed; the location given is that of the key's value.
    for (auto& [k, x] : v.members)
      if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
        auto near = nearest_names(k, allowed, 1);
        return fail(x.loc, std::string(what) + ": unknown key \"" + k + "\"" +
                               (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
      }
    return true;
  }
  // The order of checks decides the message: unknown keys first, then a missing or bad finger,
  // then the position. "canceled" is optional and keeps its default of false when absent.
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
    if (!string(v, out, what)) return false;
    if (is_key_name(out)) return true;
    // Asks for one suggestion at most; the list can come back empty, so it is tested before its
    // first entry is used.
    auto near = nearest_names(out, key_names(), 1);
    return fail(v.loc, std::string(what) + ": unknown key name \"" + out + "\"" +
                           (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
  }

  // Checks a whole event: {"frame": 20, "key_down": "Space"} sets frame to 20, leaves time at -1,
  // and has payload set the kind and the text. Members are handled in the order they are stored,
  // so the first bad one is reported.
  bool event(const Value& v, InputTimeline::Event& e) {
    e.loc = v.loc;
    if (!v.is_map())
      return fail(v.loc, "expected an event {\"frame\": N, \"key_down\": \"Space\"}, got " + v.describe());
    // Each ends at 1 for a valid event. {"time": 2} leaves kinds at 0, and an event with both
    // "press" and "scroll" brings it to 2; both are refused.
    int whens = 0, kinds = 0;
    for (auto& [k, x] : v.members) {
      if (k == "frame") {
        ++whens;
        // Frames start at 1, which leaves 0 free to mean that the event goes by time.
        if (!x.is_number() || !x.integral || x.number < 1 || x.number > 1e12)
          return fail(x.loc, "\"frame\": expected a frame number from 1, got " + x.describe());
        e.frame = static_cast<uint64_t>(x.number);
      } else if (k == "time") {
        ++whens;
        // Zero is a valid time, which is why the default that marks an event by frame is negative.
        if (!x.is_number() || !std::isfinite(x.number) || x.number < 0)
          return fail(x.loc, "\"time\": expected seconds of game time >= 0, got " + x.describe());
        e.time = x.number;
      } else if (std::find(kKindKeys.begin(), kKindKeys.end(), k) != kKindKeys.end()) {
        ++kinds;
        // The fault was recorded where it was found, so nothing is added here.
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
    // The message is built from the list itself, so it stays complete when a kind is added.
    if (kinds != 1) {
      std::string list;
      for (const std::string& k : kKindKeys) list += (list.empty() ? "" : ", ") + k;
      return fail(v.loc, "an event needs exactly one of " + list);
    }
    return true;
  }

  // Maps the key to a Kind and checks its value. The kind is set before the value is checked,
  // which does no harm: a failure discards the timeline.
  bool payload(const std::string& k, const Value& x, InputTimeline::Event& e) {
    using K = InputTimeline::Kind;
    constexpr int kMaxButton = 2;  // left, right, middle
    if (k == "key_down" || k == "key_up") {
      e.kind = k == "key_down" ? K::KeyDown : K::KeyUp;
      return key(x, e.text, k.c_str());
    }
    if (k == "pointer") return e.kind = K::Pointer, vec2(x, e.pos, "pointer");
    if (k == "button_down" || k == "button_up") {
      e.kind = k == "button_down" ? K::ButtonDown : K::ButtonUp;
      return integer(x, 0, kMaxButton, e.id, k.c_str());
    }
    if (k == "scroll") {
      e.kind = K::Scroll;
      // Any finite number will do, negative ones included, since a wheel turns both ways.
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
      // Zero is accepted on purpose and stops game time; the finiteness test catches NaN, for
      // which both comparisons are false.
      if (!x.is_number() || !std::isfinite(x.number) || x.number < 0 || x.number > kMaxTimeScale)
        return fail(x.loc, "time_scale: expected a number from 0 (time stands still) to " +
                               std::to_string(static_cast<int>(kMaxTimeScale)) + ", got " + x.describe());
      e.amount = static_cast<float>(x.number);
      return true;
    }
    if (k == "gyro") {
      e.kind = K::Gyro;
      if (!keys(x, {"attitude", "rate"}, "gyro")) return false;
      // Both members are optional. The one left out decides the meaning: no attitude marks the
      // event as turning, no rate leaves the rate at its default.
      if (const Value* a = x.find("attitude")) {
        auto n = detail::numbers(*a, 4, 4);
        if (!n)
          return fail(a->loc, "gyro: \"attitude\" expects " +
                                  detail::numbers_expected(*a, "a quaternion [x, y, z, w]") + ", got " +
                                  a->describe());
        // Scaled to unit length, so a rotation typed with few decimals still counts as a pure
        // rotation.
        e.attitude = Quat{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}.normalized();
      } else {
        e.turning = true;
      }
      if (const Value* r = x.find("rate")) {
        auto n = detail::numbers(*r, 3, 3);
        if (!n)
          return fail(r->loc, "gyro: \"rate\" expects " +
                                  detail::numbers_expected(*r, "radians per second [x, y, z]") + ", got " +
                                  r->describe());
        e.rate = {(*n)[0], (*n)[1], (*n)[2]};
      }
      return true;
    }
    // call
    e.kind = K::Call;
    // What remains is a call. Object, class and action are stored as plain text; whether they
    // exist depends on the running game and cannot be told while parsing.
    if (!keys(x, {"object", "class", "action", "arg"}, "call")) return false;
    const Value* obj = x.find("object");
    const Value* cls = x.find("class");
    const Value* act = x.find("action");
    if (!obj || !cls || !act) return fail(x.loc, "call: needs \"object\" (a path), \"class\" and \"action\"");
    if (!string(*obj, e.text, "call: \"object\"") || !string(*cls, e.cls, "call: \"class\"") ||
        !string(*act, e.action, "call: \"action\""))
      return false;
    if (const Value* a = x.find("arg")) {
      // True for a list of two or three numbers, so [1, 2] passes while [1] and [1, "a"] do not.
      bool vector = a->is_list() && detail::numbers(*a, 2, 3).has_value();
      // Refuses objects, booleans and other lists; numbers, strings and null go through. A null
      // has the same effect as leaving "arg" out.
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

}  // namespace

// All or nothing: the first bad event ends the parse with its message, and a timeline is returned
// only when each event passed. An empty event list is valid and gives a timeline that is finished
// from the start.
std::optional<InputTimeline> InputTimeline::parse(std::string_view text, const std::string& file_name,
                                                  std::string& error) {
  auto root = parse_json(text, file_name, error);
  if (!root) return std::nullopt;
  Checker c;
  // Points into root, which must stay alive until the loop is done; a root that is not an object
  // gives null and the error below.
  const Value* events = root->is_map() ? root->find("events") : nullptr;
  if (!events || !events->is_list() || root->members.size() != 1) {
    error = root->loc.str() + ": expected a timeline {\"events\": [...]}";
    return std::nullopt;
  }
  InputTimeline t;
  // Creates the events with their defaults, so event only has to write what the file mentions.
  t.events_.resize(events->items.size());
  for (size_t i = 0; i < events->items.size(); ++i) {
    if (!c.event(events->items[i], t.events_[i])) {
      error = c.error;
      return std::nullopt;
    }
    (t.events_[i].time >= 0 ? t.by_time_ : t.by_frame_).push_back(static_cast<uint32_t>(i));
  }
  const auto& ev = t.events_;
  // Events at frames 5, 2, 5 give the index order 1, 0, 2: the earliest comes first and the two at
  // frame 5 keep their file order. Sorting lets a cursor read the list without searching.
  std::stable_sort(t.by_frame_.begin(), t.by_frame_.end(),
                   [&](uint32_t a, uint32_t b) { return ev[a].frame < ev[b].frame; });
  std::stable_sort(t.by_time_.begin(), t.by_time_.end(),
                   [&](uint32_t a, uint32_t b) { return ev[a].time < ev[b].time; });
  return t;
}

std::optional<InputTimeline> InputTimeline::load(const std::filesystem::path& file, std::string& error) {
  // Collects file system errors in place of exceptions, so a missing or unreadable file ends in a
  // message and not a throw.
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) {
    error = file.string() + ": is a folder, not an input timeline file";
    return std::nullopt;
  }
  // Existence is tested too, as a missing path is also not a regular file and would get the wrong
  // message here.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = file.string() + ": is not a regular file (a device or a pipe?); give an input timeline file";
    return std::nullopt;
  }
  // Checked before reading, so an oversized file costs no memory. The shift by 20 turns bytes into
  // MiB for the message: 64.
  if (auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxTimelineBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes, more than the " +
            std::to_string(kMaxTimelineBytes >> 20) + " MiB an input timeline may have";
    return std::nullopt;
  }
  // Binary mode hands the parser the bytes as they are stored, without newline translation on
  // platforms that do it.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the input timeline";
    return std::nullopt;
  }
  std::ostringstream ss;
  // An empty file inserts nothing and sets the fail state of ss, but str() still returns an empty
  // text, which is left to parse to judge.
  ss << in.rdbuf();
  return parse(ss.str(), file.string(), error);
}

}  // namespace sg
