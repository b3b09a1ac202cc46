// An ordered list of values split from delimited text, with a case-sensitivity flag.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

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

  std::size_t size() const noexcept { return values.size(); }
  bool empty() const noexcept { return values.empty(); }

  std::vector<S> values;
  bool case_sensitive = true;
};

using VLStringList = VLValueList<std::string>;
using VLWideList = VLValueList<std::wstring>;
