// The checks of a building unit's references: object paths, assets, templates and their cycles.
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/near_names.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/data/scene_reading.hpp"

namespace sg::reading {

namespace {

/// Finds paths among `roots` as the built game will: from the first path segment's root, or (for a
/// template) from the template root, where "." is the root itself. Objects with many children (and
/// many roots) get an index of their children's names on first use, so checking many references
/// does not read every sibling each time.
class PathResolver {
 public:
  PathResolver(std::span<const ObjectDesc> roots, bool template_mode)
      : roots_(roots), template_mode_(template_mode) {}

  const ObjectDesc* find(std::string_view path) {
    if (roots_.empty()) return nullptr;
    if (template_mode_) return descend(&roots_.front(), path);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (roots_.size() <= kScanned) {
      for (const ObjectDesc& r : roots_)
        if (r.name == first)
          if (const ObjectDesc* o = descend(&r, rest)) return o;
      return nullptr;
    }
    if (root_index_.empty())
      for (const ObjectDesc& r : roots_) root_index_[r.name].push_back(&r);
    if (auto it = root_index_.find(first); it != root_index_.end())
      for (const ObjectDesc* r : it->second)
        if (const ObjectDesc* o = descend(r, rest)) return o;
    return nullptr;
  }

 private:
  static constexpr size_t kScanned = 16;  // children read one by one; more get an index

  /// The first child of `o` called `name`, or null.
  const ObjectDesc* child(const ObjectDesc& o, std::string_view name) {
    if (o.children.size() <= kScanned) {
      for (const ObjectDesc& c : o.children)
        if (c.name == name) return &c;
      return nullptr;
    }
    auto [it, fresh] = child_index_.try_emplace(&o);
    if (fresh)
      for (const ObjectDesc& c : o.children) it->second.emplace(c.name, &c);  // the first of a name stays
    auto found = it->second.find(name);
    return found == it->second.end() ? nullptr : found->second;
  }
  const ObjectDesc* descend(const ObjectDesc* o, std::string_view rest) {
    while (o && !rest.empty()) {
      size_t slash = rest.find('/');
      std::string_view seg = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (seg.empty() || seg == ".") continue;
      o = child(*o, seg);
    }
    return o;
  }

  std::span<const ObjectDesc> roots_;
  bool template_mode_;
  std::unordered_map<std::string_view, std::vector<const ObjectDesc*>> root_index_;
  std::unordered_map<const ObjectDesc*, std::unordered_map<std::string_view, const ObjectDesc*>> child_index_;
};

void all_paths(const ObjectDesc& o, const std::string& prefix, std::vector<std::string>& out) {
  std::string p = prefix.empty() ? o.name : prefix + "/" + o.name;
  out.push_back(p);
  for (const ObjectDesc& c : o.children) all_paths(c, p, out);
}

}  // namespace

/// Checks the object references of a unit against its objects. The paths to suggest from are made
/// once, at the first reference that finds nothing, and searched through an index: a file with
/// thousands of bad references is checked in time that grows with their number, not its square.
void check_object_refs(CarefulReader& r, const Unit& u, std::span<const ObjectDesc> roots,
                       bool template_mode) {
  std::optional<NearNames> paths;
  PathResolver resolve(roots, template_mode);
  for (size_t i = 0; i < u.ctx.object_refs.size(); ++i) {
    const auto& ref = u.ctx.object_refs[i];
    const ObjectDesc* target = resolve.find(ref.path);
    if (!target) {
      if (!paths) {
        std::vector<std::string> all;
        if (template_mode) {
          for (const ObjectDesc& c : roots.front().children) all_paths(c, "", all);
        } else {
          for (const ObjectDesc& o : roots) all_paths(o, "", all);
        }
        paths.emplace(std::move(all));
      }
      r.error(ref.loc, u.ref_where[i],
              "reference " + q(ref.path) + " finds no object" +
                  (template_mode ? " in the template (paths start below the template root; \".\" is the root)"
                                 : " in the scene (paths start at a root object, like \"Player/Camera\")") +
                  suggestion(paths->nearest(ref.path)));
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

void check_assets(CarefulReader& r, const Unit& u, const SceneReadOptions& options) {
  for (size_t i = 0; i < u.ctx.asset_refs.size(); ++i) {
    const auto& a = u.ctx.asset_refs[i];
    std::string e = check_asset(options.game_dir, a.kind, a.name);
    if (!e.empty()) r.error(a.loc, u.asset_where[i], e);
  }
}

/// Resolves a unit's template references: the file's own templates first, then the loader.
void resolve_templates(CarefulReader& r, const Unit& u, const LocalTemplates* local,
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
void check_template_cycles(CarefulReader& r, const LocalTemplates& local,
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

}  // namespace sg::reading
