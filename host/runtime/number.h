// The host's numbers: a value with a precision (decimals shown) and, for a number that came
// from text, that text itself, which it prints as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlhost::rt {

struct Number {
  long double value = 0;
  int32_t precision = 16;
  std::string literal;  // empty for a computed number
};

constexpr int32_t kMaxPrecision = 400;

// A number from text: optional sign, digits with at most one point; the rest is ignored
// ("12abc" is 12, "abc" is 0). The matched part becomes the literal text.
Number number_from_text(std::u16string_view text);
Number number_from_text(std::string_view text);
// The literal, or the value with at most `precision` decimals, trailing zeros dropped,
// no leading zero (".5", "-.5"), whole numbers without a point.
std::string number_text(const Number& n);
Number computed(long double value);

int32_t as_int32(long double value);  // toward zero, saturating; NaN is 0
int64_t as_int64(long double value);

}  // namespace vlhost::rt
