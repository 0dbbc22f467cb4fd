#include "platform/kits/bullettime/bullet_hitter.hpp"

#include <algorithm>

#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// How far below the bullet's path a decay effect faces (a part of world up).
constexpr float kDecayDip = 0.2f;
/// The lowest pitch of a hit sound: slow motion deepens it this far and no further.
constexpr float kMinHitPitch = 0.5f;
}  // namespace

void BulletHitter::on_created() {
  if (!rootObject) rootObject = Handle<SceneObject>(&transform().root().object());
}

void BulletHitter::OnHit(const RaycastHit& hit, ActionBullet& bullet) { BaseOnHit(hit, bullet); }

void BulletHitter::BaseOnHit(const RaycastHit& hit, ActionBullet& bullet) {
  if (!decayEffect) return;
  ObjectPool& pool = pool_of(game());
  SceneObject* fx = pool.acquire(decayEffect, hit.point, Quat{});
  if (!fx) return;
  fx->transform().set_forward(bullet.direction() - Vec3::up() * kDecayDip);
  pool.release(*fx, decayDuration);
}

void BulletHitter::PlayHitSound(Vec3 point) {
  if (hitSounds.empty()) return;
  const AudioClipRef& clip =
      hitSounds[static_cast<size_t>(game().random().range(0, static_cast<int>(hitSounds.size())))];
  float pitch = std::max(game().time().time_scale, kMinHitPitch);
  audio_of(game()).start(nullptr, clip, pitch, 1, false, true, point);
}

}  // namespace sg
