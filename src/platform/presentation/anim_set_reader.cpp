// The animation-set reader: clips, animator states and transitions from an anim/*.json file. It reads
// the value tree of the scene data's JSON reader, so each fault names its line and column.
#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/data/json.hpp"
#include "platform/presentation/assets.hpp"

namespace sg {

// Outside the keyed range the curve holds its first or last value. Between two keys it blends
// linearly: with keys at 0 and 2 seconds, t = 0.5 gives a quarter of the way. A curve without keys
// gives a default Vec3.
Vec3 AnimCurve::sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key strictly later than t. The two returns above leave t between the first and
  // last times, so a key exists on both sides and `it - 1` is valid. Where two keys share a time,
  // t at exactly that time starts from the later one, which makes a jump.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  float span = b.time - a.time;
  return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

// The result points into the `clips` vector, so adding a clip may leave it dangling. Null means no
// clip has that name.
const AnimClip* AnimSet::clip(std::string_view n) const {
  for (auto& c : clips)
    if (c.name == n) return &c;
  return nullptr;
}
const AnimSet::State* AnimSet::state(std::string_view n) const {
  for (auto& s : states)
    if (s.name == n) return &s;
  return nullptr;
}

namespace {

// These lists decide which keys a file may hold, and anything else is refused. A new field has to
// be added here as well as in the method that reads it.
const std::vector<std::string> kSetKeys = {"clips", "states", "transitions", "default"};
const std::vector<std::string> kClipKeys = {"name", "length", "wrap", "curves"};
const std::vector<std::string> kCurveKeys = {"path", "property", "keys"};
const std::vector<std::string> kStateKeys = {"name", "length", "loop", "clip", "next"};
const std::vector<std::string> kTransitionKeys = {"from", "to", "trigger", "int", "equals"};

/// `s` in double quotes (in pieces: GCC 12 at -O3 warns falsely on the concatenation).
std::string q(std::string_view s) {
  std::string out = "\"";
  out += s;
  out += '"';
  return out;
}

/// Reads one set from its value tree. It stops at the first fault: `error` gets
/// "file:line:column: where: what".
class AnimSetReader {
 public:
  // Keeps a reference, so the caller's string must outlive the reader.
  explicit AnimSetReader(std::string& error) : error_(error) {}

  // Sections are read in order of dependence: clips, then states that name clips, then transitions
  // that name states. The order of the sections in the file does not matter.
  bool set(const Value& root, AnimSet& out) {
    if (!root.is_map())
      return fail(
          root, "",
          "expected an animation set {\"clips\": [...], \"states\": [...], \"transitions\": [...]}, got " +
              root.describe());
    if (!known_keys(root, "", kSetKeys, "an animation set")) return false;
    const Value* clips = nullptr;
    const Value* states = nullptr;
    const Value* transitions = nullptr;
    if (!list(root, "", "clips", clips) || !list(root, "", "states", states) ||
        !list(root, "", "transitions", transitions))
      return false;
    if (clips)
      for (size_t i = 0; i < clips->items.size(); ++i)
        if (!clip(clips->items[i], "clips[" + std::to_string(i) + "]", out)) return false;
    if (states) {
      for (size_t i = 0; i < states->items.size(); ++i)
        if (!state(states->items[i], "states[" + std::to_string(i) + "]", out)) return false;
      // References are checked only once all states are in, so a state may name a `next` that
      // comes later in the file. Index i fits both lists because `out` starts empty and each item
      // adds exactly one state.
      for (size_t i = 0; i < out.states.size(); ++i) {
        const AnimSet::State& st = out.states[i];
        const Value& at = states->items[i];
        std::string where = "state " + q(st.name);
        if (!st.next.empty() && !out.state(st.next))
          return fail(*at.find("next"), where, "next state " + q(st.next) + " is not defined");
        if (!st.clip.empty() && !out.clip(st.clip))
          return fail(*at.find("clip"), where, "clip " + q(st.clip) + " is not defined");
      }
    }
    if (transitions)
      for (size_t i = 0; i < transitions->items.size(); ++i)
        if (!transition(transitions->items[i], "transitions[" + std::to_string(i) + "]", out)) return false;
    // Without "default" the first state is used: states idle and run give idle. An explicit empty
    // string passes the check below and leaves the set with no default.
    out.default_state = out.states.empty() ? "" : out.states.front().name;
    if (!text(root, "", "default", out.default_state)) return false;
    if (!out.default_state.empty() && !out.state(out.default_state))
      return fail(*root.find("default"), "\"default\"", "state " + q(out.default_state) + " is not defined");
    return true;
  }

