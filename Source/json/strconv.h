// Locale-free number conversion of the JSON library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jsonlib {

// The whole NUL-terminated text as a double, whatever the process locale. -1 only when the
// result is infinite (an overflow); underflow, to a subnormal or to zero, is a number.
int jsonp_strtod(const char* text, double* out);
// "%.17g" in the C locale, ".0" added when the text holds neither a point nor an exponent,
// and a "+" and leading zeros dropped from the exponent (1e+05 becomes 1e5). The length, or
// -1 when it does not fit `size` bytes with its NUL.
int jsonp_dtostr(char* buffer, std::size_t size, double value);
// Plain decimal of a 64-bit integer into at least 21 bytes; the length.
int jsonp_itostr(char* buffer, int64_t value);
// Base-10 digits with an optional minus sign, as strtoll: -1 (and the clamped value) when
// the number does not fit 64 bits.
int jsonp_strtoint(const char* text, std::size_t length, int64_t* out);
// Whether the text is exactly one JSON number (RFC 8259 grammar).
bool jsonp_is_number_text(const char* text, std::size_t length);
// A double truncated toward zero to 64 bits; out of range and NaN give the most negative
// value instead of an undefined conversion.
int64_t jsonp_truncate_to_int64(double value);

}  // namespace jsonlib
