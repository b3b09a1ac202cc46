// Keys of list values: ASCII-only case folding and hashing/equality of string views that
// fold on the fly, so case-insensitive sets need no folded copies of the values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// FNV-1a over the code units, optionally folded.
template <class C>
struct KeyHash {
  bool case_sensitive = true;
  std::size_t operator()(std::basic_string_view<C> s) const noexcept {
    std::uint64_t h = 1469598103934665603ull;
    if (case_sensitive) {
      for (C c : s) h = (h ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    } else {
      for (C c : s) h = (h ^ static_cast<std::uint64_t>(fold_ascii(c))) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

template <class C>
struct KeyEqual {
  bool case_sensitive = true;
  bool operator()(std::basic_string_view<C> a, std::basic_string_view<C> b) const noexcept {
    if (a.size() != b.size()) return false;
    if (case_sensitive) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
  }
};

}  // namespace vl_keys
