/*
 * Sets the position from the clock alone, storing no progress: t = 3 at speed 0.5 gives the
 * midpoint.
 */
#include "aiming/ping_pong_movers.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void PingPongMover<N>::move(double t) {
  Vec3 at = lerp(pointA, pointB, ping_pong(t * speed, 1));
  if constexpr (R.world)
    transform().set_position(at);
  else
    transform().set_local_position(at);
}

SG_FAMILY(PingPongMover, kPingPongMovers);

}  // namespace sg
