// What a scene clears as it starts: objects by tag (a second music player, the leftovers tagged
// "Rash"), and a rigid body's motion each time its object comes back.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class RigidBody;

/// When a tag clearer acts.
enum class ClearWhen : uint8_t { Created, FirstFrame };
/// Which objects it reaches.
enum class ClearReach : uint8_t {
  SelfIfAny,  ///< its own object, when at least one object carries the tag (itself included)
  First,      ///< the first object found with the tag
  Every,      ///< every object with the tag
};

/// What tells the tag clearers apart: one row per class.
struct TagClearRow {
  const char* name;
  ClearWhen when;
  const char* tag;  ///< compared exactly
  ClearReach reach;
  bool destroy;  ///< destroys what it reaches; otherwise deactivates it
};

// clang-format off
inline constexpr TagClearRow kTagClearers[] = {
  {.name = "destroyTag",        .when = ClearWhen::Created,    .tag = "music", .reach = ClearReach::SelfIfAny, .destroy = true},
  {.name = "destroytagonstart", .when = ClearWhen::FirstFrame, .tag = "music", .reach = ClearReach::First,     .destroy = true},
  {.name = "DestroyTag_r",      .when = ClearWhen::FirstFrame, .tag = "Rash",  .reach = ClearReach::Every,     .destroy = true},
  {.name = "DisableTag_",       .when = ClearWhen::FirstFrame, .tag = "Rash",  .reach = ClearReach::Every,     .destroy = false},
};
// clang-format on

/// Clears objects by its row's tag at its row's moment. A tag that nothing carries clears nothing.
template <ClassName N>
class TagClearer : public Component {
  static constexpr const TagClearRow& R = row_named(kTagClearers, N.view());

 public:
  void on_created() requires(R.when == ClearWhen::Created) { clear(); }
  void on_first_frame() requires(R.when == ClearWhen::FirstFrame) { clear(); }

 private:
  void clear();
};

/// Stops its object's rigid body (velocity and turning) each time the object is enabled; the body
/// is its own object's, taken when the component is created.
class reserRig : public Component {
 public:
  SG_FIELDS_BEGIN(reserRig);
  SG_FIELD(Handle<RigidBody>, rb);
  SG_FIELDS_END();
  void on_created();
  void on_enabled();
};

}  // namespace sg
