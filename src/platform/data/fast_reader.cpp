// The fast reader: sound scene data read in one pass straight from the on-demand parser.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/data/json_stream.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/data/scene_reading.hpp"

namespace sg::reading {

namespace {

namespace od = simdjson::ondemand;

/// The index of `key` in `keys`, or -1.
/// The index of `key` among `keys`, or -1.
int key_index(std::string_view key, const std::vector<std::string>& keys) {
  for (size_t i = 0; i < keys.size(); ++i)
    if (same_text(keys[i], key)) return static_cast<int>(i);
  return -1;
}

/// The index of an object's key in kObjectKeys, or -1. It runs for every key of every object, so
/// length and first letter pick the one candidate to compare.
int object_key(std::string_view key) {
  int k = -1;
  if (key.empty()) return k;
  const char c = key[0];
  switch (key.size()) {  // tag, name, layer or scale, active, position or rotation or children, components
    case 3:
      k = 1;
      break;
    case 4:
      k = 0;
      break;
    case 5:
      k = c == 'l' ? 2 : 6;
      break;
    case 6:
      k = 3;
      break;
    case 8:
      k = c == 'p' ? 4 : c == 'r' ? 5 : 8;
      break;
    case 10:
      k = 7;
      break;
    default:
      return -1;
  }
  return same_text(kObjectKeys[static_cast<size_t>(k)], key) ? k : -1;
}

/// The index of a component's key in kComponentKeys, or -1 (as object_key).
int component_key(std::string_view key) {
  int k = key.size() == 5 ? 0 : key.size() == 7 ? 1 : key.size() == 6 ? 2 : -1;  // class, enabled, fields
  return k >= 0 && same_text(kComponentKeys[static_cast<size_t>(k)], key) ? k : -1;
}

/// Reads sound scene data straight from the parser, building Values only for component fields and
/// other values that need one. It gives up at the first thing that is not as expected (a fault,
/// an unusual form, a key written twice); the careful reader then reads the file again and
/// reports every fault with its place. Both must give the same result for a sound file.
class FastReader {
 public:
  FastReader(JsonStream& stream, const SceneReadOptions& options, Arena& arena)
      : s_(stream), options_(options), arena_(arena) {}

  /// The text walked, for the progress told as the roots are read.
  void set_text(std::string_view text) { text_ = text; }

  /// Reads a list of objects (children of `parent`, or the roots) straight into `out`.
  bool object_list(od::array list, const PathNode* parent, const std::string& prefix,
                   ArenaVector<ObjectDesc>& out, Unit& u, int depth) {
    const size_t level = level_;
    out = new_list<ObjectDesc>(widest_at(widest_children_, level));
    ++level_;
    bool ok = true;
    for (auto item : list) {
      if (item.error()) {
        ok = false;
        break;
      }
      od::value& ov = item.value_unsafe();
      if (!parent && options_.progress) tell_progress(ov);
      out.emplace_back();
      if (!(ok = object(ov, parent, prefix, out.back(), u, depth))) break;
    }
    --level_;
    size_t& widest = widest_at(widest_children_, level);  // (deeper lists may have moved the counts)
    widest = std::max(widest, out.size());
    return ok;
  }

