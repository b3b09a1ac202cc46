#include "crypto/base64.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding classes beside the 6-bit values.
constexpr uint8_t kSpace = 0x40;
constexpr uint8_t kInvalid = 0x80;

constexpr bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Indexed by unsigned char: bytes of 0x80 and more are invalid, never negative indices.
constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (uint8_t v = 0; v < 64; ++v) table[static_cast<unsigned char>(kStandard[v])] = v;
  table['-'] = 62;
  table['_'] = 63;
  table['='] = 0;  // an inner pad (or comma) is zero bits
  table[','] = 0;
  for (unsigned c = 0; c < 256; ++c)
    if (is_space(static_cast<unsigned char>(c))) table[c] = kSpace;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

[[noreturn]] void malformed() { throw std::invalid_argument("malformed Base64 text"); }

}  // namespace

std::string Base64_Encode(const unsigned char* bytes, std::size_t size, bool url_safe) {
  const char* alphabet = url_safe ? kUrlSafe : kStandard;
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, o += 4) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    o[0] = alphabet[group >> 18];
    o[1] = alphabet[(group >> 12) & 63];
    o[2] = alphabet[(group >> 6) & 63];
    o[3] = alphabet[group & 63];
  }
  if (const std::size_t rest = size - i; rest > 0) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    o[0] = alphabet[group >> 18];
    o[1] = alphabet[(group >> 12) & 63];
    if (rest == 2) o[2] = alphabet[(group >> 6) & 63];
  }
  return out;
}

std::string Base64_Encode(const std::vector<unsigned char>& bytes, bool url_safe) {
  return Base64_Encode(bytes.data(), bytes.size(), url_safe);
}

std::string Base64_Encode(const std::vector<char>& bytes, bool url_safe) {
  return Base64_Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       url_safe);
}

std::string Base64_Encode(const std::string& bytes, bool url_safe) {
  return Base64_Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       url_safe);
}

std::vector<unsigned char> Base64_Decode(const std::string& text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  while (begin != end && is_space(*begin)) ++begin;
  // Trailing pads go with any white space among them ("QQ=\r=" is "QQ"), so a text wrapped
  // between its two pads reads as the unwrapped one.
  while (end != begin && (is_space(end[-1]) || end[-1] == '=' || end[-1] == ',')) --end;

  std::vector<unsigned char> out;
  out.resize((static_cast<std::size_t>(end - begin) + 3) / 4 * 3);
  unsigned char* o = out.data();
  const unsigned char* p = begin;
  // Whole groups of four significant characters at a time while no white space stands
  // among them; anything else goes through the character-at-a-time path below.
  uint32_t bits = 0;
  int count = 0;  // significant characters in the current group
  while (p != end) {
    if (count == 0) {
      while (end - p >= 4) {
        const uint8_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
        if ((a | b | c | d) & (kSpace | kInvalid)) break;
        const uint32_t group = uint32_t{a} << 18 | uint32_t{b} << 12 | uint32_t{c} << 6 | d;
        o[0] = static_cast<unsigned char>(group >> 16);
        o[1] = static_cast<unsigned char>(group >> 8);
        o[2] = static_cast<unsigned char>(group);
        o += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const uint8_t v = kDecode[*p++];
    if (v == kSpace) continue;
    if (v == kInvalid) malformed();
    bits = bits << 6 | v;
    if (++count == 4) {
      o[0] = static_cast<unsigned char>(bits >> 16);
      o[1] = static_cast<unsigned char>(bits >> 8);
      o[2] = static_cast<unsigned char>(bits);
      o += 3;
      bits = 0;
      count = 0;
    }
  }
  // 2 or 3 characters left give 1 or 2 bytes (their low 4 or 2 bits dropped); one alone
  // carries too few bits for a byte.
  if (count == 1) malformed();
  if (count == 2) {
    *o++ = static_cast<unsigned char>(bits >> 4);
  } else if (count == 3) {
    *o++ = static_cast<unsigned char>(bits >> 10);
    *o++ = static_cast<unsigned char>(bits >> 2);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}
