/*
 * Converts numbers to text and back without depending on the process locale, and checks number
 * syntax. Formatting uses std::to_chars, reading doubles uses strtod_l with a private C locale,
 * and integers are read by a digit loop. The readers do not validate the text: jsonp_strtoint
 * takes each character after the sign for a digit, so the syntax must be known beforehand, for
 * instance from jsonp_is_number_text.
 */
#include "json/strconv.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace jsonlib {

namespace {

// The C locale, made once: strtod_l then reads a point whatever the process locale says.
locale_t c_locale() {
  // A function-local static is initialized once, even when several threads arrive together.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits after "e" lose a "+" and their leading zeros.
std::size_t tidy_exponent(char* text, std::size_t length) {
  // Rewrites in place, which works because the write position never passes the read position.
  // "1e+05" loses "+" and "0" and becomes "1e5"; the last digit is kept even when it is a zero.
  char* e = static_cast<char*>(std::memchr(text, 'e', length));
  if (!e) return length;
  char* end = text + length;
  char* write = e + 1;
  const char* read = e + 1;
  if (*read == '+') {
    ++read;
  } else if (*read == '-') {
    *write++ = *read++;
  }
  while (*read == '0' && read + 1 < end) ++read;
  while (read < end) *write++ = *read++;
  *write = '\0';
  return static_cast<std::size_t>(write - text);
}

}  // namespace

int jsonp_strtod(const char* text, double* out) {
  // strtod_l sets errno only on error, so an old ERANGE would otherwise be taken for this call's.
  errno = 0;
  char* end = nullptr;
  const double value = strtod_l(text, &end, c_locale());
  // ERANGE may also report underflow; only an infinite result counts as failure.
  if (errno == ERANGE && std::isinf(value)) return -1;
  *out = value;
  return 0;
}

int jsonp_dtostr(char* buffer, std::size_t size, double value) {
  char text[64];
  // Four bytes are held back for the ".0" and the NUL added below. 17 significant digits are
  // enough to read back the same double.
  const auto [end, ec] = std::to_chars(text, text + sizeof text - 4, value,
                                       std::chars_format::general, 17);
  if (ec != std::errc()) return -1;
  std::size_t length = static_cast<std::size_t>(end - text);
  text[length] = '\0';
  // Makes 3 come out as "3.0", so the text still reads as a real. The value should be finite, as
  // json_real and json_real_set make sure.
  if (!std::memchr(text, '.', length) && !std::memchr(text, 'e', length)) {
    std::memcpy(text + length, ".0", 3);
    length += 2;
  }
  length = tidy_exponent(text, length);
  if (length >= size) return -1;
  std::memcpy(buffer, text, length + 1);
  return static_cast<int>(length);
}

int jsonp_itostr(char* buffer, int64_t value) {
  // The longest result, "-9223372036854775808", has exactly 20 characters, so the conversion
  // cannot fail and the NUL takes the 21st byte.
  const auto [end, ec] = std::to_chars(buffer, buffer + 20, value);
  *end = '\0';
  return static_cast<int>(end - buffer);
}

int jsonp_strtoint(const char* text, std::size_t length, int64_t* out) {
  std::size_t i = 0;
  const bool negative = length && text[0] == '-';
  if (negative) ++i;
  // Accumulates toward the negative side, whose range is one larger.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (; i < length; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. The division rounds toward
    // zero: at -922337203685477580 a digit 8 is accepted and gives exactly the minimum, while a 9
    // makes the bound -922337203685477579 and is refused.
    if (value < (kMin + digit) / 10) {
      *out = negative ? kMin : std::numeric_limits<int64_t>::max();
      return -1;
    }
    value = value * 10 - digit;
  }
  if (!negative) {
    // Without a minus sign this is 2^63, one more than the maximum, and negating it would
    // overflow.
    if (value == kMin) {
      *out = std::numeric_limits<int64_t>::max();
      return -1;
    }
    value = -value;
  }
  *out = value;
  return 0;
}

bool jsonp_is_number_text(const char* text, std::size_t length) {
  std::size_t i = 0;
  if (i < length && text[i] == '-') ++i;
  if (i >= length) return false;
  // Nothing but a fraction or an exponent may follow a leading zero, so "01" stops after one
  // character and fails the length test at the end.
  if (text[i] == '0') {
    ++i;
  } else if (is_digit(text[i])) {
    while (i < length && is_digit(text[i])) ++i;
  } else {
    return false;
  }
  if (i < length && text[i] == '.') {
    ++i;
    // A point needs at least one digit after it, so "1." is refused.
    if (i >= length || !is_digit(text[i])) return false;
    while (i < length && is_digit(text[i])) ++i;
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= length || !is_digit(text[i])) return false;
    while (i < length && is_digit(text[i])) ++i;
  }
  return i == length;
}

int64_t jsonp_truncate_to_int64(double value) {
  // 2^63 is exact as a double; every double in [-2^63, 2^63) truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negated range test because each comparison with NaN is false, which sends NaN
  // here too.
  if (!(value >= -kLimit && value < kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace jsonlib
