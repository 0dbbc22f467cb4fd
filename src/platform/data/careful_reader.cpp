// The careful reader: a full Value tree from parse_json, every fault reported with its place.
#include <string>
#include <vector>

#include "platform/data/json.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/data/scene_reading.hpp"

namespace sg::reading {

// Tries known_layer first and only then works out which message fits. A string gets name
// suggestions when the options carry layer names; without them it falls to the last message, as a
// wrong number does.
template <class Where>
void CarefulReader::layer(const Value& val, ObjectDesc& out, const Where& where) {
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

// Returns false when the component must be left out of its object. Faults of shape or class end
// the reading at once, since nothing further can be decoded; faults inside the members are
// gathered in ok, so one pass reports them all.
template <class Where>
bool CarefulReader::component(const Value& v, const Where& object_where, ComponentDesc& out, Unit& u) {
  if (!v.is_map()) {
    error(v.loc, object_where(),
          "expected a component {\"class\": ..., \"fields\": {...}}, got " + v.describe());
    return false;
  }
  // The class is looked up ahead of the loop because the fields are decoded by it, so "class" may
  // stand anywhere in the object. The fast reader gives up when another key comes first and leaves
  // that form to this code.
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
  // Reading goes on after this message, so faults in the fields are reported too.
  if (!out.cls->factory)
    error(cls->loc, where(), "this class cannot be placed in scene data (it has no default constructor)");
  bool ok = true;
  for (const auto& [key, val] : v.members) {
    if (key == "class") continue;
    if (key == "enabled") {
      // The comma in the else branch ties the report and ok = false into one statement, so both
      // happen only for a value that is not a boolean.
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
      // field() stands left of && on purpose: with ok first, the fields after a faulty one would
      // be skipped and their faults never reported.
      for (const auto& [fname, fval] : val.members) ok = field(*out.cls, fname, fval, where, out, u) && ok;
    } else {
      error(val.loc, where(),
            "unknown key " + q(key) + " of a component" + did_you_mean(key, kComponentKeys));
      ok = false;
    }
  }
  return ok;
}

// Decodes one value into an applier and stores that in out.fields; no component is touched here.
// When decoding fails, the codec's text in expected completes the message.
template <class Where>
bool CarefulReader::field(const ClassInfo& cls, const std::string& name, const Value& val, const Where& where,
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
  // Comes after decode, as in the fast reader. The lambda refers to locals of this call, so it
  // must not be kept beyond it.
  u.note_where([&] { return where() + ", field " + q(name); });
  return true;
}

// Filled on the first unknown class and then reused. The copy cannot go stale, because the
// registry does not change once main has begun.
const std::vector<std::string>& CarefulReader::class_names() {
  if (class_names_.empty())
    for (const ClassInfo* c : Registry::all()) class_names_.push_back(c->name);
  return class_names_;
}

/// Reads one object description with its subtree. `prefix` names the template being read, if any.
void CarefulReader::object(const Value& v, const PathNode* parent, const std::string& prefix, ObjectDesc& out, Unit& u) {
  // Set before any check, so even a faulty object has its place.
  out.loc = v.loc;
  if (!v.is_map()) {
    std::string where = parent ? prefix + "children of " + q(parent->str()) : prefix;
    error(v.loc, where, "expected an object {\"name\": ..., \"components\": [...]}, got " + v.describe());
    return;
  }
  // The name is read before the other members, wherever it stands, because their messages give the
  // object's path. A missing name is no fault and leaves the default in out.name. The fast reader
  // refuses the same names, and the two tests must stay in step.
  const Value* name = v.find("name");
  if (name) {
    if (!name->is_string() || name->text.empty() || name->text.find('/') != std::string::npos)
      error(name->loc, prefix + "object under " + q(parent ? parent->str() : "the root"),
            "\"name\": expected a non-empty name without '/', got " + name->describe());
    else
      out.name = name->text;
  }
  // Made once the name is settled. The children point to this node on the stack, which holds
  // because they are read before this call returns.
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
      // The condition tests whether the codec gave a value; the key then picks which of the two
      // vectors receives it.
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
        // A component with a fault is dropped whole, while its siblings are still read.
        if (component(c, where, cd, u)) out.components.push_back(std::move(cd));
      }
    } else if (key == "children") {
      if (!val.is_list()) {
        error(val.loc, where(), "\"children\": expected a list of objects, got " + val.describe());
        continue;
      }
      // Sized in full before the loop, so references to the elements stay valid during the
      // recursion and child i matches item i. A faulty child keeps its slot with whatever was
      // read.
      out.children.resize(val.items.size());
      for (size_t i = 0; i < val.items.size(); ++i) object(val.items[i], &node, prefix, out.children[i], u);
    } else {
      error(val.loc, where(), "unknown key " + q(key) + " of an object" + did_you_mean(key, kObjectKeys));
    }
  }
}

/// Reads a scene's text with a full Value tree, reporting every fault; false when there were any.
bool read_scene_careful(std::string_view text, const std::string& file_name, CarefulReader& reader,
                        std::vector<std::string>& errors, SceneParts& p) {
  std::string syntax;
  auto root = parse_json(text, file_name, syntax);
  // A text that does not parse gives this one message, as there is no tree to look through for
  // more.
  if (!root) {
    errors.push_back(syntax);
    return false;
  }
  if (!root->is_map()) {
    reader.error(root->loc, "",
                 "expected a scene {\"objects\": [...], \"templates\": {...}}, got " + root->describe());
    return false;
  }
  // Only remembered in the loop and read after it, so templates come before the scene's objects
  // whatever the order of the keys.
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
        // Each template gets a unit of its own, apart from the scene's. Reading the template adds
        // no further units, so the reference from back() stays valid throughout.
        p.template_units.emplace_back(name, Unit());
        reader.object(tv, nullptr, "template " + q(name) + ", ", t->root, p.template_units.back().second);
        // Added even when faults were found inside; the final result is false then anyway.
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
  // Success means that errors is empty, so the caller must pass an empty list, the same one the
  // reader reports to.
  return errors.empty();
}

// The text is a single object with no "objects" or "templates" around it, and prefix opens the
// messages about it. As with a scene, errors must start empty.
bool read_template_careful(std::string_view text, const std::string& file_name, CarefulReader& reader,
                           std::vector<std::string>& errors, const std::string& prefix, Template& t, Unit& u) {
  std::string syntax;
  auto root = parse_json(text, file_name, syntax);
  if (!root) {
    errors.push_back(syntax);
    return false;
  }
  // No check for a map is needed first: object() makes it and reports the fault under prefix.
  reader.object(*root, nullptr, prefix, t.root, u);
  return errors.empty();
}

}  // namespace sg::reading
