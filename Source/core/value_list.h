// An ordered list of values split from delimited text, with a case-sensitivity flag.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/sort_number.h"
#include "core/value_list_keys.h"

template <class S>
class VLValueList {
 public:
  using value_type = S;
  using view_type = std::basic_string_view<typename S::value_type>;

  VLValueList() = default;
  // Every character of delimiters cuts the text. keep_empty false merges runs of delimiters
  // and drops empty values; splitting never trims.
  VLValueList(const S& text, const S& delimiters, bool case_sensitive = true,
              bool keep_empty = true)
      : case_sensitive(case_sensitive) {
    if (text.empty()) return;
    // One delimiter (the usual "\r"): counting first spares the vector its regrowths.
    if (delimiters.size() == 1)
      values.reserve(std::count(text.begin(), text.end(), delimiters[0]) + 1);
    typename S::size_type start = 0;
    for (;;) {
      auto cut = text.find_first_of(delimiters, start);
      auto piece_end = cut == S::npos ? text.size() : cut;
      if (keep_empty || piece_end > start) values.emplace_back(text, start, piece_end - start);
      if (cut == S::npos) break;
      start = cut + 1;
    }
  }

  void append(const VLValueList& other) {
    if (&other == this) {
      auto n = values.size();
      values.reserve(2 * n);
      for (decltype(n) i = 0; i < n; ++i) values.push_back(values[i]);
    } else {
      values.insert(values.end(), other.values.begin(), other.values.end());
    }
  }

  // Removes white space (blank, tab, LF, VT, FF, CR) from both ends of every value.
  void trim_values() {
    for (auto& v : values) {
      auto is_space = [](auto c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
      };
      typename S::size_type b = 0, e = v.size();
      while (b < e && is_space(v[b])) ++b;
      while (e > b && is_space(v[e - 1])) --e;
      v = v.substr(b, e - b);
    }
  }

  // Keys seen so far by insert_unique; any set of S with insert() returning a pair works.
  using key_set = std::unordered_set<S>;

  // Puts the value's key (the value, folded when the list is not case-sensitive) into keys;
  // true when it was not there yet.
  template <class Set>
  bool insert_unique(S value, Set& keys) const {
    if (!case_sensitive) vl_keys::fold_in_place(value);
    return keys.insert(std::move(value)).second;
  }

  // The values without repeats, first spelling kept, joined with "\r". A caller that
  // expects few repeats gives the count of distinct values it expects, so that the key
  // table is sized once.
  S unique(std::size_t expected_keys = 0) const {
    key_table seen(case_sensitive, expected_keys);
    std::vector<const S*> kept;
    vl_keys::for_each_hashed(seen, values, [&](const S& v, std::uint64_t h) {
      if (seen.insert(v, h).second) kept.push_back(&v);
    });
    return join(kept);
  }

  // The values (with their repeats) whose key is not a key of the filter; keys fold by this
  // list's flag.
  S filter_out(const VLValueList& filter) const {
    key_table filter_keys(case_sensitive);
    vl_keys::for_each_hashed(filter_keys, filter.values,
                             [&](const S& v, std::uint64_t h) { filter_keys.insert(v, h); });
    std::vector<const S*> kept;
    vl_keys::for_each_hashed(filter_keys, values, [&](const S& v, std::uint64_t h) {
      if (!filter_keys.contains(v, h)) kept.push_back(&v);
    });
    return join(kept);
  }

  bool contains_duplicates() const {
    key_table seen(case_sensitive);
    bool repeated = false;
    vl_keys::for_each_hashed(seen, values, [&](const S& v, std::uint64_t h) {
      repeated = !seen.insert(v, h).second;
      return !repeated;  // the first repeat answers
    });
    return repeated;
  }

  // Bytewise or by parse_sort_number; descending reverses the order. Ties in either order.
  S sort(bool ascending, bool numeric) const {
    // Equal values cannot be told apart in the result, so each distinct value is sorted
    // once and written as often as it occurs: lists with many repeats sort far fewer items.
    key_table distinct(true);
    vl_keys::for_each_hashed(distinct, values, [&](const S& v, std::uint64_t h) {
      ++distinct.count(distinct.insert(v, h).first);
    });
    if (numeric) {
      // Each value is read once, not at every comparison.
      auto groups =
          grouped<long double>(distinct, [](view_type v) { return parse_sort_number(v); });
      sort_by(groups, ascending, [](const auto& a, const auto& b) { return a.key < b.key; });
      return join_groups(groups);
    }
    // The first bytes, big-endian in a word, decide most comparisons without touching the
    // strings themselves.
    auto groups = grouped<std::uint64_t>(distinct, leading_units);
    sort_by_leading_units(groups);
    if (!ascending) std::reverse(groups.begin(), groups.end());
    return join_groups(groups);
  }

  // true when a's number is less than b's.
  static bool numeric_sort(S a, S b) { return parse_sort_number(a) < parse_sort_number(b); }

  static long double parse_sort_number(view_type value) { return vl_sort_number::parse(value); }

  // The distinct exact values that occur n times, in ascending bytewise order.
  VLValueList times_duplicated(int64_t n) const {
    VLValueList found;
    if (n <= 0) return found;
    key_table counts(true);
    vl_keys::for_each_hashed(counts, values, [&](const S& v, std::uint64_t h) {
      ++counts.count(counts.insert(v, h).first);
    });
    counts.for_each_key([&](view_type key, std::uint64_t count) {
      if (count == static_cast<uint64_t>(n)) found.values.emplace_back(key);
    });
    std::sort(found.values.begin(), found.values.end());
    return found;
  }

