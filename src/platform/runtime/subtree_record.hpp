// A subtree recorded as it was built, so that the object pool's copies switch on as new and off
// again down one flat list (the walks themselves are the game's: subtree_record.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

struct Moments;

/// A subtree as it was built, recorded once in activation order (parents before children, children
/// in order) with each object's local pose and active flag and each component's enabled flag, so
/// that switching the whole subtree on as new and off again (the object pool's copies) runs down
/// one flat list instead of walking objects scattered in memory. It stands for the subtree only
/// while the subtree keeps its shape (`SceneObject::shape_version()` of its root): the game checks
/// that before using it. Made by `Game::spawn` with a record; used by `Game::renew` and
/// `Game::deactivate`, whose steps are those of the activation walk (when a moment reshapes the copy
/// midway, the activation walk itself finishes the walks still owed).
///
/// A quiet record (no component's class has a "created", "enabled" or "disabled" moment) needs no
/// walk: no moment can run while it switches, and it switches only between all off and on as new, so
/// which objects come on is known when it is made (`kBuiltOn`). Renewal is then one pass that resets
/// each object's pose and flags and its components and appends them to the moment lists in the
/// activation walk's order (the lists grow by the room first and are cut to size after, so the
/// appends are plain writes); release is one pass that switches off every object still on. What the
/// passes read of an object sits in its first two cache lines, and of a component together.
class SubtreeRecord {
 public:
  /// How many objects it holds (0: none recorded).
  size_t size() const { return nodes_.size(); }

 private:
  friend class Game;
  // Apart by use: the walks read the nodes and parts; making the copy new again reads the rest too.
  struct Node {
    SceneObject* object;
    int32_t parent;     // index of the parent's node; -1 for the root
    uint32_t end_part;  // its components are parts_[the previous node's end_part, end_part)
  };
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  struct Part {
    enum : uint8_t { kFrame = 1, kPhysics = 2, kGui = 4, kFirstFrame = 8 };
    Component* component;
    const Moments* moments;  // its class's (read here, beside the walk's other reads)
    bool enabled;            // as built
    uint8_t joins;           // the moment lists its class joins, and whether it has a first frame
  };
  // kBuiltOn: it and every object above it below the root were built active (the root counts as on).
  enum : uint8_t { kBuiltActive = 1, kWalkChildren = 2, kWalkRenewing = 4, kBuiltOn = 8 };
  std::vector<Node> nodes_;
  std::vector<uint8_t> flags_;  // by node: active as built, and the scratch of a walk (Game::walk_record)
  std::vector<Pose> poses_;     // by node: the local pose as built
  std::vector<Part> parts_;
  uint32_t shape_ = 0;  // the root's shape version the nodes stand for
  bool quiet_ = false;  // no component's class has a created, enabled or disabled moment
  uint8_t lists_ = 0;   // the moment lists some component's class joins (Part::kFrame ...)
};

}  // namespace sg
