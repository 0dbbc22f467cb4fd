/*
 * Plays a sound where a bullet hits, chosen by what it struck. The first ImpactSound created in a
 * game adds a single hit listener, which passes each hit to the ImpactSound on the bullet's own
 * object, if it has an active one. `heard` then asks `material_of` for the material and `clip_of`
 * for the clip, and starts it at the hit point.
 */
#include "platform/presentation/impact_sound.hpp"

#include <algorithm>

#include "platform/physics/bullet_events.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/synth.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Impacts in slow motion drop in pitch with the time scale, but no lower than this.
constexpr float kMinImpactPitch = 0.5f;
}  // namespace

bool is_surface_material(std::string_view material) {
  return std::find(std::begin(kSurfaceMaterials), std::end(kSurfaceMaterials), material) !=
         std::end(kSurfaceMaterials);
}

namespace {
/// One game-wide listener serves every ImpactSound: a bullet's own listener would outlive it when
/// its object goes with a scene.
struct ImpactSoundHook {
  bool installed = false;
};
}  // namespace

// Later instances find the flag set and add nothing; a second listener would play each hit twice.
// The listener captures no instance, but looks it up from the bullet.
void ImpactSound::on_created() {
  auto& hook = game().shared<ImpactSoundHook>();
  if (hook.installed) return;
  hook.installed = true;
  game().shared<BulletEvents>().hit.add([](const Component& bullet, const RaycastHit& hit) {
    if (ImpactSound* s = bullet.object().get<ImpactSound>(); s && s->active_and_enabled()) s->heard(hit);
  });
}

// A Surface decides first, even with a bad material, which falls back to `groundMaterial`. The
// returned view points into a component's string, so use it before that changes.
std::string_view ImpactSound::material_of(const SceneObject& struck) const {
  if (const Surface* s = struck.get_in_parent<Surface>()) {
    if (is_surface_material(s->material)) return s->material;
    s->warn_once("material", "material \"" + s->material +
                                 "\" is none of dirt, metal, wood, glass, flesh; it sounds as " +
                                 groundMaterial);
    return groundMaterial;
  }
  std::optional<Name> message = Name::known(targetMessage);
  return message && struck.handles(*message, true) ? targetMaterial : groundMaterial;
}

// Fills an empty slot with the built-in clip on first use, so a clip already set is kept. Unlisted
// names share the dirt slot.
const AudioClipRef& ImpactSound::clip_of(std::string_view material) {
  AudioClipRef* slot = material == "metal"   ? &metal
                       : material == "wood"  ? &wood
                       : material == "glass" ? &glass
                       : material == "flesh" ? &flesh
                                             : &dirt;
  if (!*slot) *slot = assets_of(game()).ref<AudioClip>("builtin:impact_" + std::string(material));
  return *slot;
}

void ImpactSound::heard(const RaycastHit& hit) {
  if (!hit.collider) return;
  std::string_view material = material_of(hit.collider->object());
  // Surface materials were checked already, so this catches a bad `targetMaterial` or
  // `groundMaterial`.
  if (!is_surface_material(material)) {
    warn_once("defaults",
              "targetMaterial and groundMaterial must each be one of dirt, metal, wood, glass, flesh");
    material = "dirt";
  }
  // A time scale of 0.8 gives pitch 0.8; 0.2 gives 0.5.
  float pitch = std::max(game().time().time_scale, kMinImpactPitch);
  audio_of(game()).start(nullptr, clip_of(material), pitch, volume, false, true, hit.point);
}

SG_COMPONENT(Surface);
SG_COMPONENT(ImpactSound);

}  // namespace sg
