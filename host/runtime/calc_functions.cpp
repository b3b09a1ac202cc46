/*
 * Implements the host's own text functions and the table that names them. A name is looked up with
 * find_host_function, whose entry gives the id and argument bounds, and call_host_function then
 * runs the id on evaluated arguments. The text functions count in characters and turn counts into
 * UTF-16 offsets through advance, so no cut falls inside a surrogate pair. Code and Char share one
 * format of five-digit groups and must change together.
 */
#include "calc_functions.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "data.h"
#include "text_encoding.h"

namespace vlhost::rt {
namespace {

// The names must stay in lower case, as the lookup compares them exactly. A maximum of -1 sets no
// upper bound.
constexpr std::array<HostFunctionInfo, 11> kHostFunctions = {{
    {u"if", HostFunction::kIf, 2, 3},
    {u"case", HostFunction::kCase, 2, -1},
    {u"let", HostFunction::kLet, 2, 2},
    {u"length", HostFunction::kLength, 1, 1},
    {u"left", HostFunction::kLeft, 2, 2},
    {u"right", HostFunction::kRight, 2, 2},
    {u"middle", HostFunction::kMiddle, 3, 3},
    {u"substitute", HostFunction::kSubstitute, 3, -1},
    {u"char", HostFunction::kChar, 1, 1},
    {u"code", HostFunction::kCode, 1, 1},
    {u"list", HostFunction::kList, 1, -1},
}};

// Code and Char write one character per group of five decimal digits.
constexpr int kCodeDigits = 5;
constexpr uint32_t kCodeGroupLimit = 100000;

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Positions count characters: a surrogate pair is one. The unit offset `count` characters
// after `from`, clipped to the end.
std::size_t advance(std::u16string_view s, std::size_t from, int64_t count) {
  // A count of 0 or less answers `from`; a surrogate without its partner counts as one character.
  std::size_t i = from;
  for (; count > 0 && i < s.size(); --count)
    i += (is_high_surrogate(s[i]) && i + 1 < s.size() && is_low_surrogate(s[i + 1])) ? 2 : 1;
  return i;
}

int64_t length(std::u16string_view s) {
  int64_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = advance(s, i, 1)) ++n;
  return n;
}

int64_t whole(const DataObj& d) { return as_int64(number_of(d).value); }

std::u16string left(const std::u16string& s, int64_t n) {
  return n <= 0 ? std::u16string() : s.substr(0, advance(s, 0, n));
}

std::u16string right(const std::u16string& s, int64_t n) {
  if (n <= 0) return {};
  const int64_t total = length(s);
  // Turns the count from the end into one from the start: for "abcde" and 2, three characters are
  // skipped and "de" is left.
  return n >= total ? s : s.substr(advance(s, 0, total - n));
}

// Characters start .. start + n - 1 (1-based) that exist.
std::u16string middle(const std::u16string& s, int64_t start, int64_t n) {
  if (n <= 0) return {};
  const int64_t first = std::max<int64_t>(start, 1);
  // The sum is capped because a huge start plus n would overflow. The end comes from the unclipped
  // start, so positions before the text use up part of n: start -1 with n 4 gives end 3, hence
  // characters 1 and 2.
  const int64_t end = start > INT64_MAX - n ? INT64_MAX : start + n;  // one past the last
  if (end <= first) return {};
  const std::size_t from = advance(s, 0, first - 1);
  return s.substr(from, advance(s, from, end - first) - from);
}

std::u16string substitute(std::u16string text, const std::vector<DataObj>& args) {
  // Each pair works on the result of the one before: "ab" with a to b, then b to c, becomes "bb"
  // and then "cc". Within one pair the inserted text is not searched again.
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    const std::u16string& search = text_of(args[i]);
    const std::u16string& replacement = text_of(args[i + 1]);
    // An empty search would match at the same offset forever.
    if (search.empty()) continue;
    std::u16string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(search, at)) != std::u16string::npos;
         at = hit + search.size()) {
      out.append(text, at, hit - at);
      out += replacement;
    }
    out.append(text, at);
    text = std::move(out);
  }
  return text;
}

