/*
 * Passes typed keys to the persistent store, handing it the key's table default on each read, and
 * builds the cash, record and purchase rules on top. Cash has a working total shared through the
 * game: a change loads it if needed, adjusts it in memory, then stores the result. Records are
 * read and compared first, so a candidate that does not win writes nothing.
 */
#include "core/saved_state.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

int32_t read_key(const PersistentStore& store, IntKey key) {
  assert(key.row.readable && "this key is written for outside readers only; keep the value in memory");
  return store.get_int(key.name(), key.def());
}
float read_key(const PersistentStore& store, FloatKey key) { return store.get_float(key.name(), key.def()); }
std::string read_key(const PersistentStore& store, StringKey key) {
  return store.get_string(key.name(), key.def());
}
bool write_key(PersistentStore& store, IntKey key, int32_t value) { return store.set_int(key.name(), value); }
bool write_key(PersistentStore& store, FloatKey key, float value) {
  return store.set_float(key.name(), value);
}
bool write_key(PersistentStore& store, StringKey key, std::string_view value) {
  return store.set_string(key.name(), value);
}

// Rereads the store even when a total is already loaded, replacing the one in memory.
int32_t load_cash(Game& game) {
  auto& cash = game.shared<GlobalCashShared>();
  cash.TotalCash = read_key(game.store(), keys::SavedCash);
  cash.loaded = true;
  return cash.TotalCash;
}

namespace {
/// Adds `amount` to the shared total (loaded first when nothing has), held within the int range.
int32_t add_to_total(Game& game, int64_t amount) {
  auto& cash = game.shared<GlobalCashShared>();
  // Without this load, a first change of 50 would start from the unloaded total and overwrite the
  // saved cash.
  if (!cash.loaded) load_cash(game);
  // The int64_t amount widens the addition, so the sum cannot wrap before the clamp.
  int64_t sum = cash.TotalCash + amount;
  sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  cash.TotalCash = static_cast<int32_t>(sum);
  return cash.TotalCash;
}
}  // namespace

int32_t change_cash(Game& game, int32_t amount) {
  int32_t total = add_to_total(game, amount);
  write_key(game.store(), keys::SavedCash, total);
  return total;
}

int32_t pay_cash(Game& game, int32_t price, std::span<const KeyWrite> with) {
  // Widened before negating, since the lowest int32_t has no positive counterpart. The balance is
  // not checked: 300 less a price of 500 gives -200.
  int32_t total = add_to_total(game, -static_cast<int64_t>(price));
  std::vector<PersistentStore::Write> writes;
  writes.reserve(with.size() + 1);
  // The new total goes in the same batch as the caller's keys, through one set_all call.
  writes.push_back({keys::SavedCash.name(), total});
  for (const KeyWrite& w : with) writes.push_back({w.key.name(), w.value});
  game.store().set_all(writes);
  return total;
}

int32_t truncate_to_int(float value) {
  // NaN fails both limit comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable; anything at or beyond it holds at the limit.
  constexpr float kLimit = 2147483648.0f;
  if (value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);  // the conversion truncates toward zero
}

bool write_record(PersistentStore& store, IntKey key, int32_t candidate) {
  // A tie is not a record and returns false.
  if (candidate <= read_key(store, key)) return false;
  return write_key(store, key, candidate);
}

bool write_record(PersistentStore& store, IntKey key, float candidate) {
  // Compares before truncating: against a stored 41, a candidate of 41.7 competes as 41.7, though
  // only 41 would be stored.
  if (!beats_record(candidate, static_cast<float>(read_key(store, key)))) return false;
  return write_key(store, key, truncate_to_int(candidate));
}

bool write_record(PersistentStore& store, FloatKey key, float candidate) {
  if (!beats_record(candidate, read_key(store, key))) return false;
  return write_key(store, key, candidate);
}

bool flag_set(const PersistentStore& store, IntKey key) { return read_key(store, key) != 0; }
bool set_flag(PersistentStore& store, IntKey key) { return write_key(store, key, 1); }

// An item counts as bought only when its key holds exactly its price; a plain flag value of 1 does
// not count.
bool item_bought(const PersistentStore& store, int item) {
  switch (item) {
    case 1:
      return read_key(store, keys::Bought1) == 1000;
    case 2:
      return read_key(store, keys::Bought2) == 2000;
    case 3:
      return read_key(store, keys::Bought3) == 5000;
    default:
      return false;
  }
}

void ResetSavedState::describe(ClassBuilder<ResetSavedState>& c) {
  c.action("resetSavedState", &ResetSavedState::resetSavedState);
}

// Later reads fall back to the table defaults, which are not all zero: volume reads 50 and
// levelReached 1.
void ResetSavedState::resetSavedState() { game().store().delete_all(); }

SG_COMPONENT(ResetSavedState);

}  // namespace sg
