#include "platform/data/scene_data.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <span>

#include "platform/data/json.hpp"
#include "platform/data/json_stream.hpp"

namespace sg {

int Manifest::index_of(std::string_view scene) const {
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == scene) return static_cast<int>(i);
  return -1;
}

std::string Manifest::setting(std::string_view key, std::string_view def) const {
  auto it = settings.find(std::string(key));
  return it == settings.end() ? std::string(def) : it->second;
}

bool valid_resource_name(std::string_view name) {
  constexpr size_t kMaxNameLength = 200;  // characters; longer names are not ours
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view seg =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.'))
        return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

bool inside_folder(const std::filesystem::path& dir, const std::filesystem::path& file) {
  std::error_code ec;
  auto canon_dir = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return false;
  auto canon = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  auto rel = canon.lexically_relative(canon_dir);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::string check_asset(const std::filesystem::path& game_dir, std::string_view kind, std::string_view name) {
  constexpr std::string_view kBuiltin = "builtin:";
  if (name.substr(0, kBuiltin.size()) == kBuiltin) return "";
  std::string what =
      (kind.empty() ? std::string("asset") : std::string(kind)) + " \"" + std::string(name) + "\"";
  if (!valid_resource_name(name))
    return what + " is not a valid asset name (a relative path like \"audio/shot.wav\")";
  if (game_dir.empty()) return "";
  std::filesystem::path dir = game_dir / "assets";
  std::filesystem::path file = dir / std::string(name);
  if (!inside_folder(dir, file)) return what + " lies outside the game's assets folder";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return what + " not found (looked for " + file.string() + ")";
  return "";
}

namespace {

/// Reads a whole file into `out`, with the parser's padding (zeroed) spare past its end so the text
/// is walked where it lies.
bool read_text(const std::filesystem::path& file, std::string& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  out.clear();
  // The size on disk is a guess (the file may change while it is read): one byte more is asked for,
  // so a file of that size is read in one go and its end is seen.
  std::error_code ec;
  const auto on_disk = std::filesystem::file_size(file, ec);
  constexpr size_t kChunk = 64 * 1024;  // bytes asked for at a time past the guess
  size_t room = ec ? kChunk : static_cast<size_t>(on_disk) + 1;
  size_t size = 0;
  while (in) {
    out.resize(size + room + simdjson::SIMDJSON_PADDING);
    in.read(out.data() + size, static_cast<std::streamsize>(room));
    size += static_cast<size_t>(in.gcount());
    room = std::max(kChunk, size);  // longer than it said: read on in growing steps
  }
  if (in.bad()) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  out.resize(size);  // keeps the room (and the zeroes) past the end
  return true;
}

/// A buffer for a file's text, borrowed for one read (see Borrowed): a level's text lands in memory
/// that is already there rather than in fresh pages each load.
struct FileText {
  std::string text;
  bool keep() const { return text.capacity() <= kKeptBufferBytes; }
};

/// " (did you mean X?)" for the names of `candidates` closest to `name`, or "".
std::string did_you_mean(std::string_view name, const std::vector<std::string>& candidates) {
  auto near = nearest_names(name, candidates, 3);
  if (near.empty()) return "";
  std::string s = " (did you mean ";
  for (size_t i = 0; i < near.size(); ++i) {
    if (i) s += i + 1 == near.size() ? " or " : ", ";
    s += near[i];
  }
  return s + "?)";
}

std::string q(std::string_view s) { return "\"" + std::string(s) + "\""; }

const std::vector<std::string> kSceneKeys = {"objects", "templates"};
const std::vector<std::string> kObjectKeys = {"name",     "tag",   "layer",      "active",  "position",
                                              "rotation", "scale", "components", "children"};
const std::vector<std::string> kComponentKeys = {"class", "enabled", "fields"};
const std::vector<std::string> kManifestKeys = {"scenes", "start", "settings", "layers"};
const std::vector<std::string> kLayerKeys = {"names", "ignore_collisions"};
constexpr int kLayerCount = 32;  // layers 0..31, as physics masks are 32 bits

/// A layer given by number or by a name of the manifest's layers; false when it is neither.
bool known_layer(const Value& val, const std::vector<std::string>* names, int& layer) {
  if (val.is_number() && val.integral && val.number >= 0 && val.number < kLayerCount) {
    layer = static_cast<int>(val.number);
    return true;
  }
  if (val.is_string() && names)
    for (size_t i = 0; i < names->size(); ++i)
      if ((*names)[i] == val.text) {
        layer = static_cast<int>(i);
        return true;
      }
  return false;
}

/// An object's place in the file while it is read: its path is built only when an error needs it.
struct PathNode {
  const PathNode* parent;
  std::string_view name;
  std::string str() const { return parent ? parent->str() + "/" + std::string(name) : std::string(name); }
};

/// The references of one building unit (the scene's roots, or one template), checked together.
struct Unit {
  DecodeContext ctx;
  std::vector<std::string> ref_where, template_where, asset_where;  // who made each reference

  size_t ref_count() const {
    return ctx.object_refs.size() + ctx.template_refs.size() + ctx.asset_refs.size();
  }
  /// Names the field that made the references added since the last call (built only if there are any).
  template <class Where>
  void note_where(const Where& field_where) {
    if (ref_where.size() < ctx.object_refs.size() || template_where.size() < ctx.template_refs.size() ||
        asset_where.size() < ctx.asset_refs.size()) {
      std::string w = field_where();
      ref_where.resize(ctx.object_refs.size(), w);
      template_where.resize(ctx.template_refs.size(), w);
      asset_where.resize(ctx.asset_refs.size(), w);
    }
  }
};

class SceneReader {
 public:
  SceneReader(const SceneReadOptions& options, std::vector<std::string>& errors)
      : options_(options), errors_(errors) {}

  void error(const SourceLoc& loc, const std::string& where, const std::string& what) {
    errors_.push_back(loc.str() + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  /// Reads one object description with its subtree. `prefix` names the template being read, if any.
  void object(const Value& v, const PathNode* parent, const std::string& prefix, ObjectDesc& out, Unit& u) {
    out.loc = v.loc;
    if (!v.is_map()) {
      std::string where = parent ? prefix + "children of " + q(parent->str()) : prefix;
      error(v.loc, where, "expected an object {\"name\": ..., \"components\": [...]}, got " + v.describe());
      return;
    }
    const Value* name = v.find("name");
    if (name) {
      if (!name->is_string() || name->text.empty() || name->text.find('/') != std::string::npos)
        error(name->loc, prefix + "object under " + q(parent ? parent->str() : "the root"),
              "\"name\": expected a non-empty name without '/', got " + name->describe());
      else
        out.name = name->text;
    }
    PathNode node{parent, out.name};
    auto where = [&] { return prefix + "object " + q(node.str()); };
    for (const auto& [key, val] : v.members) {
      if (key == "name") continue;
      if (key == "tag") {
        if (val.is_string() && !val.text.empty())
          out.tag = val.text;
        else
          error(val.loc, where(), "\"tag\": expected a non-empty string, got " + val.describe());
      } else if (key == "layer") {
        layer(val, out, where);
      } else if (key == "active") {
        if (val.kind == Value::Kind::Bool)
          out.active = val.boolean;
        else
          error(val.loc, where(), "\"active\": expected true or false, got " + val.describe());
      } else if (key == "position" || key == "scale") {
        std::string expected;
        if (auto r = FieldCodec<Vec3>::read(val, expected))
          (key == "position" ? out.position : out.scale) = *r;
        else
          error(val.loc, where(), q(key) + ": expected " + expected + ", got " + val.describe());
      } else if (key == "rotation") {
        std::string expected;
        if (auto r = FieldCodec<Quat>::read(val, expected))
          out.rotation = *r;
        else
          error(val.loc, where(), "\"rotation\": expected " + expected + ", got " + val.describe());
      } else if (key == "components") {
        if (!val.is_list()) {
          error(val.loc, where(), "\"components\": expected a list of components, got " + val.describe());
          continue;
        }
        out.components.reserve(val.items.size());
        for (const Value& c : val.items) {
          ComponentDesc cd;
          if (component(c, where, cd, u)) out.components.push_back(std::move(cd));
        }
      } else if (key == "children") {
        if (!val.is_list()) {
          error(val.loc, where(), "\"children\": expected a list of objects, got " + val.describe());
          continue;
        }
        out.children.resize(val.items.size());
        for (size_t i = 0; i < val.items.size(); ++i) object(val.items[i], &node, prefix, out.children[i], u);
      } else {
        error(val.loc, where(), "unknown key " + q(key) + " of an object" + did_you_mean(key, kObjectKeys));
      }
    }
  }

 private:
  template <class Where>
  void layer(const Value& val, ObjectDesc& out, const Where& where) {
    if (known_layer(val, options_.layer_names, out.layer)) return;
    if (val.is_string() && options_.layer_names) {
      auto& names = *options_.layer_names;
      error(val.loc, where(), "\"layer\": unknown layer " + q(val.text) + did_you_mean(val.text, names));
      return;
    }
    error(val.loc, where(),
          "\"layer\": expected a layer number 0..31" +
              std::string(options_.layer_names ? " or a layer name of the manifest" : "") + ", got " +
              val.describe());
  }

  template <class Where>
  bool component(const Value& v, const Where& object_where, ComponentDesc& out, Unit& u) {
    if (!v.is_map()) {
      error(v.loc, object_where(),
            "expected a component {\"class\": ..., \"fields\": {...}}, got " + v.describe());
      return false;
    }
    const Value* cls = v.find("class");
    if (!cls || !cls->is_string()) {
      error(cls ? cls->loc : v.loc, object_where(),
            "a component needs \"class\": the name of a component class" +
                std::string(cls ? ", got " + cls->describe() : ""));
      return false;
    }
    out.cls = Registry::find(cls->text);
    if (!out.cls) {
      error(cls->loc, object_where(),
            "unknown component class " + q(cls->text) + did_you_mean(cls->text, class_names()));
      return false;
    }
    // Built only when a message needs it: most components have nothing to say.
    auto where = [&] { return object_where() + ", component " + out.cls->name; };
    if (!out.cls->factory)
      error(cls->loc, where(), "this class cannot be placed in scene data (it has no default constructor)");
    bool ok = true;
    for (const auto& [key, val] : v.members) {
      if (key == "class") continue;
      if (key == "enabled") {
        if (val.kind == Value::Kind::Bool)
          out.enabled = val.boolean;
        else
          error(val.loc, where(), "\"enabled\": expected true or false, got " + val.describe()), ok = false;
      } else if (key == "fields") {
        if (!val.is_map()) {
          error(val.loc, where(), "\"fields\": expected an object of field values, got " + val.describe());
          ok = false;
          continue;
        }
        out.fields.reserve(val.members.size());
        for (const auto& [fname, fval] : val.members) ok = field(*out.cls, fname, fval, where, out, u) && ok;
      } else {
        error(val.loc, where(),
              "unknown key " + q(key) + " of a component" + did_you_mean(key, kComponentKeys));
        ok = false;
      }
    }
    return ok;
  }

  template <class Where>
  bool field(const ClassInfo& cls, const std::string& name, const Value& val, const Where& where,
             ComponentDesc& out, Unit& u) {
    const FieldInfo* f = cls.field(name);
    if (!f) {
      std::vector<std::string> names;
      for (auto& fi : cls.fields) names.push_back(fi.name);
      error(val.loc, where(),
            "unknown field " + q(name) + " of " + cls.name +
                (names.empty() ? " (it has no configured fields)" : did_you_mean(name, names)));
      return false;
    }
    std::string expected;
    auto applier = f->decode(val, u.ctx, expected);
    if (!applier) {
      error(val.loc, where() + ", field " + q(name), "expected " + expected + ", got " + val.describe());
      return false;
    }
    out.fields.push_back(std::move(*applier));
    u.note_where([&] { return where() + ", field " + q(name); });
    return true;
  }

  const std::vector<std::string>& class_names() {
    if (class_names_.empty())
      for (const ClassInfo* c : Registry::all()) class_names_.push_back(c->name);
    return class_names_;
  }

  const SceneReadOptions& options_;
  std::vector<std::string>& errors_;
  std::vector<std::string> class_names_;
};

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
/// an unusual form, a key written twice); the careful SceneReader then reads the file again and
/// reports every fault with its place. Both must give the same result for a sound file.
class FastReader {
 public:
  FastReader(JsonStream& stream, const SceneReadOptions& options, Arena& arena)
      : s_(stream), options_(options), arena_(arena) {}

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
      if (n == 3 || item.get_double().get(d)) return false;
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
          if (n.n == std::size(n.v) || item.get_double().get(d)) return false;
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

/// Finds `path` among `roots` as the built game will: from the first path segment's root, or (for a
/// template) from the template root, where "." is the root itself.
const ObjectDesc* resolve_path(std::span<const ObjectDesc> roots, std::string_view path, bool template_mode) {
  auto descend = [](const ObjectDesc* o, std::string_view rest) -> const ObjectDesc* {
    while (o && !rest.empty()) {
      size_t slash = rest.find('/');
      std::string_view seg = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (seg.empty() || seg == ".") continue;
      const ObjectDesc* next = nullptr;
      for (const ObjectDesc& c : o->children)
        if (c.name == seg) {
          next = &c;
          break;
        }
      o = next;
    }
    return o;
  };
  if (roots.empty()) return nullptr;
  if (template_mode) return descend(&roots.front(), path);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (const ObjectDesc& r : roots)
    if (r.name == first)
      if (const ObjectDesc* o = descend(&r, rest)) return o;
  return nullptr;
}

void all_paths(const ObjectDesc& o, const std::string& prefix, std::vector<std::string>& out) {
  std::string p = prefix.empty() ? o.name : prefix + "/" + o.name;
  out.push_back(p);
  for (const ObjectDesc& c : o.children) all_paths(c, p, out);
}

/// Checks the object references of a unit against its objects.
void check_object_refs(SceneReader& r, const Unit& u, std::span<const ObjectDesc> roots, bool template_mode) {
  for (size_t i = 0; i < u.ctx.object_refs.size(); ++i) {
    const auto& ref = u.ctx.object_refs[i];
    const ObjectDesc* target = resolve_path(roots, ref.path, template_mode);
    if (!target) {
      std::vector<std::string> paths;
      if (template_mode) {
        for (const ObjectDesc& c : roots.front().children) all_paths(c, "", paths);
      } else {
        for (const ObjectDesc& o : roots) all_paths(o, "", paths);
      }
      r.error(ref.loc, u.ref_where[i],
              "reference " + q(ref.path) + " finds no object" +
                  (template_mode ? " in the template (paths start below the template root; \".\" is the root)"
                                 : " in the scene (paths start at a root object, like \"Player/Camera\")") +
                  did_you_mean(ref.path, paths));
      continue;
    }
    if (ref.component.empty()) continue;
    bool found = false;
    std::string has;
    for (const ComponentDesc& c : target->components) {
      if (!c.cls) continue;
      if (c.cls->name == ref.component) found = true;
      has += (has.empty() ? "" : ", ") + c.cls->name;
    }
    if (!found)
      r.error(ref.loc, u.ref_where[i],
              "reference " + q(ref.path) + ": that object has no " + ref.component + " component" +
                  (has.empty() ? " (it has none)" : " (it has " + has + ")"));
  }
}

void check_assets(SceneReader& r, const Unit& u, const SceneReadOptions& options) {
  for (size_t i = 0; i < u.ctx.asset_refs.size(); ++i) {
    const auto& a = u.ctx.asset_refs[i];
    std::string e = check_asset(options.game_dir, a.kind, a.name);
    if (!e.empty()) r.error(a.loc, u.asset_where[i], e);
  }
}

/// A template a reference will point at once the whole file is known to be sound.
struct PendingSlot {
  std::shared_ptr<std::shared_ptr<const Template>> slot;
  TemplateRef target;
};

using LocalTemplates = std::map<std::string, std::shared_ptr<Template>, std::less<>>;

/// Resolves a unit's template references: the file's own templates first, then the loader.
void resolve_templates(SceneReader& r, const Unit& u, const LocalTemplates* local,
                       const SceneReadOptions& options, std::vector<PendingSlot>& pending,
                       std::vector<std::string>* local_edges) {
  for (size_t i = 0; i < u.ctx.template_refs.size(); ++i) {
    const auto& t = u.ctx.template_refs[i];
    if (local) {
      if (auto it = local->find(t.name); it != local->end()) {
        pending.push_back({t.slot, it->second});
        if (local_edges) local_edges->push_back(t.name);
        continue;
      }
    }
    if (!valid_resource_name(t.name)) {
      r.error(t.loc, u.template_where[i], "template name " + q(t.name) + " is not a valid resource name");
      continue;
    }
    std::string e;
    TemplateRef found = options.templates ? options.templates(t.name, e) : nullptr;
    if (found) {
      pending.push_back({t.slot, found});
    } else if (!options.templates) {
      r.error(t.loc, u.template_where[i], "no template " + q(t.name));
    } else {
      r.error(t.loc, u.template_where[i],
              e.empty() ? "template " + q(t.name) + " refers back to itself (templates may not form a cycle)"
                        : e);
    }
  }
}

/// Reports cycles among a file's own templates (each would keep the others alive forever).
void check_template_cycles(SceneReader& r, const LocalTemplates& local,
                           const std::map<std::string, std::vector<std::string>>& edges) {
  std::map<std::string, int> state;  // 0 unvisited, 1 on the path, 2 done
  std::vector<std::string> path;
  std::set<std::string> reported;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    state[n] = 1;
    path.push_back(n);
    if (auto it = edges.find(n); it != edges.end())
      for (const std::string& m : it->second) {
        if (state[m] == 1) {
          auto start = std::find(path.begin(), path.end(), m);
          std::string cycle;
          for (auto p = start; p != path.end(); ++p) cycle += *p + " -> ";
          cycle += m;
          if (reported.insert(m).second)
            r.error(local.at(m)->root.loc, "template " + q(m),
                    "templates refer to each other in a cycle: " + cycle);
        } else if (state[m] == 0) {
          visit(m);
        }
      }
    path.pop_back();
    state[n] = 2;
  };
  for (auto& [n, t] : local)
    if (state[n] == 0) visit(n);
}

template <class T>
LoadResult<T> failed(std::vector<std::string> errors) {
  return {nullptr, std::move(errors)};
}

}  // namespace

namespace {

/// What reading a scene's text gives before its references are checked.
struct SceneParts {
  std::shared_ptr<SceneDesc> desc = std::make_shared<SceneDesc>();
  LocalTemplates local;
  std::vector<std::pair<std::string, Unit>> template_units;
  Unit scene_unit;
};

/// Reads a sound scene in one pass over the parser; false when the careful reader must look.
bool read_scene_fast(std::string_view text, size_t capacity, const std::string& file_name,
                     const SceneReadOptions& options, SceneParts& p) {
  JsonStream stream(text, file_name, capacity);
  p.desc->arena = std::make_shared<Arena>();
  FastReader fast(stream, options, *p.desc->arena);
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

/// Reads a scene's text with a full Value tree, reporting every fault; false when there were any.
bool read_scene_careful(std::string_view text, const std::string& file_name, SceneReader& reader,
                        std::vector<std::string>& errors, SceneParts& p) {
  std::string syntax;
  auto root = parse_json(text, file_name, syntax);
  if (!root) {
    errors.push_back(syntax);
    return false;
  }
  if (!root->is_map()) {
    reader.error(root->loc, "",
                 "expected a scene {\"objects\": [...], \"templates\": {...}}, got " + root->describe());
    return false;
  }
  const Value* objects = nullptr;
  for (const auto& [key, val] : root->members) {
    if (key == "objects") {
      if (val.is_list())
        objects = &val;
      else
        reader.error(val.loc, "", "\"objects\": expected a list of objects, got " + val.describe());
    } else if (key == "templates") {
      if (!val.is_map()) {
        reader.error(val.loc, "",
                     "\"templates\": expected an object of templates by name, got " + val.describe());
        continue;
      }
      for (const auto& [name, tv] : val.members) {
        if (!valid_resource_name(name)) {
          reader.error(tv.loc, "", "template name " + q(name) + " is not a valid resource name");
          continue;
        }
        auto t = std::make_shared<Template>();
        t->name = name;
        p.template_units.emplace_back(name, Unit());
        reader.object(tv, nullptr, "template " + q(name) + ", ", t->root, p.template_units.back().second);
        p.local.emplace(name, std::move(t));
      }
    } else {
      reader.error(val.loc, "",
                   "unknown key " + q(key) + " at the top of a scene" + did_you_mean(key, kSceneKeys));
    }
  }
  if (objects) {
    p.desc->roots.resize(objects->items.size());
    for (size_t i = 0; i < objects->items.size(); ++i)
      reader.object(objects->items[i], nullptr, "", p.desc->roots[i], p.scene_unit);
  }
  return errors.empty();
}

}  // namespace

namespace {

/// Parses scene text of which `capacity` bytes can be read (see JsonStream).
LoadResult<SceneDesc> parse_scene_text(std::string_view text, size_t capacity, const std::string& file_name,
                                       const SceneReadOptions& options) {
  std::vector<std::string> errors;
  SceneReader reader(options, errors);
  SceneParts parts;
  if (!read_scene_fast(text, capacity, file_name, options, parts)) {
    parts = SceneParts();
    // References of broken objects mislead: the faults of the text come alone.
    if (!read_scene_careful(text, file_name, reader, errors, parts))
      return failed<SceneDesc>(std::move(errors));
  }
  auto& desc = parts.desc;
  desc->file = file_name;

  std::vector<PendingSlot> pending;
  check_object_refs(reader, parts.scene_unit, desc->roots, false);
  check_assets(reader, parts.scene_unit, options);
  resolve_templates(reader, parts.scene_unit, &parts.local, options, pending, nullptr);
  std::map<std::string, std::vector<std::string>> edges;
  for (auto& [name, u] : parts.template_units) {
    const Template& t = *parts.local.at(name);
    check_object_refs(reader, u, std::span<const ObjectDesc>(&t.root, 1), true);
    check_assets(reader, u, options);
    resolve_templates(reader, u, &parts.local, options, pending, &edges[name]);
  }
  check_template_cycles(reader, parts.local, edges);
  if (!errors.empty()) return failed<SceneDesc>(std::move(errors));

  for (auto& p : pending) *p.slot = p.target;
  for (auto& [name, t] : parts.local) desc->templates.emplace(name, t);
  return {desc, {}};
}

/// Parses a template of which `capacity` bytes can be read (see JsonStream).
LoadResult<Template> parse_template_text(std::string_view text, size_t capacity, const std::string& file_name,
                                         const std::string& name, const SceneReadOptions& options);

}  // namespace

LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const SceneReadOptions& options) {
  return parse_scene_text(text, 0, file_name, options);
}

LoadResult<SceneDesc> parse_scene(std::string_view text, const std::string& file_name,
                                  const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return parse_scene(text, file_name, options);
}

LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const SceneReadOptions& options) {
  Borrowed<FileText> buffer;
  std::string& text = buffer->text;
  std::string error;
  if (!read_text(file, text, error)) return failed<SceneDesc>({error});
  return parse_scene_text(text, text.capacity(), file.string(), options);
}

LoadResult<SceneDesc> load_scene_file(const std::filesystem::path& file, const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return load_scene_file(file, options);
}

namespace {

LoadResult<Template> parse_template_text(std::string_view text, size_t capacity, const std::string& file_name,
                                         const std::string& name, const SceneReadOptions& options) {
  std::vector<std::string> errors;
  SceneReader reader(options, errors);
  auto t = std::make_shared<Template>();
  t->name = name;
  Unit u;
  const std::string prefix = "template " + q(name) + ", ";
  bool fast = false;
  {
    JsonStream stream(text, file_name, capacity);
    t->arena = std::make_shared<Arena>();
    FastReader r(stream, options, *t->arena);
    od::value top;
    fast = stream.start(top) && r.object(top, nullptr, prefix, t->root, u, 0) && stream.at_end();
  }
  if (!fast) {
    t->root = ObjectDesc();
    t->arena.reset();
    u = Unit();
    std::string syntax;
    auto root = parse_json(text, file_name, syntax);
    if (!root) return failed<Template>({syntax});
    reader.object(*root, nullptr, prefix, t->root, u);
    if (!errors.empty()) return failed<Template>(std::move(errors));
  }
  std::vector<PendingSlot> pending;
  check_object_refs(reader, u, std::span<const ObjectDesc>(&t->root, 1), true);
  check_assets(reader, u, options);
  resolve_templates(reader, u, nullptr, options, pending, nullptr);
  if (!errors.empty()) return failed<Template>(std::move(errors));
  for (auto& p : pending) *p.slot = p.target;
  return {t, {}};
}

}  // namespace

LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const SceneReadOptions& options) {
  return parse_template_text(text, 0, file_name, name, options);
}

LoadResult<Template> parse_template(std::string_view text, const std::string& file_name,
                                    const std::string& name, const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return parse_template(text, file_name, name, options);
}

LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const SceneReadOptions& options) {
  Borrowed<FileText> buffer;
  std::string& text = buffer->text;
  std::string error;
  if (!read_text(file, text, error)) return failed<Template>({error});
  return parse_template_text(text, text.capacity(), file.string(), name, options);
}

LoadResult<Template> load_template_file(const std::filesystem::path& file, const std::string& name,
                                        const TemplateLoader& loader) {
  SceneReadOptions options;
  options.templates = loader;
  return load_template_file(file, name, options);
}

// ----- The manifest

namespace {

void read_layers(const Value& v, Manifest& m, SceneReader& r) {
  if (!v.is_map()) {
    r.error(v.loc, "\"layers\"",
            "expected {\"names\": [...], \"ignore_collisions\": [[a, b], ...]}, got " + v.describe());
    return;
  }
  if (const Value* names = v.find("names")) {
    if (!names->is_list() || names->items.size() > kLayerCount) {
      r.error(names->loc, "\"layers\"",
              "\"names\": expected a list of at most 32 layer names, got " + names->describe());
    } else {
      for (const Value& n : names->items) {
        if (!n.is_string())
          r.error(n.loc, "\"layers\"", "\"names\": expected a layer name, got " + n.describe());
        else if (std::find(m.layer_names.begin(), m.layer_names.end(), n.text) != m.layer_names.end() &&
                 !n.text.empty())
          r.error(n.loc, "\"layers\"", "layer name " + q(n.text) + " is given twice");
        m.layer_names.push_back(n.text);
      }
    }
  }
  auto layer_of = [&](const Value& x) -> int {
    if (x.is_number() && x.integral && x.number >= 0 && x.number < kLayerCount)
      return static_cast<int>(x.number);
    if (x.is_string())
      for (size_t i = 0; i < m.layer_names.size(); ++i)
        if (m.layer_names[i] == x.text && !x.text.empty()) return static_cast<int>(i);
    r.error(x.loc, "\"layers\", \"ignore_collisions\"",
            "expected a layer name of \"names\" or a number 0..31, got " + x.describe() +
                (x.is_string() ? did_you_mean(x.text, m.layer_names) : ""));
    return -1;
  };
  if (const Value* pairs = v.find("ignore_collisions")) {
    if (!pairs->is_list()) {
      r.error(pairs->loc, "\"layers\"",
              "\"ignore_collisions\": expected a list of layer pairs, got " + pairs->describe());
    } else {
      for (const Value& p : pairs->items) {
        if (!p.is_list() || p.items.size() != 2) {
          r.error(p.loc, "\"layers\", \"ignore_collisions\"",
                  "expected a pair [layer, layer], got " + p.describe());
          continue;
        }
        int a = layer_of(p.items[0]), b = layer_of(p.items[1]);
        if (a >= 0 && b >= 0) m.ignored_layer_pairs.emplace_back(a, b);
      }
    }
  }
  for (const auto& [key, val] : v.members)
    if (std::find(kLayerKeys.begin(), kLayerKeys.end(), key) == kLayerKeys.end())
      r.error(val.loc, "\"layers\"", "unknown key " + q(key) + did_you_mean(key, kLayerKeys));
}

}  // namespace

LoadResult<Manifest> load_manifest(const std::filesystem::path& game_dir) {
  auto m = std::make_shared<Manifest>();
  m->dir = game_dir;
  std::filesystem::path file = game_dir / "manifest.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {m, {}};
  std::string text, error;
  if (!read_text(file, text, error)) return failed<Manifest>({error});
  auto root = parse_json(text, file.string(), error);
  if (!root) return failed<Manifest>({error});
  std::vector<std::string> errors;
  SceneReadOptions none;
  SceneReader r(none, errors);
  if (!root->is_map()) {
    r.error(root->loc, "",
            "expected a manifest {\"scenes\": [...], \"start\": ...}, got " + root->describe());
    return failed<Manifest>(std::move(errors));
  }
  const Value* start = nullptr;
  for (const auto& [key, val] : root->members) {
    if (key == "scenes") {
      if (!val.is_list()) {
        r.error(val.loc, "",
                "\"scenes\": expected the build list, a list of scene names, got " + val.describe());
        continue;
      }
      for (const Value& s : val.items) {
        if (!s.is_string() || !valid_resource_name(s.text))
          r.error(s.loc, "\"scenes\"",
                  "expected a scene name (a file of scenes/ without \".json\"), got " + s.describe());
        else if (m->index_of(s.text) >= 0)
          r.error(s.loc, "\"scenes\"", "scene " + q(s.text) + " is listed twice");
        else
          m->scenes.push_back(s.text);
      }
    } else if (key == "start") {
      if (val.is_string())
        start = &val, m->start = val.text;
      else
        r.error(val.loc, "", "\"start\": expected a scene name, got " + val.describe());
    } else if (key == "settings") {
      if (!val.is_map()) {
        r.error(val.loc, "", "\"settings\": expected an object of named settings, got " + val.describe());
        continue;
      }
      for (const auto& [sk, sv] : val.members) {
        if (sv.is_string())
          m->settings[sk] = sv.text;
        else
          r.error(sv.loc, "\"settings\"", "setting " + q(sk) + ": expected a string, got " + sv.describe());
      }
    } else if (key == "layers") {
      read_layers(val, *m, r);
    } else {
      r.error(val.loc, "", "unknown key " + q(key) + " of the manifest" + did_you_mean(key, kManifestKeys));
    }
  }
  if (start && !m->scenes.empty() && m->index_of(m->start) < 0)
    r.error(start->loc, "\"start\"",
            "scene " + q(m->start) + " is not in the build list" + did_you_mean(m->start, m->scenes));
  if (!errors.empty()) return failed<Manifest>(std::move(errors));
  return {m, {}};
}

}  // namespace sg
