// UTF-8 checks and encoding of the JSON library: well-formed means no overlong forms, no
// surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jsonlib {

// Sequence length announced by a lead byte: 1 below 0x80, 2 for C2-DF, 3 for E0-EF, 4 for
// F0-F4, 0 for a byte that cannot start a character.
int utf8_check_first(char byte);
// Checks a whole sequence of `size` bytes (2-4), giving its code point when asked.
bool utf8_check_full(const char* buffer, std::size_t size, int32_t* codepoint);
// The position after the next character of [buffer, buffer + bufsize), or null for a bad
// or cut-off sequence; an empty range answers buffer itself.
const char* utf8_iterate(const char* buffer, std::size_t bufsize, int32_t* codepoint);
bool utf8_check_string(const char* string, std::size_t length);
// Writes 1-4 bytes for 0..0x10FFFF; -1 for anything else.
int utf8_encode(int32_t codepoint, char* buffer, std::size_t* size);

}  // namespace jsonlib
