// An ordered list of values split from delimited text, with a case-sensitivity flag.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/sort_number.h"
#include "core/value_list_keys.h"

template <class S>
class VLValueList {
 public:
  using value_type = S;

  VLValueList() = default;
  // Every character of delimiters cuts the text. keep_empty false merges runs of delimiters
  // and drops empty values; splitting never trims.
  VLValueList(const S& text, const S& delimiters, bool case_sensitive = true,
              bool keep_empty = true)
      : case_sensitive(case_sensitive) {
    if (text.empty()) return;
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

  // The values without repeats, first spelling kept, joined with "\r".
  S unique() const {
    auto seen = view_set(values.size());
    std::vector<const S*> kept;
    for (const auto& v : values)
      if (seen.insert(v).second) kept.push_back(&v);
    return join(kept);
  }

  // The values (with their repeats) whose key is not a key of the filter; keys fold by this
  // list's flag.
  S filter_out(const VLValueList& filter) const {
    auto filter_keys = view_set(filter.values.size());
    for (const auto& v : filter.values) filter_keys.insert(v);
    std::vector<const S*> kept;
    for (const auto& v : values)
      if (!filter_keys.count(v)) kept.push_back(&v);
    return join(kept);
  }

  bool contains_duplicates() const {
    auto seen = view_set(values.size());
    for (const auto& v : values)
      if (!seen.insert(v).second) return true;
    return false;
  }

  // Bytewise or by parse_sort_number; descending reverses the order. Ties in either order.
  S sort(bool ascending, bool numeric) const {
    std::vector<const S*> order;
    order.reserve(values.size());
    if (numeric) {
      // Each value is read once, not at every comparison.
      std::vector<std::pair<long double, const S*>> keyed;
      keyed.reserve(values.size());
      for (const auto& v : values) keyed.emplace_back(parse_sort_number(v), &v);
      auto by_number = [](const auto& a, const auto& b) { return a.first < b.first; };
      if (ascending) {
        std::sort(keyed.begin(), keyed.end(), by_number);
      } else {
        std::sort(keyed.rbegin(), keyed.rend(), by_number);
      }
      for (const auto& k : keyed) order.push_back(k.second);
    } else {
      for (const auto& v : values) order.push_back(&v);
      auto by_text = [](const S* a, const S* b) { return *a < *b; };
      if (ascending) {
        std::sort(order.begin(), order.end(), by_text);
      } else {
        std::sort(order.rbegin(), order.rend(), by_text);
      }
    }
    return join(order);
  }

  // true when a's number is less than b's.
  static bool numeric_sort(S a, S b) { return parse_sort_number(a) < parse_sort_number(b); }

  static long double parse_sort_number(const S& value) { return vl_sort_number::parse(value); }

  // The distinct exact values that occur n times, in ascending bytewise order.
  VLValueList times_duplicated(int64_t n) const {
    VLValueList found;
    if (n <= 0) return found;
    std::unordered_map<std::basic_string_view<typename S::value_type>, int64_t> counts;
    counts.reserve(values.size());
    for (const auto& v : values) ++counts[v];
    for (const auto& [value, count] : counts)
      if (count == n) found.values.emplace_back(value);
    std::sort(found.values.begin(), found.values.end());
    return found;
  }

  // Removes the prefix once from the front of each value that begins with it, compared
  // without regard to ASCII case.
  void remove_prefix(const S& prefix) {
    if (prefix.empty()) return;
    vl_keys::KeyEqual<typename S::value_type> folded{false};
    for (auto& v : values) {
      if (v.size() >= prefix.size() && folded(view(v).substr(0, prefix.size()), prefix))
        v.erase(0, prefix.size());
    }
  }

  // 1-based positions (decimal text) of the values equal to text without regard to ASCII
  // case, ascending.
  VLValueList find(const S& text) const {
    VLValueList found;
    vl_keys::KeyEqual<typename S::value_type> folded{false};
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (folded(values[i], text)) {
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
  using view_type = std::basic_string_view<typename S::value_type>;
  using view_set_type = std::unordered_set<view_type, vl_keys::KeyHash<typename S::value_type>,
                                           vl_keys::KeyEqual<typename S::value_type>>;

  static view_type view(const S& s) noexcept { return view_type(s); }

  // A set of views into values, keyed the way this list compares.
  view_set_type view_set(std::size_t expected) const {
    return view_set_type(expected, vl_keys::KeyHash<typename S::value_type>{case_sensitive},
                         vl_keys::KeyEqual<typename S::value_type>{case_sensitive});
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
