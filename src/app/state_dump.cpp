/*
 * Builds value trees that describe a running game and writes such a tree to disk as JSON. One tree
 * covers the clocks, scene, objects, store and log; the other covers what the GUI and the labels
 * show. Both are assembled in memory from the game's own accessors, and the writer takes any
 * finished tree, so building and file output stay separate. The order of members and items follows
 * the code and the game's own traversal, except for the store, which is sorted here.
 */
#include "app/state_dump.hpp"

#include <algorithm>
#include <fstream>

#include "platform/data/json.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

namespace {

Value vec3(Vec3 v) { return Value::list({Value::of(v.x), Value::of(v.y), Value::of(v.z)}); }

// Components are described through their class info: each listed field encodes itself from the
// component, so a field added to a class's list appears here without a change. Configured fields
// and runtime state go into separate maps.
Value object_state(SceneObject& o) {
  Value comps = Value::list();
  comps.items.reserve(o.components().size());
  for (const auto& c : o.components()) {
    const ClassInfo& info = c->class_info();
    Value fields = Value::map();
    for (const FieldInfo& f : info.fields) fields.members.emplace_back(f.name, f.encode(*c));
    Value state = Value::map();
    for (const FieldInfo& f : info.state) state.members.emplace_back(f.name, f.encode(*c));
    comps.items.push_back(Value::map({{"class", Value::of(info.name)},
                                      {"enabled", Value::of(c->enabled())},
                                      {"fields", std::move(fields)},
                                      {"state", std::move(state)}}));
  }
  return Value::map({{"path", Value::of(o.path())},
                     {"name", Value::of(o.name())},
                     {"tag", Value::of(o.tag_text())},
                     {"layer", Value::of(o.layer())},
                     {"active", Value::of(o.active_self())},
                     {"active_in_hierarchy", Value::of(o.active_in_hierarchy())},
                     {"position", vec3(o.transform().position())},
                     {"rotation", vec3(o.transform().euler_angles())},
                     {"components", std::move(comps)}});
}

Value store_state(PersistentStore& store) {
  auto entries = store.entries();
  // Sorted by key so that the order in which the store hands out its entries cannot make two equal
  // stores dump differently.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
  Value out = Value::map();
  for (auto& e : entries) {
    Value v;
    // Whatever is neither an int nor a float is taken as a string. A further alternative in the
    // variant needs its own branch, since std::get would throw std::bad_variant_access on it.
    if (auto* i = std::get_if<int32_t>(&e.value))
      v = Value::of(static_cast<int>(*i));
    else if (auto* f = std::get_if<float>(&e.value))
      v = Value::of(*f);
    else
      v = Value::of(std::get<std::string>(e.value));
    out.members.emplace_back(e.key, std::move(v));
  }
  return out;
}

}  // namespace

Value dump_state(Game& game) {
  const Time& t = game.time();
  Value objects = Value::list();
  objects.items.reserve(game.object_count());
  game.visit([&](SceneObject& o) { objects.items.push_back(object_state(o)); });
  Value log = Value::list();
  for (const std::string& line : game.log().lines()) log.items.push_back(Value::of(line));
  // The raw frame counter, one less than the number the target report prints during the same
  // frame. It passes through a double, which is exact up to 2^53.
  return Value::map({{"frame", Value::of(static_cast<double>(t.frame_count), true)},
                     {"time", Value::of(t.time)},
                     {"real_time", Value::of(t.real_time)},
                     {"time_scale", Value::of(t.time_scale)},
                     {"scene", Value::of(game.scene_name())},
                     {"scene_index", Value::of(game.scene_index())},
                     {"objects", std::move(objects)},
                     {"store", store_state(game.store())},
                     {"log", std::move(log)}});
}

Value gui_state(Game& game) {
  auto nums = detail::number_list;
  // Indexed by the numeric value of the draw's kind, so the order and length must follow the enum
  // GuiDraw::Kind.
  static constexpr const char* kKinds[] = {"texture", "label", "button", "box"};
  Value gui = Value::list();
  for (const GuiDraw& d : gui_of(game).draw_list()) {
    Value e = Value::map({{"kind", Value::of(kKinds[static_cast<int>(d.kind)])},
                          {"rect", nums({d.rect.x, d.rect.y, d.rect.width, d.rect.height})}});
    // Text and texture are left out when the draw has none, so a reader must accept a missing key
    // instead of expecting an empty value.
    if (!d.text.empty()) e.members.emplace_back("text", Value::of(d.text));
    if (d.texture) e.members.emplace_back("texture", Value::of(d.texture->name));
    e.members.emplace_back("tint", nums({d.tint.r, d.tint.g, d.tint.b, d.tint.a}));
    e.members.emplace_back("depth", Value::of(d.depth));
    if (d.kind == GuiDraw::Kind::Button) e.members.emplace_back("pressed", Value::of(d.pressed));
    gui.items.push_back(std::move(e));
  }
  // Labels are read from the live components rather than the draw list, whose entries may point at
  // elements destroyed at the end of the frame.
  Value labels = Value::list();
  // Labels that are disabled or sit on an inactive object are skipped; one object may contribute
  // several entries.
  game.visit([&](SceneObject& o) {
    for (const Label* l : o.get_all<Label>()) {
      if (!l->active_and_enabled()) continue;
      ViewRect r = l->screen_rect();
      labels.items.push_back(Value::map({{"object", Value::of(o.path())},
                                         {"text", Value::of(l->shown_text())},
                                         {"rect", nums({r.x, r.y, r.width, r.height})},
                                         {"color", nums({l->color.r, l->color.g, l->color.b, l->color.a})},
                                         {"font_size", Value::of(l->font_size)}}));
    }
  });
  return Value::map({{"gui", std::move(gui)}, {"ui_labels", std::move(labels)}});
}

// Binary mode keeps line ends as they are written. An existing file is truncated on opening, so a
// failed write can leave it empty or partial.
bool write_dump(const Value& dump, const std::filesystem::path& file, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out << write_json(dump);
  // Flushed before the final check, because an error in writing out buffered data would otherwise
  // surface only when the stream closes, too late to report.
  if (out) out.flush();
  if (!out) {
    error = file.string() + ": cannot write the state dump";
    return false;
  }
  return true;
}

bool write_state_dump(Game& game, const std::filesystem::path& file, std::string& error) {
  return write_dump(dump_state(game), file, error);
}

}  // namespace sg
