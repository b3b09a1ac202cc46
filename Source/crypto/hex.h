// Hex text of bytes: two digits per byte, high nibble first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

std::string hex_upper(const unsigned char* bytes, std::size_t size);
std::string hex_upper(const std::vector<unsigned char>& bytes);
std::string hex_lower(const unsigned char* bytes, std::size_t size);

// Pairs of hex digits in either case, nothing else (no separators, prefixes or white
// space); an odd count or any other character raises std::invalid_argument.
std::vector<unsigned char> hex_decode(const std::string& text);
