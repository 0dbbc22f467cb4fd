#include "platform/base/name.hpp"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sg {

namespace {

struct Entry {
  std::string text;
  size_t hash = 0;
  uint32_t id = 0;
};

/// An open-addressing index of the entries, read without the lock. It is only ever added to: an
/// empty slot stays empty until an entry is stored in it for good, so a reader that finds an
/// empty slot knows the text was not there when it looked.
struct Index {
  explicit Index(size_t capacity) : mask(capacity - 1), slots(new std::atomic<const Entry*>[capacity]) {
    for (size_t i = 0; i < capacity; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
  }
  const Entry* find(std::string_view text, size_t hash) const {
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry* e = slots[i].load(std::memory_order_acquire);
      if (!e) return nullptr;
      if (e->hash == hash && e->text == text) return e;
    }
  }
  void put(const Entry* e) {
    size_t i = e->hash & mask;
    while (slots[i].load(std::memory_order_relaxed)) i = (i + 1) & mask;
    slots[i].store(e, std::memory_order_release);
  }
  size_t mask;
  std::unique_ptr<std::atomic<const Entry*>[]> slots;
};

constexpr size_t kFirstCapacity = 1024;  // slots; kept at most half full

struct NameTable {
  NameTable() {
    entries.emplace_back();  // id 0: the empty text
    indexes.push_back(std::make_unique<Index>(kFirstCapacity));
    index.store(indexes.back().get(), std::memory_order_release);
  }
  std::mutex mutex;           // held by writers (and by str(): the deque's own map may move)
  std::deque<Entry> entries;  // deque: entries stay where they are as it grows
  std::atomic<const Index*> index;
  // Every index made is kept: a reader may still be probing an older one as a bigger one is published.
  std::vector<std::unique_ptr<Index>> indexes;
};

NameTable& table() {
  static NameTable t;
  return t;
}

size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

std::optional<Name> Name::known(std::string_view text) {
  if (text.empty()) return Name();
  if (const Entry* e = table().index.load(std::memory_order_acquire)->find(text, hash_of(text))) {
    Name n;
    n.id_ = e->id;
    return n;
  }
  return std::nullopt;
}

Name::Name(std::string_view text) {
  if (text.empty()) return;
  NameTable& t = table();
  const size_t hash = hash_of(text);
  if (const Entry* e = t.index.load(std::memory_order_acquire)->find(text, hash)) {
    id_ = e->id;
    return;
  }
  std::lock_guard lock(t.mutex);
  Index* index = t.indexes.back().get();
  if (const Entry* e = index->find(text, hash)) {  // interned by another thread meanwhile
    id_ = e->id;
    return;
  }
  id_ = static_cast<uint32_t>(t.entries.size());
  const Entry& added = t.entries.emplace_back(Entry{std::string(text), hash, id_});
  if ((t.entries.size() + 1) * 2 > index->mask + 1) {
    auto bigger = std::make_unique<Index>((index->mask + 1) * 2);
    for (size_t i = 1; i < t.entries.size(); ++i) bigger->put(&t.entries[i]);
    index = t.indexes.emplace_back(std::move(bigger)).get();
    t.index.store(index, std::memory_order_release);
  } else {
    index->put(&added);
  }
}

const std::string& Name::str() const {
  NameTable& t = table();
  std::lock_guard lock(t.mutex);
  return t.entries[id_].text;
}

}  // namespace sg
