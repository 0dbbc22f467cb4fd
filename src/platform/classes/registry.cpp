#include "platform/classes/registry.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/runtime/component.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/runtime/scene_object.hpp"

namespace sg {

const std::string* intern_file_name(std::string_view name) {
  // Node-based, so the strings never move; guarded because files may be read off the main thread.
  static std::mutex m;
  static std::set<std::string, std::less<>> names;
  std::lock_guard lock(m);
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return &*it;
}

std::string SourceLoc::str() const {
  std::string s = file ? *file : std::string("<scene>");
  if (line) s += ":" + std::to_string(line) + ":" + std::to_string(column);
  return s;
}

std::string Value::describe() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return boolean ? "true" : "false";
    case Kind::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g", number);
      return std::string("the number ") + buf;
    }
    case Kind::String:
      return "the string \"" + text + "\"";
    case Kind::List:
      return "a list of " + std::to_string(items.size());
    case Kind::Map:
      return "a map";
  }
  return "?";
}

namespace detail {

std::optional<Numbers> numbers(const Value& v, size_t min_n, size_t max_n) {
  constexpr size_t kMax = sizeof(Numbers::v) / sizeof(float);
  if (!v.is_list() || v.items.size() < min_n || v.items.size() > std::min(max_n, kMax)) return std::nullopt;
  Numbers out;
  for (const Value& i : v.items) {
    if (!i.is_number()) return std::nullopt;
    out.v[out.n++] = static_cast<float>(i.number);
  }
  return out;
}

Value number_list(std::initializer_list<float> xs) {
  Value l = Value::list();
  for (float x : xs) l.items.push_back(Value::of(x));
  return l;
}

Handle<SceneObject> object_handle(SceneObject* o) { return Handle<SceneObject>(o); }

std::optional<std::string> decode_ref(const Value& v, DecodeContext& ctx, std::string_view component,
                                      std::string& expected, bool& is_null) {
  is_null = false;
  if (v.is_null()) {
    is_null = true;
    return std::nullopt;
  }
  const Value* r = v.is_map() ? v.find("ref") : nullptr;
  if (!r || !r->is_string() || v.members.size() != 1) {
    expected = component.empty() ? "a reference {\"ref\": \"Path/To/Object\"} or null"
                                 : "a reference {\"ref\": \"Path/To/Object\"} to an object with a " +
                                       std::string(component) + ", or null";
    return std::nullopt;
  }
  ctx.object_refs.push_back({r->text, std::string(component), r->loc});
  return r->text;
}

Component* find_component(SceneObject* o, const void* class_info) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (&c->class_info() == class_info) return c.get();
  return nullptr;
}

}  // namespace detail

std::optional<Quat> FieldCodec<Quat>::read(const Value& v, std::string& expected) {
  if (const Value* q = v.is_map() ? v.find("quat") : nullptr) {
    auto n = detail::numbers(*q, 4, 4);
    if (n && v.members.size() == 1) return Quat{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}.normalized();
  } else if (auto n = detail::numbers(v, 3, 3)) {
    return Quat::euler((*n)[0], (*n)[1], (*n)[2]);
  }
  expected = "Euler angles [x, y, z] in degrees or {\"quat\": [x, y, z, w]}";
  return std::nullopt;
}

Value FieldCodec<Quat>::encode(Quat q) {
  Vec3 e = q.to_euler();
  return detail::number_list({e.x, e.y, e.z});
}

std::optional<Color> FieldCodec<Color>::read(const Value& v, std::string& expected) {
  expected = "a colour [r, g, b] or [r, g, b, a] (0..1) or \"#RRGGBB\" / \"#RRGGBBAA\"";
  if (auto n = detail::numbers(v, 3, 4)) {
    return Color{(*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f};
  }
  if (v.is_string() && (v.text.size() == 7 || v.text.size() == 9) && v.text[0] == '#') {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < v.text.size(); i += 2) {
      auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
      };
      int hi = hex(v.text[i + 1]), lo = hex(v.text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
  }
  return std::nullopt;
}

Value FieldCodec<Handle<SceneObject>>::encode(const Handle<SceneObject>& h) {
  if (!h) return Value::null();
  return Value::map({{"ref", Value::of(h->path())}});
}

std::optional<Resolver<TemplateRef>> FieldCodec<TemplateRef>::decode(const Value& v, DecodeContext& ctx,
                                                                     std::string& expected) {
  if (v.is_null()) return detail::constant(TemplateRef());
  const Value* t = v.is_map() ? v.find("template") : nullptr;
  if (!t || !t->is_string() || v.members.size() != 1) {
    expected = "a template {\"template\": \"Name\"} or null";
    return std::nullopt;
  }
  auto slot = std::make_shared<TemplateRef>();
  ctx.template_refs.push_back({t->text, slot, t->loc});
  return [slot](const BuildContext&) { return *slot; };
}

Value FieldCodec<TemplateRef>::encode(const TemplateRef& t) {
  if (!t) return Value::null();
  return Value::map({{"template", Value::of(t->name)}});
}

// ----- Classes

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (same_text(f.name, n)) return &f;
  return nullptr;
}

std::vector<std::pair<std::string, Value>> ClassInfo::defaults() const {
  std::vector<std::pair<std::string, Value>> out;
  if (!factory) return out;
  std::unique_ptr<Component> c = factory();
  for (auto& f : fields) out.emplace_back(f.name, f.encode(*c));
  return out;
}

namespace {
std::map<std::string, const ClassInfo*, std::less<>>& registry_map() {
  static std::map<std::string, const ClassInfo*, std::less<>> m;
  return m;
}

size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}
}  // namespace

bool Registry::insert(const ClassInfo* info) {
  auto [it, fresh] = registry_map().emplace(info->name, info);
  if (!fresh && it->second != info) {
    std::fprintf(stderr, "two component classes registered as \"%s\": rename one\n", info->name.c_str());
    std::abort();
  }
  return true;
}

const ClassInfo* Registry::find(std::string_view name) {
  auto& m = registry_map();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() {
  std::vector<const ClassInfo*> out;
  for (auto& [n, i] : registry_map()) out.push_back(i);
  return out;
}

std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& candidates,
                                       size_t count) {
  std::vector<std::pair<size_t, std::string>> scored;
  for (const std::string& c : candidates) scored.emplace_back(edit_distance(name, c), c);
  std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  size_t limit = std::max<size_t>(3, name.size() / 2 + 1);  // beyond that a hint only confuses
  for (auto& [d, c] : scored) {
    if (out.size() >= count || d > limit) break;
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> Registry::nearest(std::string_view name, size_t count) {
  std::vector<std::string> names;
  for (auto& [n, i] : registry_map()) names.push_back(n);
  return nearest_names(name, names, count);
}

}  // namespace sg
