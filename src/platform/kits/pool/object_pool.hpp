// The object pool: copies of templates handed out and taken back, so that what comes and goes with
// every shot (bullets, impact effects) is made once and reused.
//
// The reuse rule: a released copy is deactivated (its components get "disabled", its routines stop),
// taken out from under any parent and kept. A copy handed out again is put at the asked pose, its
// children at the poses the template gave them, and activated as new: every component runs
// "created", "enabled" and "first frame" again, in that order, as in a fresh copy. Configured fields
// keep the values they had when the copy was released, so a pooled component sets its own state up
// in those moments and leaves its configured fields alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/game.hpp"

namespace sg {

class PoolClock;

class ObjectPool {
 public:
  explicit ObjectPool(Game& game) : game_(game) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  /// A copy of the template `name` (game/templates/NAME.json) at a world pose: a released copy when
  /// one is free, a new one otherwise. Null, with one log line per name, when there is no such template.
  SceneObject* acquire(std::string_view name, Vec3 position, Quat rotation);
  /// The same for a template already at hand (null: nothing).
  SceneObject* acquire(const TemplateRef& t, Vec3 position, Quat rotation);
  /// Takes a copy back now, or after `delay` seconds of game time. An object this pool did not make
  /// is destroyed instead (nothing could hand it out again).
  void release(SceneObject& o, float delay = 0);
  /// Whether `o` is a copy this pool made (handed out or free).
  bool owns(const SceneObject& o) const { return copies_.count(&o) != 0; }

  struct Stats {
    size_t made = 0;    ///< copies built
    size_t reused = 0;  ///< acquisitions served by a released copy
    size_t free = 0;    ///< released copies waiting now
  };
  Stats stats() const;

 private:
  struct Pose {
    Transform* t;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  struct Copy {
    Handle<SceneObject> object;
    const Template* from;
    std::vector<Pose> children;  // the template's local poses of the subtree below the root
    bool free = false;
    uint32_t releases = 0;  // counts releases, so a late delayed release of an earlier use is void
  };
  struct Waiting {
    double due;
    Handle<SceneObject> object;
    uint32_t releases;
  };
  void release_now(SceneObject& o, Copy& c);
  void release_due();
  Copy* copy_of(const SceneObject& o);

  Game& game_;
  std::unordered_map<const Template*, std::vector<SceneObject*>> free_;  // by template
  std::unordered_map<const SceneObject*, Copy> copies_;
  std::vector<Waiting> waiting_;
  std::vector<std::string> unknown_reported_;
  Handle<PoolClock> clock_;  // hands delayed releases back (on a hidden object kept across loads)
  size_t made_ = 0, reused_ = 0;
  friend class PoolClock;
};

/// The game's object pool, installed on first use.
ObjectPool& pool_of(Game& game);

}  // namespace sg