 private:
  // `where` is taken by value because entry() rewrites it: faults found after that call name the
  // clip rather than its place in the list.
  bool clip(const Value& v, std::string where, AnimSet& set) {
    AnimClip c;
    if (!entry(v, where, kClipKeys, "clip", c.name)) return false;
    // Checked before the clip is added, or it would find itself.
    if (set.clip(c.name)) return fail(*v.find("name"), "", "clip " + q(c.name) + " is given twice");
    const Value* curves = nullptr;
    using W = AnimClip::Wrap;
    if (!seconds(v, where, "length", c.length) ||
        !choice(v, where, "wrap", {{"once", W::Once}, {"loop", W::Loop}, {"clamp", W::Clamp}}, c.wrap) ||
        !list(v, where, "curves", curves))
      return false;
    if (curves)
      for (const Value& k : curves->items)
        if (!curve(k, where, c)) return false;
    set.clips.push_back(std::move(c));
    return true;
  }

  // `where` is the clip's own label, so it is the line and column in a fault that tell one curve
  // from another.
  bool curve(const Value& v, const std::string& where, AnimClip& clip) {
    if (!v.is_map())
      return fail(
          v, where,
          "expected a curve {\"path\": ..., \"property\": ..., \"keys\": [...]}, got " + v.describe());
    if (!known_keys(v, where, kCurveKeys, "a curve")) return false;
    AnimCurve c;
    using P = AnimCurve::Property;
    if (!text(v, where, "path", c.path) ||
        !choice(v, where, "property",
                {{"position", P::Position}, {"rotation", P::Rotation}, {"scale", P::Scale}}, c.property))
      return false;
    // Unlike the path and property, "keys" is required, though an empty list is accepted.
    const Value* keys = v.find("keys");
    if (!keys || !keys->is_list())
      return fail(keys ? *keys : v, where,
                  "a curve needs \"keys\": [[time, x, y, z], ...]" +
                      std::string(keys ? ", got " + keys->describe() : ""));
    for (const Value& key : keys->items) {
      if (!key.is_list() || key.items.size() != 4)
        return fail(key, where, "expected a key [time, x, y, z], got " + key.describe());
      float n[4];
      for (size_t i = 0; i < 4; ++i) {
        const Value& x = key.items[i];
        // Finiteness is tested after narrowing to float, so a number such as 1e39, too large for a
        // float, is refused too.
        n[i] = x.is_number() ? static_cast<float>(x.number) : 0;
        if (!x.is_number() || !std::isfinite(n[i]))
          return fail(x, where, "a key holds finite numbers, got " + x.describe());
      }
      // AnimCurve::sample searches by time and relies on this order. Equal times are allowed.
      if (!c.keys.empty() && n[0] < c.keys.back().time)
        return fail(key, where, "curve keys must be in time order");
      c.keys.push_back({n[0], {n[1], n[2], n[3]}});
    }
    clip.curves.push_back(std::move(c));
    return true;
  }

  // `clip` and `next` are only stored here; set() checks them once every state is known.
  bool state(const Value& v, std::string where, AnimSet& set) {
    AnimSet::State s;
    if (!entry(v, where, kStateKeys, "state", s.name)) return false;
    if (set.state(s.name)) return fail(*v.find("name"), "", "state " + q(s.name) + " is given twice");
    if (!seconds(v, where, "length", s.length) || !flag(v, where, "loop", s.loop) ||
        !text(v, where, "clip", s.clip) || !text(v, where, "next", s.next))
      return false;
    set.states.push_back(std::move(s));
    return true;
  }

  bool transition(const Value& v, const std::string& where, AnimSet& set) {
    if (!v.is_map()) return fail(v, where, "expected a transition {\"to\": ...}, got " + v.describe());
    if (!known_keys(v, where, kTransitionKeys, "a transition")) return false;
    AnimSet::Transition t;
    // "Any" stands for no particular source state: it is kept when "from" is absent, and the check
    // on `from` below skips it.
    t.from = "Any";
    const Value* to = v.find("to");
    if (!to || !to->is_string())
      return fail(to ? *to : v, where,
                  "a transition needs \"to\": a state" + std::string(to ? ", got " + to->describe() : ""));
    t.to = to->text;
    if (!text(v, where, "from", t.from) || !text(v, where, "trigger", t.trigger) ||
        !text(v, where, "int", t.int_param))
      return false;
    if (const Value* eq = v.find("equals")) {
      // The range is tested before the cast, since converting an out-of-range floating-point value
      // to int is undefined.
      if (!eq->is_number() || !eq->integral || eq->number < INT_MIN || eq->number > INT_MAX)
        return fail(*eq, where, "\"equals\": expected a whole number, got " + eq->describe());
      t.equals = static_cast<int>(eq->number);
    }
    // Equal means both are empty or both are given, and either is a fault. With trigger "hit" and
    // no "int" the sides are false and true, so reading goes on. An empty string counts as not
    // given.
    if (t.trigger.empty() == t.int_param.empty()) return fail(v, where, "give either \"trigger\" or \"int\"");
    // Can be checked at once, because set() has read all states before the first transition.
    if (!set.state(t.to)) return fail(*to, where, "state " + q(t.to) + " is not defined");
    if (t.from != "Any" && !set.state(t.from))
      return fail(*v.find("from"), where, "state " + q(t.from) + " is not defined");
    set.transitions.push_back(std::move(t));
    return true;
  }

