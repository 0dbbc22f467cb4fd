/*
 * Hands out the `EconomyEvents` shared across the game, where senders and listeners meet.
 */
#include "economy/economy_events.hpp"

#include "platform/runtime/game.hpp"

namespace sg {

EconomyEvents& economy_events(Game& game) { return game.shared<EconomyEvents>(); }

}  // namespace sg