  // Removes the prefix once from the front of each value that begins with it, compared
  // without regard to ASCII case.
  void remove_prefix(const S& prefix) {
    if (prefix.empty()) return;
    for (auto& v : values) {
      if (v.size() >= prefix.size() &&
          vl_keys::same_key(view(v).substr(0, prefix.size()), view(prefix), false))
        v.erase(0, prefix.size());
    }
  }

  // 1-based positions (decimal text) of the values equal to text without regard to ASCII
  // case, ascending.
  VLValueList find(const S& text) const {
    VLValueList found;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (vl_keys::same_key(view(values[i]), view(text), false)) {
        auto digits = std::to_string(i + 1);
        found.values.emplace_back(digits.begin(), digits.end());
      }
    }
    return found;
  }

  std::size_t size() const noexcept { return values.size(); }
  bool empty() const noexcept { return values.empty(); }

  std::vector<S> values;
  bool case_sensitive = true;

 private:
  using key_table = vl_keys::KeyTable<typename S::value_type>;

  static view_type view(const S& s) noexcept { return view_type(s); }

  // Ascending sorts by less; descending sorts so that the sequence read backwards is
  // ascending.
  template <class Keyed, class Less>
  static void sort_by(Keyed& keyed, bool ascending, Less less) {
    if (ascending) {
      std::sort(keyed.begin(), keyed.end(), less);
    } else {
      std::sort(keyed.rbegin(), keyed.rend(), less);
    }
  }

  // Groups in ascending order of (key, text): a radix sort of the keys, eleven bits a pass
  // (passes where every key has the same digit skipped), then the few runs of equal keys
  // sorted by their text. Distinct values never tie, so the order is the one a comparison
  // sort gives.
  template <class Group>
  static void sort_by_leading_units(std::vector<Group>& groups) {
    constexpr int kBits = 11, kPasses = (64 + kBits - 1) / kBits;
    constexpr std::size_t kDigits = std::size_t(1) << kBits;
    const std::size_t n = groups.size();
    if (n < 2) return;
    std::vector<std::size_t> counts(kPasses * kDigits, 0);
    for (const auto& g : groups)
      for (int pass = 0; pass < kPasses; ++pass)
        ++counts[pass * kDigits + ((g.key >> (pass * kBits)) & (kDigits - 1))];
    std::vector<Group> other(n);
    for (int pass = 0; pass < kPasses; ++pass) {
      std::size_t* count = &counts[pass * kDigits];
      if (count[(groups[0].key >> (pass * kBits)) & (kDigits - 1)] == n) continue;
      std::size_t at = 0;
      for (std::size_t d = 0; d < kDigits; ++d) at += std::exchange(count[d], at);
      for (const auto& g : groups) other[count[(g.key >> (pass * kBits)) & (kDigits - 1)]++] = g;
      groups.swap(other);
    }
    for (std::size_t start = 0; start < n;) {
      std::size_t end = start + 1;
      while (end < n && groups[end].key == groups[start].key) ++end;
      if (end - start > 1)
        std::sort(groups.begin() + static_cast<std::ptrdiff_t>(start),
                  groups.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const auto& a, const auto& b) { return a.text < b.text; });
      start = end;
    }
  }

  // The first code units as one unsigned number that orders like the units themselves
  // (shorter values padded with zero units; equal numbers fall back to the strings).
  static std::uint64_t leading_units(view_type s) noexcept {
    using unit = std::make_unsigned_t<typename S::value_type>;
    constexpr std::size_t bits = 8 * sizeof(unit);
    constexpr std::size_t count = bits >= 64 ? 1 : 64 / bits;
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
      word <<= bits % 64;
      if (i < s.size()) word |= static_cast<unit>(s[i]);
    }
    return word;
  }

  // A distinct value with its sort key and its number of occurrences.
  template <class Key>
  struct Group {
    Key key;
    view_type text;
    std::uint64_t count;
  };

  template <class Key, class KeyOf>
  static std::vector<Group<Key>> grouped(const key_table& distinct, KeyOf key_of) {
    std::vector<Group<Key>> groups;
    groups.reserve(distinct.size());
    distinct.for_each_key([&](view_type text, std::uint64_t count) {
      groups.push_back({key_of(text), text, count});
    });
    return groups;
  }

  template <class Groups>
  static S join_groups(const Groups& groups) {
    std::size_t length = 0, total = 0;
    for (const auto& g : groups) {
      length += g.count * g.text.size();
      total += g.count;
    }
    S joined;
    joined.reserve(length + (total ? total - 1 : 0));
    bool first = true;
    for (const auto& g : groups) {
      for (std::uint64_t i = 0; i < g.count; ++i) {
        if (!first) joined.push_back(typename S::value_type('\r'));
        first = false;
        joined += g.text;
      }
    }
    return joined;
  }

  static S join(const std::vector<const S*>& parts) {
    std::size_t length = parts.empty() ? 0 : parts.size() - 1;
    for (const S* p : parts) length += p->size();
    S joined;
    joined.reserve(length);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) joined.push_back(typename S::value_type('\r'));
      joined += *parts[i];
    }
    return joined;
  }
};

using VLStringList = VLValueList<std::string>;
using VLWideList = VLValueList<std::wstring>;
