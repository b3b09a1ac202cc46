/*
 * Converts between text, long double and integers. Parsing keeps the matched text as a literal
 * beside the value, and printing returns that literal unchanged if there is one. Otherwise the
 * value is formatted under its precision and trimmed.
 */
#include "number.h"

#include <cmath>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace vlhost::rt {
namespace {

// For "+1.50kg" the loop stops at 'k' with "+1.50" matched, giving the value 1.5 and the literal
// "1.50". Only ASCII characters are matched, so narrowing them to char loses nothing.
template <class Char>
Number parse(std::basic_string_view<Char> text) {
  std::string matched;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) matched += static_cast<char>(text[i++]);
  bool point = false;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const Char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    matched += static_cast<char>(c);
  }
  Number n;
  // A lone sign or point is no number: "-." gives 0 without a literal.
  if (!digits) return n;
  n.value = std::strtold(matched.c_str(), nullptr);
  if (matched.front() == '+') matched.erase(0, 1);
  n.literal = std::move(matched);
  return n;
}

template <class Int>
Int saturate(long double value) {
  if (std::isnan(value)) return 0;
  const long double t = std::trunc(value);
  if (t <= static_cast<long double>(std::numeric_limits<Int>::min()))
    return std::numeric_limits<Int>::min();
  // The limit may round up when converted to long double, so equality must saturate too, or the
  // cast could go out of range.
  if (t >= static_cast<long double>(std::numeric_limits<Int>::max()))
    return std::numeric_limits<Int>::max();
  return static_cast<Int>(t);
}

}  // namespace

Number number_from_text(std::u16string_view text) { return parse(text); }
Number number_from_text(std::string_view text) { return parse(text); }

Number computed(long double value) {
  Number n;
  n.value = value;
  return n;
}

std::string number_text(const Number& n) {
  if (!n.literal.empty()) return n.literal;
  if (std::isnan(n.value)) return "?";
  if (std::isinf(n.value)) return n.value < 0 ? "-?" : "?";
  int precision = n.precision < 0 ? 0 : (n.precision > kMaxPrecision ? kMaxPrecision : n.precision);
  // The largest long double has 4933 integer digits.
  std::array<char, 4933 + kMaxPrecision + 8> buffer;
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n.value,
                               std::chars_format::fixed, precision);
  std::string s(buffer.data(), r.ptr);
  // Without this test a whole number would lose its own zeros, and 100 would become 1.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // The sign is set aside so that the leading zero can be found: "-0.5" becomes "0.5", then ".5",
  // then "-.5". A small negative such as -0.001 at precision 2 is trimmed to "-0" and ends as "0".
  const bool negative = s.front() == '-';
  std::string digits = negative ? s.substr(1) : s;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  if (digits == "0") return "0";  // no "-0"
  return negative ? "-" + digits : digits;
}

int32_t as_int32(long double value) { return saturate<int32_t>(value); }
int64_t as_int64(long double value) { return saturate<int64_t>(value); }

}  // namespace vlhost::rt
