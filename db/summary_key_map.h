#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt {

// Values by byte-string key for the summaries added up in memory. The keys' bytes live in large
// blocks that never move, the entries in one vector in the order their keys came, and an
// open-addressed index holds a tag of each key's hash beside its entry's position. A look-up
// touches one index slot and, when the tag matches, one entry; iterating reads the entries in a
// row. A std::unordered_map of std::string costs two allocations per key and a pointer chase
// per look-up, which was most of what adding up an import's rows cost.
template <class TValue>
class TSummaryKeyMap {
 public:
  using value_type = std::pair<std::string_view, TValue>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  TSummaryKeyMap() = default;
  TSummaryKeyMap(TSummaryKeyMap&&) noexcept = default;
  TSummaryKeyMap& operator=(TSummaryKeyMap&&) noexcept = default;
  // Copies would point into the other map's blocks.
  TSummaryKeyMap(const TSummaryKeyMap&) = delete;
  TSummaryKeyMap& operator=(const TSummaryKeyMap&) = delete;

  // The value of key, value-initialized when the key is new.
  TValue& operator[](std::string_view key) { return entries_[Emplace(key).first].second; }

  // The position of key among the entries (they keep their order), and whether it is new.
  std::pair<std::size_t, bool> Emplace(std::string_view key) { return Emplace(key, HashOf(key)); }
  // The same with the key's HashOf, computed before.
  std::pair<std::size_t, bool> Emplace(std::string_view key, std::uint64_t hash) {
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, kMinSlots));
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      TSlot& slot = slots_[at];
      if (slot.entry == 0) {
        entries_.emplace_back(store(key), TValue{});
        slot = {tag, std::uint32_t(entries_.size())};
        return {entries_.size() - 1, true};
      }
      if (slot.tag == tag && entries_[slot.entry - 1].first == key) return {slot.entry - 1, false};
    }
  }
  TValue& At(std::size_t position) { return entries_[position].second; }
  const value_type& Entry(std::size_t position) const { return entries_[position]; }

  // Room for this many keys without growing the index.
  void reserve(std::size_t keys) {
    entries_.reserve(keys);
    std::size_t slotCount = kMinSlots;
    while (slotCount < keys * 2) slotCount *= 2;
    if (slotCount > slots_.size()) rehash(slotCount);
  }

  // Eight bytes at a time, each word multiplied in and folded, then the bits mixed: keys are a
  // few dozen bytes and differ anywhere, and this takes a third of a byte-wise hash's time.
  static std::uint64_t HashOf(std::string_view key) {
    constexpr std::uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = key.size() * kFactor;
    const char* bytes = key.data();
    std::size_t left = key.size();
    for (; left >= 8; bytes += 8, left -= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      hash = (hash ^ word) * kFactor;
      hash ^= hash >> 29;
    }
    if (left > 0) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes, left);
      hash = (hash ^ word) * kFactor;
    }
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    hash ^= hash >> 32;
    return hash;
  }

  std::size_t size() const { return entries_.size(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  struct TSlot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;  // position + 1; 0: free
  };
  static constexpr std::size_t kMinSlots = 16;
  static constexpr std::size_t kBlockSize = 64 * 1024;

  static std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash >> 32); }

  void rehash(std::size_t slotCount) {
    std::vector<TSlot> index(slotCount);
    const std::size_t mask = slotCount - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      const std::uint64_t hash = HashOf(entries_[e].first);
      std::size_t at = hash & mask;
      while (index[at].entry != 0) at = (at + 1) & mask;
      index[at] = {tagOf(hash), std::uint32_t(e + 1)};
    }
    slots_ = std::move(index);
  }

  // A copy of the key's bytes that stays where it is for the map's life.
  std::string_view store(std::string_view key) {
    if (key.size() > blockLeft_) {
      const std::size_t size = std::max(kBlockSize, key.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      blockEnd_ = blocks_.back().get();
      blockLeft_ = size;
    }
    char* bytes = blockEnd_;
    if (!key.empty()) std::memcpy(bytes, key.data(), key.size());
    blockEnd_ += key.size();
    blockLeft_ -= key.size();
    return {bytes, key.size()};
  }

  std::vector<value_type> entries_;
  std::vector<TSlot> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* blockEnd_ = nullptr;
  std::size_t blockLeft_ = 0;
};

// Values by a 64-bit key made of small numbers, each kept beside its key in one open-addressed
// table: a look-up reads a single slot, where a key of bytes needs its slot, its entry and its
// bytes. Positions are not stable: the table moves its slots when it grows. kNoKey is never a key.
template <class TValue>
class TSummaryIdMap {
 public:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t(0);
  struct TSlot {
    std::uint64_t key = kNoKey;
    TValue value{};
  };

  // The value of key, value-initialized when the key is new, and whether it is.
  std::pair<TValue*, bool> Emplace(std::uint64_t key) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, kMinSlots));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = indexOf(key);; at = (at + 1) & mask) {
      TSlot& slot = slots_[at];
      if (slot.key == key) return {&slot.value, false};
      if (slot.key == kNoKey) {
        slot.key = key;
        ++size_;
        return {&slot.value, true};
      }
    }
  }
  TValue& operator[](std::uint64_t key) { return *Emplace(key).first; }

  // Room for this many keys without growing.
  void reserve(std::size_t keys) {
    std::size_t slotCount = kMinSlots;
    while (slotCount < keys * 2) slotCount *= 2;
    if (slotCount > slots_.size()) rehash(slotCount);
  }

  std::size_t size() const { return size_; }
  // Each key with its value, in no particular order.
  template <class TVisit>
  void ForEach(TVisit&& visit) const {
    for (const TSlot& slot : slots_)
      if (slot.key != kNoKey) visit(slot.key, slot.value);
  }

 private:
  static constexpr std::size_t kMinSlots = 16;

  // The high bits of the key times an odd constant: every bit of the key moves them.
  std::size_t indexOf(std::uint64_t key) const { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }

  void rehash(std::size_t slotCount) {
    std::vector<TSlot> old = std::exchange(slots_, std::vector<TSlot>(slotCount));
    shift_ = 64;
    for (std::size_t count = slotCount; count > 1; count >>= 1) --shift_;
    const std::size_t mask = slotCount - 1;
    for (const TSlot& slot : old) {
      if (slot.key == kNoKey) continue;
      std::size_t at = indexOf(slot.key);
      while (slots_[at].key != kNoKey) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<TSlot> slots_;
  std::size_t size_ = 0;
  int shift_ = 64;
};

}  // namespace kvt
