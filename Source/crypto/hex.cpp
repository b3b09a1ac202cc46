/*
 * Writes bytes as hex by indexing a digit string whose case the public functions pick, and reads
 * hex back through a 256-entry table built at compile time.
 */
#include "crypto/hex.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

std::string hex_of(const unsigned char* bytes, std::size_t size, const char* digits) {
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // Byte 0xA7 takes digits[10] and then digits[7], giving "A7" in upper case.
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

// Digit values end at 15, so this marker cannot be mistaken for one.
constexpr uint8_t kNotHex = 0xFF;

constexpr std::array<uint8_t, 256> make_nibble_table() {
  std::array<uint8_t, 256> table{};
  // Every entry is marked first, since one left at zero would read as the digit 0.
  for (auto& entry : table) entry = kNotHex;
  for (uint8_t v = 0; v < 10; ++v) table['0' + v] = v;
  for (uint8_t v = 0; v < 6; ++v) {
    table['a' + v] = static_cast<uint8_t>(10 + v);
    table['A' + v] = static_cast<uint8_t>(10 + v);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kNibble = make_nibble_table();

}  // namespace

std::string hex_upper(const unsigned char* bytes, std::size_t size) {
  return hex_of(bytes, size, "0123456789ABCDEF");
}

std::string hex_upper(const std::vector<unsigned char>& bytes) {
  return hex_upper(bytes.data(), bytes.size());
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
  return hex_of(bytes, size, "0123456789abcdef");
}

std::vector<unsigned char> hex_decode(const std::string& text) {
  if (text.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<unsigned char> out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    const uint8_t high = kNibble[static_cast<unsigned char>(text[2 * i])];
    const uint8_t low = kNibble[static_cast<unsigned char>(text[2 * i + 1])];
    if (high == kNotHex || low == kNotHex)
      throw std::invalid_argument("not a hex digit");
    // "3c" gives 3 << 4 | 12, which is 60.
    out[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return out;
}
