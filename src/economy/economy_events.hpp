// Who hears what the shops and flags do (the headless report, tests): game-wide, empty by default,
// so the game's debug log keeps only the fixed lines the components write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/listeners.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

/// One purchase, as it was stored.
struct Purchase {
  const Component& shop;
  int item;  ///< 1..3
  int32_t price;
  int32_t cash_before, cash_after;
  std::vector<std::string_view> keys;  ///< the keys written with the cash, in one transaction
};

struct EconomyEvents {
  Listeners<const Purchase&> bought;
  /// A purchase refused: the shop, the item and why ("cash is short", "already bought").
  Listeners<const Component&, int, const std::string&> refused;
  /// A flag setter set its flag (or found it already set by the purchase that switched it on).
  Listeners<const Component&, std::string_view> flag_set;
  /// A level took up a choice: the component and what it spawned or switched on.
  Listeners<const Component&, const SceneObject&> chosen;
};

/// The game's economy events (game-wide).
EconomyEvents& economy_events(Game& game);

}  // namespace sg
