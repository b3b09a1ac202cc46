// The one Base64 of the plug-in: standard or URL-safe alphabet, always padded, never
// wrapped; a lenient decoder that takes both alphabets, white space and "," as padding.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

std::string Base64_Encode(const unsigned char* bytes, std::size_t size, bool url_safe = false);
std::string Base64_Encode(const std::vector<unsigned char>& bytes, bool url_safe = false);
std::string Base64_Encode(const std::vector<char>& bytes, bool url_safe = false);
// The string's bytes (UTF-8 text, say) encoded as they are.
std::string Base64_Encode(const std::string& bytes, bool url_safe = false);

// Leading white space (space, TAB, LF, VT, FF, CR) and trailing "=" and white space, in
// any mix, are ignored, white space inside is skipped, "-" "_" "," read as "+" "/" "=" and an inner "="
// as zero bits. Any other character, or a lone last character, raises
// std::invalid_argument (a plain failure, not a plug-in code).
std::vector<unsigned char> Base64_Decode(const std::string& text);