  bool object(od::value& v, const PathNode* parent, const std::string& prefix, ObjectDesc& out, Unit& u,
              int depth) {
    // Deep files go to the careful reader, which knows the nesting limit and its message.
    constexpr int kFastDepth = 64;
    if (depth > kFastDepth || !s_.locate(v, out.loc)) return false;
    od::object obj;
    if (v.get_object().get(obj)) return false;
    PathNode node{parent, out.name};
    auto where = [&] { return prefix + "object " + q(node.str()); };
    const size_t refs_before = u.ref_count();
    return each_key(obj, object_key, [&](int k, od::value& val) {
      switch (k) {
        case 0: {  // name: references made before it would have been named with the default
          std::string_view n;
          if (u.ref_count() != refs_before || val.get_string().get(n) || n.empty() || n.find('/') != n.npos)
            return false;
          out.name.assign(n);
          node.name = out.name;
          break;
        }
        case 1: {
          std::string_view t;
          if (val.get_string().get(t) || t.empty()) return false;
          out.tag.assign(t);
          break;
        }
        case 2: {
          Value x;
          if (!s_.read(val, x, depth + 1) || !known_layer(x, options_.layer_names, out.layer)) return false;
          break;
        }
        case 3:
          if (val.get_bool().get(out.active)) return false;
          break;
        case 4:
          if (!vec3(val, out.position)) return false;
          break;
        case 5:
          if (!rotation(val, out.rotation, depth + 1)) return false;
          break;
        case 6:
          if (!vec3(val, out.scale)) return false;
          break;
        case 7: {
          od::array list;
          if (val.get_array().get(list)) return false;
          size_t& widest = widest_at(widest_components_, level_);
          out.components = new_list<ComponentDesc>(widest);
          for (auto item : list) {
            if (item.error()) return false;
            od::value& cv = item.value_unsafe();
            out.components.emplace_back();
            if (!component(cv, where, out.components.back(), u, depth + 2)) return false;
          }
          widest = std::max(widest, out.components.size());
          break;
        }
        case 8: {
          od::array list;
          if (val.get_array().get(list) || !object_list(list, &node, prefix, out.children, u, depth + 2))
            return false;
          break;
        }
      }
      return true;
    });
  }

 private:
  void tell_progress(od::value& v) {
    const char* at = nullptr;
    if (v.current_location().get(at) || at < text_.data()) return;
    options_.progress(std::min(static_cast<size_t>(at - text_.data()), text_.size()), text_.size());
  }

  /// Calls `on_key(index, value)` for each member of `obj`, with the index `key_index(key)` gives;
  /// false at a key it does not know or a key written twice, or as soon as `on_key` says false.
  template <class KeyIndex, class OnKey>
  static bool each_key(od::object& obj, KeyIndex key_index, OnKey on_key) {
    unsigned seen = 0;
    for (auto member : obj) {
      // Members, fields and values are used where they lie: copying the parser's small structs
      // costs more than it looks (they are read back whole right after being written in parts).
      std::string_view key;
      if (member.error()) return false;
      od::field& f = member.value_unsafe();
      if (f.unescaped_key().get(key)) return false;
      int k = key_index(key);
      if (k < 0 || (seen & (1u << k))) return false;
      seen |= 1u << k;
      if (!on_key(k, f.value())) return false;
    }
    return true;
  }

  /// A new list in the arena with room for `room` items. A list read on demand does not tell its
  /// length up front; the room given is the longest list of its kind met so far in the file (at that
  /// depth, or of that class), so the lists of a file whose parts are alike are read in place rather
  /// than gathered and moved (one that grows beyond its room leaves its first place unused).
  template <class T>
  ArenaVector<T> new_list(size_t room) {
    // Bounded, so that one long list does not make every later one take room it does not use.
    constexpr size_t kMostRoom = 16;  // items
    ArenaVector<T> list{ArenaAllocator<T>(&arena_)};
    list.reserve(std::clamp<size_t>(room, 1, kMostRoom));
    return list;
  }
  /// The longest list met so far at nesting `level` (lists of that depth are alike more often than not).
  static size_t& widest_at(std::vector<size_t>& by_level, size_t level) {
    if (by_level.size() <= level) by_level.resize(level + 1, 0);
    return by_level[level];
  }

  bool vec3(od::value& v, Vec3& out) {
    od::array list;
    if (v.get_array().get(list)) return false;
    float xyz[3];
    size_t n = 0;
    for (auto item : list) {
      double d = 0;
      if (n == 3 || item.get_double().get(d) || !detail::fits_float(d)) return false;
      xyz[n++] = static_cast<float>(d);
    }
    if (n != 3) return false;
    out = Vec3{xyz[0], xyz[1], xyz[2]};
    return true;
  }

