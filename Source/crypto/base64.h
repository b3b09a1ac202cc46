// The one Base64 of the plug-in: standard or URL-safe alphabet, always padded, never
// wrapped; a lenient decoder that takes both alphabets, white space and "," as padding.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Characters for `size` bytes, and at most the bytes that `characters` characters give.
std::size_t Base64_EncodedSize(std::size_t size);
std::size_t Base64_DecodedSizeBound(std::size_t characters);

// The same encoding of bytes that arrive in pieces, appended to `out` (reserve it first when
// the size is known): after finish, out holds what Base64_Encode gives for all of them.
class Base64Encoder {
 public:
  Base64Encoder(std::string& out, bool url_safe);
  void add(const unsigned char* bytes, std::size_t size);
  void finish();

 private:
  std::string& out_;
  const char* alphabet_;
  unsigned char group_[3] = {};
  std::size_t held_ = 0;
};

// The same decoding of text that arrives in pieces, appended to `out`: after finish, out
// holds what Base64_Decode gives for the whole text (pads are only known to be trailing at
// the end). Malformed text raises std::invalid_argument from add or finish.
class Base64Decoder {
 public:
  explicit Base64Decoder(std::vector<unsigned char>& out) : out_(out) {}
  void add(const char* text, std::size_t size);
  void finish();

 private:
  unsigned char* take(uint8_t value, unsigned char* o);

  std::vector<unsigned char>& out_;
  uint32_t bits_ = 0;
  int count_ = 0;            // values of the current group
  std::size_t pending_pads_ = 0;  // pads since the last value
};
