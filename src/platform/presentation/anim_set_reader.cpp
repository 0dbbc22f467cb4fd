// The animation-set reader: clips, animator states and transitions from an anim/*.json file.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/presentation/assets.hpp"

namespace sg {

Vec3 AnimCurve::sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  float span = b.time - a.time;
  return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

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
std::shared_ptr<AnimSet> parse_anim_set_checked(std::string_view text, const std::string& file_name,
                                                std::string& error) {
  using nlohmann::json;
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return error = file_name + ": not a JSON object", nullptr;
  auto set = std::make_shared<AnimSet>();
  set->name = file_name;
  auto fail = [&](const std::string& where, const std::string& what) {
    error = file_name + ": " + where + ": " + what;
    return nullptr;
  };
  auto positive = [](const json& v) {
    return v.is_number() && v.get<double>() > 0 && std::isfinite(v.get<double>());
  };
  if (doc.contains("clips")) {
    if (!doc["clips"].is_array()) return fail("clips", "expected a list");
    for (size_t i = 0; i < doc["clips"].size(); ++i) {
      const json& c = doc["clips"][i];
      std::string where = "clips[" + std::to_string(i) + "]";
      if (!c.is_object() || !c.contains("name") || !c["name"].is_string())
        return fail(where, "expected {\"name\": ...}");
      AnimClip clip;
      clip.name = c["name"].get<std::string>();
      where += " \"" + clip.name + "\"";
      if (c.contains("length")) {
        if (!positive(c["length"])) return fail(where, "length must be a positive number of seconds");
        clip.length = c["length"].get<float>();
      }
      std::string wrap = c.value("wrap", "once");
      if (wrap == "once")
        clip.wrap = AnimClip::Wrap::Once;
      else if (wrap == "loop")
        clip.wrap = AnimClip::Wrap::Loop;
      else if (wrap == "clamp")
        clip.wrap = AnimClip::Wrap::Clamp;
      else
        return fail(where, "wrap must be \"once\", \"loop\" or \"clamp\"");
      if (c.contains("curves")) {
        if (!c["curves"].is_array()) return fail(where, "curves: expected a list");
        for (const json& k : c["curves"]) {
          AnimCurve curve;
          if (!k.is_object()) return fail(where, "curve: expected an object");
          curve.path = k.value("path", "");
          std::string prop = k.value("property", "position");
          if (prop == "position")
            curve.property = AnimCurve::Property::Position;
          else if (prop == "rotation")
            curve.property = AnimCurve::Property::Rotation;
          else if (prop == "scale")
            curve.property = AnimCurve::Property::Scale;
          else
            return fail(where, "property must be \"position\", \"rotation\" or \"scale\"");
          if (!k.contains("keys") || !k["keys"].is_array())
            return fail(where, "curve keys: expected [[time, x, y, z], ...]");
          for (const json& key : k["keys"]) {
            if (!key.is_array() || key.size() != 4 ||
                !std::all_of(key.begin(), key.end(), [](const json& x) { return x.is_number(); }))
              return fail(where, "curve key: expected [time, x, y, z]");
            AnimCurve::Key kk{key[0].get<float>(),
                              {key[1].get<float>(), key[2].get<float>(), key[3].get<float>()}};
            if (!curve.keys.empty() && kk.time < curve.keys.back().time)
              return fail(where, "curve keys must be in time order");
            curve.keys.push_back(kk);
          }
          clip.curves.push_back(std::move(curve));
        }
      }
      set->clips.push_back(std::move(clip));
    }
  }
  if (doc.contains("states")) {
    if (!doc["states"].is_array()) return fail("states", "expected a list");
    for (size_t i = 0; i < doc["states"].size(); ++i) {
      const json& s = doc["states"][i];
      std::string where = "states[" + std::to_string(i) + "]";
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
        return fail(where, "expected {\"name\": ...}");
      AnimSet::State st;
      st.name = s["name"].get<std::string>();
      if (s.contains("length")) {
        if (!positive(s["length"])) return fail(where, "length must be a positive number of seconds");
        st.length = s["length"].get<float>();
      }
      st.loop = s.value("loop", false);
      st.clip = s.value("clip", "");
      st.next = s.value("next", "");
      set->states.push_back(std::move(st));
    }
    for (auto& st : set->states) {
      if (!st.next.empty() && !set->state(st.next))
        return fail("state \"" + st.name + "\"", "next state \"" + st.next + "\" is not defined");
      if (!st.clip.empty() && !set->clip(st.clip))
        return fail("state \"" + st.name + "\"", "clip \"" + st.clip + "\" is not defined");
    }
  }
  if (doc.contains("transitions")) {
    if (!doc["transitions"].is_array()) return fail("transitions", "expected a list");
    for (size_t i = 0; i < doc["transitions"].size(); ++i) {
      const json& t = doc["transitions"][i];
      std::string where = "transitions[" + std::to_string(i) + "]";
      if (!t.is_object() || !t.contains("to") || !t["to"].is_string())
        return fail(where, "expected {\"to\": ...}");
      AnimSet::Transition tr;
      tr.from = t.value("from", "Any");
      tr.to = t["to"].get<std::string>();
      tr.trigger = t.value("trigger", "");
      tr.int_param = t.value("int", "");
      if (t.contains("equals") && !t["equals"].is_number_integer())
        return fail(where, "equals must be a whole number");
      tr.equals = t.value("equals", 0);
      if (tr.trigger.empty() == tr.int_param.empty())
        return fail(where, "give either \"trigger\" or \"int\"");
      if (!set->state(tr.to)) return fail(where, "state \"" + tr.to + "\" is not defined");
      if (tr.from != "Any" && !set->state(tr.from))
        return fail(where, "state \"" + tr.from + "\" is not defined");
      set->transitions.push_back(std::move(tr));
    }
  }
  set->default_state = doc.value("default", set->states.empty() ? "" : set->states.front().name);
  if (!set->default_state.empty() && !set->state(set->default_state))
    return fail("default", "state \"" + set->default_state + "\" is not defined");
  return set;
}
}  // namespace

std::shared_ptr<AnimSet> parse_anim_set(std::string_view text, const std::string& file_name,
                                        std::string& error) {
  try {
    return parse_anim_set_checked(text, file_name, error);
  } catch (const nlohmann::json::exception& e) {
    // A value of the wrong type ("loop": "yes") surfaces here.
    error = file_name + ": " + e.what();
    return nullptr;
  }
}

}  // namespace sg