  bool rotation(od::value& v, Quat& out, int depth) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::array) {
      Vec3 e;
      if (!vec3(v, e)) return false;
      out = Quat::euler(e.x, e.y, e.z);
      return true;
    }
    Value x;
    std::string expected;
    if (!s_.read(v, x, depth)) return false;
    auto r = FieldCodec<Quat>::read(x, expected);
    if (!r) return false;
    out = *r;
    return true;
  }

  template <class Where>
  bool component(od::value& v, const Where& object_where, ComponentDesc& out, Unit& u, int depth) {
    od::object obj;
    if (v.get_object().get(obj)) return false;
    auto where = [&] { return object_where() + ", component " + out.cls->name; };
    bool read = each_key(obj, component_key, [&](int k, od::value& val) {
      if (k != 0 && !out.cls) return false;  // the class comes first here: fields are decoded by it
      if (k == 0) {
        std::string_view name;
        if (val.get_string().get(name)) return false;
        out.cls = find_class(name);
        if (!out.cls || !out.cls->factory) return false;
      } else if (k == 1) {
        if (val.get_bool().get(out.enabled)) return false;
      } else {
        od::object fields;
        if (val.get_object().get(fields)) return false;
        field_names_.clear();
        out.fields = new_list<Applier>(widest_fields(out.cls));
        for (auto fm : fields) {
          std::string_view fname;
          if (fm.error()) return false;
          od::field& ff = fm.value_unsafe();
          if (ff.unescaped_key().get(fname)) return false;
          for (std::string_view seen_name : field_names_)
            if (same_text(seen_name, fname)) return false;
          field_names_.emplace_back(fname);
          const FieldInfo* fi = out.cls->field(fname);
          if (!fi) return false;
          out.fields.emplace_back();
          if (!field_value(*fi, ff.value(), u.ctx, depth + 2, out.fields.back())) return false;
          u.note_where([&] { return where() + ", field " + q(fname); });
        }
        size_t& widest = widest_fields(out.cls);
        widest = std::max(widest, out.fields.size());
      }
      return true;
    });
    return read && out.cls != nullptr;
  }

  /// Sets `out` to the applier of one field's value: plain values straight from the text, the rest
  /// (and whatever the direct reader does not take) through a Value and the field's codec.
  bool field_value(const FieldInfo& fi, od::value& v, DecodeContext& ctx, int depth, Applier& out) {
    auto decoded = [&out](std::optional<Applier> a) {
      if (!a) return false;
      out = std::move(*a);
      return true;
    };
    od::json_type type;
    if (!fi.read_plain || v.type().get(type) || type == od::json_type::object ||
        type == od::json_type::null) {
      Value x;
      if (!s_.read(v, x, depth)) return false;
      std::string expected;
      return decoded(fi.decode(x, ctx, expected));
    }
    PlainValue p;
    switch (type) {
      case od::json_type::boolean:
        p.kind = PlainValue::Kind::Bool;
        if (v.get_bool().get(p.boolean)) return false;
        break;
      case od::json_type::number:
        if (!s_.number(v, p.number, p.integral)) return false;
        break;
      case od::json_type::string:
        p.kind = PlainValue::Kind::String;
        if (v.get_string().get(p.text)) return false;
        break;
      default: {
        // A direct field takes no list but one of a few numbers: anything else is a fault, which
        // the careful reader reports.
        p.kind = PlainValue::Kind::Numbers;
        od::array list;
        if (v.get_array().get(list)) return false;
        detail::Numbers& n = p.numbers;
        for (auto item : list) {
          double d = 0;
          if (n.n == std::size(n.v) || item.get_double().get(d) || !detail::fits_float(d)) return false;
          n.v[n.n++] = static_cast<float>(d);
        }
      }
    }
    if (fi.read_plain(p, out)) return true;
    // A list the direct reader refused is one the codec refuses too; a scalar may still be taken
    // in another form (a colour as "#RRGGBB").
    if (p.kind == PlainValue::Kind::Numbers) return false;
    std::string expected;
    return decoded(fi.decode(plain_as_value(p), ctx, expected));
  }