  /// A clip or state (`what`): a map with a non-empty "name" and known keys. `where` becomes
  /// `what` and the name.
  bool entry(const Value& v, std::string& where, const std::vector<std::string>& keys,
             const std::string& what, std::string& name) {
    if (!v.is_map()) return fail(v, where, "expected a " + what + " {\"name\": ...}, got " + v.describe());
    const Value* n = v.find("name");
    if (!n || !n->is_string() || n->text.empty())
      return fail(n ? *n : v, where,
                  "a " + what + " needs \"name\": a non-empty string" + (n ? ", got " + n->describe() : ""));
    name = n->text;
    // The name is read before the keys are checked, so an unknown key is reported against the
    // named entry.
    std::string named = what + " " + q(name);
    if (!known_keys(v, named, keys, ("a " + what).c_str())) return false;
    where = std::move(named);
    return true;
  }

  bool known_keys(const Value& map, const std::string& where, const std::vector<std::string>& keys,
                  const char* of) {
    // Stops at the first unknown key; the position reported is that of its value.
    for (const auto& [k, v] : map.members) {
      if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
      auto near = nearest_names(k, keys, 1);
      return fail(
          v, where,
          "unknown key " + q(k) + " of " + of + (near.empty() ? "" : " (did you mean " + near[0] + "?)"));
    }
    return true;
  }

  // Optional members: absent leaves `out` as it is.
  bool text(const Value& map, const std::string& where, const char* key, std::string& out) {
    const Value* v = map.find(key);
    if (!v) return true;
    if (!v->is_string()) return fail(*v, where, q(key) + ": expected a string, got " + v->describe());
    out = v->text;
    return true;
  }
  /// One of the `options` by its name.
  template <class E>
  bool choice(const Value& map, const std::string& where, const char* key,
              std::initializer_list<std::pair<const char*, E>> options, E& out) {
    const Value* v = map.find(key);
    if (!v) return true;
    std::string names;
    for (const auto& [name, e] : options) {
      // Assigns the option, then returns true. The names gathered on the way serve only the error
      // message.
      if (v->is_string() && v->text == name) return out = e, true;
      names += (names.empty() ? "" : ", ") + q(name);
    }
    return fail(*v, where, q(key) + ": expected one of " + names + ", got " + v->describe());
  }
  bool flag(const Value& map, const std::string& where, const char* key, bool& out) {
    const Value* v = map.find(key);
    if (!v) return true;
    if (v->kind != Value::Kind::Bool)
      return fail(*v, where, q(key) + ": expected true or false, got " + v->describe());
    out = v->boolean;
    return true;
  }
  bool seconds(const Value& map, const std::string& where, const char* key, float& out) {
    const Value* v = map.find(key);
    if (!v) return true;
    // A non-number becomes 0 and so fails the same test as zero and negative values; writing it as
    // `!(s > 0)` refuses NaN as well.
    float s = v->is_number() ? static_cast<float>(v->number) : 0;
    if (!(s > 0) || !std::isfinite(s))
      return fail(*v, where, q(key) + ": expected a positive number of seconds, got " + v->describe());
    out = s;
    return true;
  }
  // `out` borrows from the value tree and is valid only while the root lives. Callers start it at
  // null, so an absent list reads as an empty one.
  bool list(const Value& map, const std::string& where, const char* key, const Value*& out) {
    const Value* v = map.find(key);
    if (!v) return true;
    if (!v->is_list()) return fail(*v, where, q(key) + ": expected a list, got " + v->describe());
    out = v;
    return true;
  }

  // Returns false in every case, so a caller can report and leave in one statement. An empty
  // `where` drops that part of the message.
  bool fail(const Value& at, const std::string& where, const std::string& what) {
    error_ = at.loc.str() + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }

  std::string& error_;
};

}  // namespace

// Returns null on any fault, with a half-read set discarded, so callers never see a partial one.
std::shared_ptr<AnimSet> parse_anim_set(std::string_view text, const std::string& file_name,
                                        std::string& error) {
  auto root = parse_json(text, file_name, error);
  if (!root) return nullptr;
  auto set = std::make_shared<AnimSet>();
  set->name = file_name;
  if (!AnimSetReader(error).set(*root, *set)) return nullptr;
  return set;
}

}  // namespace sg
