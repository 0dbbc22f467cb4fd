// The rules every component follows when it reads or writes the saved state: reads with the
// table's default, the cash rule, the record rule (with float-to-int truncation), flags, progress
// counters and purchase prices, and the one action that wipes the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/saved_keys.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Game;
class PersistentStore;

/// Reads a key with the default of the table (a key that is never read back must not be read).
int32_t read_key(const PersistentStore& store, IntKey key);
float read_key(const PersistentStore& store, FloatKey key);
std::string read_key(const PersistentStore& store, StringKey key);
/// Writes a key (the value replaces any earlier one). False when the store could not commit it.
bool write_key(PersistentStore& store, IntKey key, int32_t value);
bool write_key(PersistentStore& store, FloatKey key, float value);
bool write_key(PersistentStore& store, StringKey key, std::string_view value);

/// The cash balance shared by the whole running game (it outlives scene changes).
struct GlobalCashShared {
  int32_t TotalCash = 0;
  bool loaded = false;  ///< the total has been read from the store once in this game
};

/// Sets the shared cash from the store (what a cash display does when its scene starts).
int32_t load_cash(Game& game);
/// The cash rule: adds `amount` (negative to take) to the shared total, then stores the whole
/// total. The total saturates at the limits of a 32-bit int instead of wrapping. A change before
/// anything loaded the total loads it first, so the stored balance is never overwritten by one
/// counted from 0.
int32_t change_cash(Game& game, int32_t amount);

/// An int key written together with a change of cash.
struct KeyWrite {
  IntKey key;
  int32_t value;
};
/// The cash rule for a purchase: takes `price` from the shared total, then stores the whole total and
/// every write of `with` in one store transaction, so a process killed in the middle leaves the cash
/// and what it bought either both changed or both as they were. Returns the new total.
int32_t pay_cash(Game& game, int32_t price, std::span<const KeyWrite> with);

/// Whether `candidate` beats `best` under the record rule: strictly greater, compared as floats.
constexpr bool beats_record(float candidate, float best) { return candidate > best; }
/// A float stored under an int key: truncated toward zero, held within the int range.
int32_t truncate_to_int(float value);
/// Writes an int record when `candidate` is strictly greater than the stored value. True if written.
bool write_record(PersistentStore& store, IntKey key, int32_t candidate);
/// As above for a float candidate under an int key: compared as floats, stored truncated.
bool write_record(PersistentStore& store, IntKey key, float candidate);
/// Writes a float record when `candidate` is strictly greater than the stored value.
bool write_record(PersistentStore& store, FloatKey key, float candidate);

/// Flags: unlocking writes 1; any non-zero value reads as unlocked.
bool flag_set(const PersistentStore& store, IntKey key);
bool set_flag(PersistentStore& store, IntKey key);
/// Progress counters: the button at `position` (from 0) is usable when position + 1 <= reached.
constexpr bool progress_allows(int32_t reached, size_t position) {
  return static_cast<int64_t>(position) + 1 <= reached;
}
/// Purchase prices: shop item `item` (1..3) counts as bought only at its full price.
bool item_bought(const PersistentStore& store, int item);

/// Wipes the saved state: every key of the store, in the table or not. In-memory copies keep
/// their values until their components read the store again.
class ResetSavedState : public Component {
 public:
  static void describe(ClassBuilder<ResetSavedState>& c);
  /// Deletes every key of the store.
  void resetSavedState();
};

}  // namespace sg