  /// The Value a plain scalar stands for (its place aside: plain codecs keep none).
  static Value plain_as_value(const PlainValue& p) {
    if (p.kind == PlainValue::Kind::Bool) return Value::of(p.boolean);
    if (p.kind == PlainValue::Kind::Number) return Value::of(p.number, p.integral);
    return Value::of(std::string(p.text));
  }

  /// The registered class `name`; a file names few classes many times, so the ones met are kept.
  const ClassInfo* find_class(std::string_view name) {
    for (const MetClass& m : classes_)
      if (same_text(m.cls->name, name)) return m.cls;
    const ClassInfo* c = Registry::find(name);
    if (c) classes_.push_back({c, 0});
    return c;
  }
  /// The most fields configured so far for one component of class `cls` (a class met already).
  size_t& widest_fields(const ClassInfo* cls) {
    for (MetClass& m : classes_)
      if (m.cls == cls) return m.widest_fields;
    classes_.push_back({cls, 0});
    return classes_.back().widest_fields;
  }

  JsonStream& s_;
  const SceneReadOptions& options_;
  Arena& arena_;  // where the finished lists go
  std::string_view text_;
  struct MetClass {
    const ClassInfo* cls;
    size_t widest_fields;
  };
  std::vector<MetClass> classes_;  // met in this file so far
  // Of the component being read: the parser keeps each key it unescaped until the walk ends.
  std::vector<std::string_view> field_names_;
  std::vector<size_t> widest_children_, widest_components_;  // by nesting level
  size_t level_ = 0;
};

}  // namespace

/// Reads a sound scene in one pass over the parser; false when the careful reader must look.
bool read_scene_fast(std::string_view text, size_t capacity, const std::string& file_name,
                     const SceneReadOptions& options, SceneParts& p) {
  JsonStream stream(text, file_name, capacity);
  p.desc->arena = std::make_shared<Arena>();
  FastReader fast(stream, options, *p.desc->arena);
  fast.set_text(text);
  od::value top;
  od::object root;
  if (!stream.start(top) || top.get_object().get(root)) return false;
  unsigned seen = 0;
  for (auto member : root) {
    od::field f;
    std::string_view key;
    if (std::move(member).get(f) || f.unescaped_key().get(key)) return false;
    int k = key_index(key, kSceneKeys);
    if (k < 0 || (seen & (1u << k))) return false;
    seen |= 1u << k;
    if (k == 0) {
      od::array list;
      if (f.value().get_array().get(list) ||
          !fast.object_list(list, nullptr, "", p.desc->roots, p.scene_unit, 2))
        return false;
    } else {
      od::object templates;
      if (f.value().get_object().get(templates)) return false;
      for (auto tm : templates) {
        od::field tf;
        std::string_view tname;
        if (std::move(tm).get(tf) || tf.unescaped_key().get(tname)) return false;
        std::string name(tname);
        if (!valid_resource_name(name) || p.local.count(name)) return false;
        auto t = std::make_shared<Template>();
        t->arena = p.desc->arena;
        t->name = name;
        p.template_units.emplace_back(name, Unit());
        if (!fast.object(tf.value(), nullptr, "template " + q(name) + ", ", t->root,
                         p.template_units.back().second, 2))
          return false;
        p.local.emplace(name, std::move(t));
      }
    }
  }
  return stream.at_end();
}

bool read_template_fast(std::string_view text, size_t capacity, const std::string& file_name,
                        const SceneReadOptions& options, const std::string& prefix, Template& t, Unit& u) {
  JsonStream stream(text, file_name, capacity);
  t.arena = std::make_shared<Arena>();
  FastReader r(stream, options, *t.arena);
  od::value top;
  return stream.start(top) && r.object(top, nullptr, prefix, t.root, u, 0) && stream.at_end();
}

}  // namespace sg::reading
