// Keys of list values: ASCII-only case folding, and a hash table of string views whose
// hashing and equality fold on the fly, so case-insensitive lookups need no folded copies.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vl_keys {

// Only A-Z change (the classic locale's mapping); every other code unit, including each
// byte of a multi-byte UTF-8 character, stays as it is.
template <class C>
constexpr C fold_ascii(C c) noexcept {
  return (c >= C('A') && c <= C('Z')) ? C(c + ('a' - 'A')) : c;
}

template <class S>
void fold_in_place(S& s) noexcept {
  for (auto& c : s) c = fold_ascii(c);
}

// Eight bytes folded at once: 0x20 added to each byte in 'A'..'Z'.
inline std::uint64_t fold_ascii_word(std::uint64_t x) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t low7 = x & (0x7F * ones);
  const std::uint64_t at_least_a = low7 + (0x80 - 'A') * ones;
  const std::uint64_t above_z = low7 + (0x7F - 'Z') * ones;
  const std::uint64_t upper = ~x & (at_least_a ^ above_z) & (0x80 * ones);
  return x | (upper >> 2);
}

inline std::uint64_t mix(std::uint64_t h, std::uint64_t word) noexcept {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

template <class C>
std::uint64_t hash_key(std::basic_string_view<C> s, bool case_sensitive) noexcept {
  std::uint64_t h = 0xCBF29CE484222325ull ^ s.size();
  if constexpr (sizeof(C) == 1) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      h = mix(h, case_sensitive ? word : fold_ascii_word(word));
    }
    if (i < s.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, s.data() + i, s.size() - i);
      h = mix(h, case_sensitive ? word : fold_ascii_word(word));
    }
  } else {
    for (C c : s) h = mix(h, static_cast<std::uint64_t>(case_sensitive ? c : fold_ascii(c)));
  }
  return h;
}

