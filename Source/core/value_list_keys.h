// Keys of list values: ASCII-only case folding, and a hash table of string views whose
// hashing and equality fold on the fly, so case-insensitive lookups need no folded copies.
#pragma once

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
    for (C c : s)
      h = mix(h, static_cast<std::uint64_t>(case_sensitive ? c : fold_ascii(c)));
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
// or without regard to ASCII case. The distinct keys are copied into one arena, so probing
// touches a small table and compact memory, not the scattered values themselves.
template <class C>
class KeyTable {
 public:
  using view = std::basic_string_view<C>;

  explicit KeyTable(bool case_sensitive) : case_sensitive_(case_sensitive), slots_(1024, 0) {}

  // The key's id and whether it was added now.
  std::pair<std::size_t, bool> insert(view key) { return insert(key, hash(key)); }

  std::uint64_t hash(view key) const noexcept { return hash_key(key, case_sensitive_); }
  // Asks for the key's slot to be brought into cache ahead of its insert or lookup.
  void prefetch(std::uint64_t h) const noexcept {
    __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
  }

  std::pair<std::size_t, bool> insert(view key, std::uint64_t h) {
    const std::size_t slot = find_slot(key, h);
    if (slots_[slot]) return {(slots_[slot] & 0xFFFFFFFFu) - 1, false};
    if (hashes_.size() >= 0xFFFFFFFEu) throw std::length_error("too many distinct values");
    hashes_.push_back(h);
    arena_.append(key);
    ends_.push_back(arena_.size());
    counts_.push_back(0);
    slots_[slot] = (h & 0xFFFFFFFF00000000ull) | hashes_.size();
    if (2 * hashes_.size() > slots_.size()) grow();
    return {hashes_.size() - 1, true};
  }

  bool contains(view key) const { return contains(key, hash(key)); }
  bool contains(view key, std::uint64_t h) const { return slots_[find_slot(key, h)] != 0; }

  std::size_t size() const noexcept { return hashes_.size(); }
  // The key as first inserted (valid until the next insert).
  view key(std::size_t id) const noexcept {
    const std::size_t begin = id ? ends_[id - 1] : 0;
    return view(arena_).substr(begin, ends_[id] - begin);
  }
  std::uint64_t& count(std::size_t id) noexcept { return counts_[id]; }

 private:
  // A slot holds the hash's upper half and the key id + 1; 0 is empty.
  std::size_t find_slot(view key, std::uint64_t h) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t upper = h & 0xFFFFFFFF00000000ull;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (!entry) return slot;
      if ((entry & 0xFFFFFFFF00000000ull) == upper &&
          same_key(this->key((entry & 0xFFFFFFFFu) - 1), key, case_sensitive_))
        return slot;
    }
  }

  void grow() {
    std::vector<std::uint64_t> bigger(slots_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t id = 0; id < hashes_.size(); ++id) {
      std::size_t slot = hashes_[id] & mask;
      while (bigger[slot]) slot = (slot + 1) & mask;
      bigger[slot] = (hashes_[id] & 0xFFFFFFFF00000000ull) | (id + 1);
    }
    slots_.swap(bigger);
  }

  bool case_sensitive_;
  std::vector<std::uint64_t> slots_;
  std::vector<std::uint64_t> hashes_;  // per key id
  std::basic_string<C> arena_;         // the keys one after another
  std::vector<std::size_t> ends_;      // end of each key in the arena
  std::vector<std::uint64_t> counts_;
};

// Calls visit(value, hash) for each value in order, with the table's slot of a value a few
// places ahead already requested: lookups in a large table then overlap their cache misses.
template <class C, class Values, class Visit>
void for_each_hashed(const KeyTable<C>& table, const Values& values, Visit visit) {
  constexpr std::size_t ahead = 8;
  const std::size_t n = values.size();
  std::uint64_t hashes[ahead];
  for (std::size_t i = 0; i < n && i < ahead; ++i) {
    hashes[i] = table.hash(values[i]);
    table.prefetch(hashes[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t h = hashes[i % ahead];
    if (i + ahead < n) {
      hashes[i % ahead] = table.hash(values[i + ahead]);
      table.prefetch(hashes[i % ahead]);
    }
    visit(values[i], h);
  }
}

}  // namespace vl_keys
