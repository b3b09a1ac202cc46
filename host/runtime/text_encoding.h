// Conversions between the host's UTF-16 text and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlhost::rt {

enum class Encoding : int32_t { kNative = 0, kUtf8 = 1 };

// Every byte that does not start a well-formed UTF-8 sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view bytes);
// Lone surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);
// At least the number of bytes utf16_to_utf8 gives (exact when there are no surrogate pairs).
std::size_t utf8_size_bound(std::u16string_view units) noexcept;
// utf16_to_utf8 into `out`, which holds utf8_size_bound(units) bytes; answers the end written.
char* write_utf8(std::u16string_view units, char* out) noexcept;
std::u16string latin1_to_utf16(std::string_view bytes);
// Units above U+00FF become '?'.
std::string utf16_to_latin1(std::u16string_view units);

// A known encoding number, or a host failure.
Encoding encoding_of(int32_t code);
std::u16string decode(std::string_view bytes, Encoding encoding);
std::string encode(std::u16string_view units, Encoding encoding);

// Simple case folding (ASCII, Latin-1, Greek and Cyrillic capitals).
char16_t fold_case(char16_t unit);

}  // namespace vlhost::rt