// The first character is the lowest group, so Char ( Code ( t ) ) gives t back. A character
// whose code point needs more than five digits is written as its two UTF-16 units.
DataObj code(const std::u16string& s) {
  std::vector<uint32_t> groups;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t next = advance(s, i, 1);
    const uint32_t point = next - i == 2 ? 0x10000 + ((s[i] - 0xD800u) << 10) + (s[i + 1] - 0xDC00u)
                                         : s[i];
    if (point < kCodeGroupLimit) {
      groups.push_back(point);
    } else {
      // Only a surrogate pair gets here, as a single unit is at most 65535, so s[i + 1] exists.
      // Code point 128512 is written as the groups 55357 and 56832.
      groups.push_back(s[i]);
      groups.push_back(s[i + 1]);
    }
    i = next;
  }
  if (groups.empty()) return text_value({});
  // The last character leads without padding and the others are filled to five digits: "ab" gives
  // 98, then 00097, so 9800097.
  std::string digits = std::to_string(groups.back());
  for (auto g = groups.rbegin() + 1; g != groups.rend(); ++g) {
    const std::string group = std::to_string(*g);
    digits += std::string(kCodeDigits - group.size(), '0') + group;
  }
  return number_value(number_from_text(digits));
}

DataObj character(const DataObj& d) {
  const Number& n = number_of(d);
  if (n.value < 0) return text_value({});
  std::string digits = number_text(n);
  digits = digits.substr(0, digits.find('.'));
  digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }),
               digits.end());
  std::u16string out;
  for (std::size_t end = digits.size(); end > 0;) {
    // Groups are cut from the right, so only the leading one can be shorter: 9800097 is read as
    // 00097 and then 98, "ab" again.
    const std::size_t begin = end > kCodeDigits ? end - kCodeDigits : 0;
    const auto point = static_cast<uint32_t>(std::stoul(digits.substr(begin, end - begin)));
    end = begin;
    if (point == 0) continue;
    if (point < 0x10000) {
      // Surrogate values are written as they are, which lets the two groups of a large character
      // form their pair again.
      out += static_cast<char16_t>(point);
    } else {
      out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return text_value(std::move(out));
}

DataObj list(const std::vector<DataObj>& args) {
  std::u16string out;
  for (const auto& a : args) {
    const std::u16string& t = text_of(a);
    if (t.empty()) continue;
    // Empty arguments were skipped above, so "a", "" and "b" give two lines with no blank one
    // between.
    if (!out.empty()) out += u'\r';
    out += t;
  }
  return text_value(std::move(out));
}

}  // namespace

const HostFunctionInfo* find_host_function(std::u16string_view lower_name) {
  for (const auto& f : kHostFunctions)
    if (f.name == lower_name) return &f;
  return nullptr;
}

// Arguments are indexed unchecked; the caller must already have held their number to the table's
// bounds.
DataObj call_host_function(HostFunction function, const std::vector<DataObj>& args) {
  switch (function) {
    case HostFunction::kLength: return number_value(computed(static_cast<long double>(length(text_of(args[0])))));
    case HostFunction::kLeft: return text_value(left(text_of(args[0]), whole(args[1])));
    case HostFunction::kRight: return text_value(right(text_of(args[0]), whole(args[1])));
    case HostFunction::kMiddle:
      return text_value(middle(text_of(args[0]), whole(args[1]), whole(args[2])));
    case HostFunction::kSubstitute: return text_value(substitute(text_of(args[0]), args));
    case HostFunction::kChar: return character(args[0]);
    case HostFunction::kCode: return code(text_of(args[0]));
    case HostFunction::kList: return list(args);
    default: return {};  // If, Case and Let are the evaluator's
  }
}

}  // namespace vlhost::rt
