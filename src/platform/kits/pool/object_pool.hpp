// The object pool: copies of templates handed out and taken back, so that what comes and goes with
// every shot (bullets, impact effects) is made once and reused.
//
// The reuse rule: a released copy is deactivated (its components get "disabled", its routines stop),
// taken out from under any parent and kept. A copy handed out again comes back as a fresh copy would:
// at the asked pose, the parts below its root at the template's poses and active flags, every
// component with the template's enabled flag, and activated as new: every component reached runs
// "created", "enabled" and "first frame" again, in that order. Configured fields keep the values they
// had when the copy was released, so a pooled component sets its own state up in those moments and
// leaves its configured fields alone. A copy whose make-up changed in use (an object or a component
// added, destroyed or moved in it) is destroyed when next asked for, and a new one takes its place.
//
// Taking back searches nothing: a copy carries the slot it is filed under
// (`SceneObject::keeper_slot()`), and whether a subtree holds colliders or bodies is a count kept on
// each transform. Handing out and taking back run down the copy's `SubtreeRecord` (scene_object.hpp).
// The rifle takes its bullets from the pool; the tracked bullet and the impact, flow and decay
// effects go back to it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/scene_object.hpp"
#include "platform/runtime/subtree_record.hpp"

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
  SceneObject* acquire(const TemplateRef& t, const Vec3& position, const Quat& rotation);
  /// Takes a copy back now, or after `delay` seconds of game time. An object this pool did not make
  /// is destroyed instead (nothing could hand it out again).
  void release(SceneObject& o, float delay = 0);
  /// Whether `o` is a copy this pool made (handed out or free).
  bool owns(const SceneObject& o) const { return copy_of(o) != nullptr; }

  struct Stats {
    size_t made = 0;    ///< copies built
    size_t reused = 0;  ///< acquisitions served by a released copy
    size_t free = 0;    ///< released copies waiting now
    size_t remade = 0;  ///< released copies replaced by new ones, their make-up having changed in use
  };
  Stats stats() const;

 private:
  // A copy is filed under a slot (its place in copies_, plus one, is the object's keeper slot), so
  // taking it back finds it without a search.
  struct Copy {
    Handle<SceneObject> object;  // empty once the slot is forgotten
    SceneObject* raw = nullptr;  // what `object` refers to while it lives (read beside it, not through it)
    const Template* from = nullptr;
    std::vector<uint32_t>* free_list = nullptr;  // its template's free slots (a node of free_)
    SubtreeRecord record;                        // the copy as the template built it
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
  const Copy* copy_of(const SceneObject& o) const;
  Copy* copy_of(const SceneObject& o) {
    return const_cast<Copy*>(static_cast<const ObjectPool*>(this)->copy_of(o));
  }
  /// Stops keeping a copy (its slot is reused after the next sweep).
  void forget(Copy& c);
  /// Frees the slots of copies that are gone and drops them from the free lists.
  void sweep();

  Game& game_;
  std::unordered_map<const Template*, std::vector<uint32_t>> free_;  // free slots by template
  const Template* last_template_ = nullptr;  // the template last asked for, and its free slots
  std::vector<uint32_t>* last_free_ = nullptr;
  std::deque<Copy> copies_;       // by slot (a deque: a copy stays put while the pool grows under a walk)
  std::vector<Copy*> slots_;      // copies_ by slot, reached in one step
  std::vector<uint32_t> unused_;  // slots whose copy is gone, swept from every free list
  std::vector<Waiting> waiting_;
  std::vector<std::string> unknown_reported_;
  Handle<PoolClock> clock_;  // hands delayed releases back (on a hidden object kept across loads)
  size_t made_ = 0, reused_ = 0, remade_ = 0;
  friend class PoolClock;
};

/// The game's object pool, installed on first use.
ObjectPool& pool_of(Game& game);

}  // namespace sg
