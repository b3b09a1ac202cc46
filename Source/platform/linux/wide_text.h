// Wide strings cross to the platform layer as code points: a wide string read from the host
// holds UTF-16 units (surrogate pairs as two characters), one made here holds one character
// per code point. Narrow strings are UTF-8.
#pragma once

#include <string>

// Pairs surrogates; a lone surrogate or a value beyond U+10FFFF becomes U+FFFD.
std::string UTF8FromWide(const std::wstring& wide);
// One wide character per code point; a malformed sequence becomes U+FFFD.
std::wstring WideFromUTF8(const std::string& utf8);
// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUTF8(char32_t code, std::string& out);
