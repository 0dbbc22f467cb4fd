// Impacts heard by what they strike. A `Surface` says what an object is made of (its children share
// it); an `ImpactSound` on a bullet plays the sound of that material where its bullet hits. An object
// with no surface sounds as a target when it takes the damage message (a plate rings) and as ground
// otherwise (a miss thuds into dirt), so a hit never sounds like a miss.
#pragma once

#include <string>
#include <string_view>

#include "platform/physics/queries.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What an object and its children are made of: "dirt", "metal", "wood", "glass" or "flesh".
class Surface : public Component {
 public:
  SG_FIELDS_BEGIN(Surface);
  SG_FIELD(std::string, material) = "dirt";
  SG_FIELDS_END();
};

/// On a bullet: plays the impact sound of the struck material at each hit of the bullet on its own
/// object. Unset clips sound as the built-in "impact_" + material.
class ImpactSound : public Component {
 public:
  SG_FIELDS_BEGIN(ImpactSound);
  SG_FIELD(std::string, targetMaterial) = "metal";  ///< an object that takes `targetMessage`
  SG_FIELD(std::string, groundMaterial) = "dirt";   ///< anything else without a Surface
  SG_FIELD(std::string, targetMessage) = "Damage";  ///< what makes the struck object a target
  SG_FIELD(float, volume) = 1;                      ///< 0..1
  SG_FIELD(AudioClipRef, dirt);
  SG_FIELD(AudioClipRef, metal);
  SG_FIELD(AudioClipRef, wood);
  SG_FIELD(AudioClipRef, glass);
  SG_FIELD(AudioClipRef, flesh);
  SG_FIELDS_END();

  void on_created();
  /// The material heard when `struck` is hit (a Surface on it or an ancestor, else the defaults).
  std::string_view material_of(const SceneObject& struck) const;
  /// Plays the impact of one hit of this object's bullet.
  void heard(const RaycastHit& hit);

 private:
  const AudioClipRef& clip_of(std::string_view material);
};

/// Whether `material` names one of the materials with an impact sound.
bool is_surface_material(std::string_view material);

}  // namespace sg