template <class C>
bool same_key(std::basic_string_view<C> a, std::basic_string_view<C> b,
              bool case_sensitive) noexcept {
  if (a.size() != b.size()) return false;
  if (case_sensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

// An insert-only open-addressing set of keys with a counter per key. Keys compare exactly
// or without regard to ASCII case. Each distinct key is copied once into an arena next to
// its hash, length and counter, and a slot holds the key's arena place: a lookup touches
// one slot and one compact record, not the scattered values themselves.
template <class C>
class KeyTable {
 public:
  using view = std::basic_string_view<C>;
  using key_ref = std::size_t;  // a key's place in the arena

  explicit KeyTable(bool case_sensitive) : case_sensitive_(case_sensitive), slots_(1024, 0) {}
  // Sized for up to expected_keys keys without growing, for callers that know the count.
  KeyTable(bool case_sensitive, std::size_t expected_keys)
      : case_sensitive_(case_sensitive),
        slots_(std::max<std::size_t>(1024, std::bit_ceil(2 * expected_keys)), 0) {
    arena_.reserve(expected_keys * (kHeaderWords + 2));  // keys of up to 16 bytes
  }

  std::uint64_t hash(view key) const noexcept { return hash_key(key, case_sensitive_); }

  // The key's place and whether it was added now.
  std::pair<key_ref, bool> insert(view key) { return insert(key, hash(key)); }
  std::pair<key_ref, bool> insert(view key, std::uint64_t h) {
    const std::size_t slot = find_slot(key, h);
    if (slots_[slot]) return {place(slots_[slot]), false};
    const key_ref at = append(key, h);
    slots_[slot] = slot_entry(h, at);
    if (2 * ++size_ > slots_.size()) grow();
    return {at, true};
  }

  bool contains(view key) const { return contains(key, hash(key)); }
  bool contains(view key, std::uint64_t h) const { return slots_[find_slot(key, h)] != 0; }

  std::size_t size() const noexcept { return size_; }
  std::uint64_t& count(key_ref at) noexcept { return arena_[at + 1]; }

  // visit(key as first inserted, its count) for every key in insertion order.
  template <class Visit>
  void for_each_key(Visit visit) const {
    for (key_ref at = 0; at < arena_.size(); at += record_words(arena_[at + 2]))
      visit(key_at(at), arena_[at + 1]);
  }

  // Brings the key's slot into cache ahead of its lookup.
  void prefetch_slot(std::uint64_t h) const noexcept {
    __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
  }
  // Brings the record its slot names into cache (the slot having been fetched before).
  void prefetch_record(std::uint64_t h) const noexcept {
    const std::uint64_t entry = slots_[h & (slots_.size() - 1)];
    if (entry) __builtin_prefetch(&arena_[place(entry)]);
  }

 private:
  // A record: hash, count, length in code units, then the key padded to whole words.
  static constexpr std::size_t kHeaderWords = 3;
  static std::size_t record_words(std::uint64_t length) noexcept {
    return kHeaderWords + (length * sizeof(C) + 7) / 8;
  }
  // A slot: the hash's top 24 bits over the record's word place + 1; 0 is empty.
  static std::uint64_t slot_entry(std::uint64_t h, key_ref at) noexcept {
    return (h & kTagMask) | (at + 1);
  }
  static key_ref place(std::uint64_t entry) noexcept { return (entry & ~kTagMask) - 1; }
  static constexpr std::uint64_t kTagMask = 0xFFFFFF0000000000ull;

  view key_at(key_ref at) const noexcept {
    return view(reinterpret_cast<const C*>(&arena_[at + kHeaderWords]), arena_[at + 2]);
  }

  key_ref append(view key, std::uint64_t h) {
    const key_ref at = arena_.size();
    if (at + record_words(key.size()) >= (std::uint64_t(1) << 40))
      throw std::length_error("too many distinct values");
    arena_.resize(at + record_words(key.size()), 0);
    arena_[at] = h;
    arena_[at + 2] = key.size();
    if (!key.empty()) std::memcpy(&arena_[at + kHeaderWords], key.data(), key.size() * sizeof(C));
    return at;
  }

  std::size_t find_slot(view key, std::uint64_t h) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = h & kTagMask;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (!entry) return slot;
      if ((entry & kTagMask) == tag && same_key(key_at(place(entry)), key, case_sensitive_))
        return slot;
    }
  }

  void grow() {
    std::vector<std::uint64_t> bigger(slots_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (key_ref at = 0; at < arena_.size(); at += record_words(arena_[at + 2])) {
      std::size_t slot = arena_[at] & mask;
      while (bigger[slot]) slot = (slot + 1) & mask;
      bigger[slot] = slot_entry(arena_[at], at);
    }
    slots_.swap(bigger);
  }

  bool case_sensitive_;
  std::vector<std::uint64_t> slots_;
  std::vector<std::uint64_t> arena_;  // records one after another, word-aligned
  std::size_t size_ = 0;
};

// Calls visit(value, hash) for each value in order (until a visitor answering bool answers
// false) while the table's slots of values a
// few places ahead, and then the records those slots name, are already being fetched:
// lookups in a large table overlap their cache misses instead of waiting for each.
template <class C, class Values, class Visit>
void for_each_hashed(const KeyTable<C>& table, const Values& values, Visit visit) {
  constexpr std::size_t kSlotAhead = 16, kRecordAhead = 8;
  const std::size_t n = values.size();
  std::vector<std::uint64_t> hashes(n < kSlotAhead ? n : kSlotAhead);
  auto ring = [&](std::size_t i) -> std::uint64_t& { return hashes[i % kSlotAhead]; };
  for (std::size_t i = 0; i < n && i < kSlotAhead; ++i) {
    ring(i) = table.hash(values[i]);
    table.prefetch_slot(ring(i));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t h = ring(i);
    if (i + kRecordAhead < n) table.prefetch_record(ring(i + kRecordAhead));
    if constexpr (std::is_same_v<decltype(visit(values[i], h)), bool>) {
      if (!visit(values[i], h)) return;  // the visitor has its answer
    } else {
      visit(values[i], h);
    }
    if (i + kSlotAhead < n) {
      ring(i) = table.hash(values[i + kSlotAhead]);
      table.prefetch_slot(ring(i));
    }
  }
}

}  // namespace vl_keys
