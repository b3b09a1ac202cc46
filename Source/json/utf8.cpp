/*
 * Validates, steps through and writes UTF-8 without keeping any state. utf8_check_first derives
 * the sequence length from the lead byte, and utf8_check_full then decodes the sequence and
 * refuses forms the lead byte alone cannot rule out. The iterator and the string check combine the
 * two, and compare the length with the bytes left before reading further.
 */
#include "json/utf8.h"

namespace jsonlib {

int utf8_check_first(char byte) {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto u = static_cast<unsigned char>(byte);
  if (u < 0x80) return 1;
  if (u < 0xC2) return 0;  // continuation bytes and the overlong leads C0, C1
  if (u <= 0xDF) return 2;
  if (u <= 0xEF) return 3;
  if (u <= 0xF4) return 4;
  return 0;
}

bool utf8_check_full(const char* buffer, std::size_t size, int32_t* codepoint) {
  // The lead byte itself is not judged here, so `size` must be what utf8_check_first gave for it.
  // The masks below strip the length marker and keep 5, 4 or 3 payload bits.
  const auto u = static_cast<unsigned char>(buffer[0]);
  int32_t value;
  if (size == 2) {
    value = u & 0x1F;
  } else if (size == 3) {
    value = u & 0x0F;
  } else if (size == 4) {
    value = u & 0x07;
  } else {
    return false;
  }
  for (std::size_t i = 1; i < size; ++i) {
    const auto c = static_cast<unsigned char>(buffer[i]);
    if (c < 0x80 || c > 0xBF) return false;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) + (c & 0x3F);
  }
  // Lead byte F4 can still exceed the limit: F4 90 80 80 decodes to 0x110000.
  if (value > 0x10FFFF) return false;
  if (value >= 0xD800 && value <= 0xDFFF) return false;
  // Refuses values that fit a shorter sequence: E0 80 AF decodes to 0x2F, which needs only one
  // byte.
  if ((size == 2 && value < 0x80) || (size == 3 && value < 0x800) ||
      (size == 4 && value < 0x10000))
    return false;
  if (codepoint) *codepoint = value;
  return true;
}

const char* utf8_iterate(const char* buffer, std::size_t bufsize, int32_t* codepoint) {
  // An empty range returns the same position, so a loop has to stop on its own end test; null is
  // kept for bad input.
  if (!bufsize) return buffer;
  const int count = utf8_check_first(buffer[0]);
  if (count <= 0 || static_cast<std::size_t>(count) > bufsize) return nullptr;
  int32_t value;
  if (count == 1) {
    value = static_cast<unsigned char>(buffer[0]);
  } else if (!utf8_check_full(buffer, count, &value)) {
    return nullptr;
  }
  if (codepoint) *codepoint = value;
  return buffer + count;
}

bool utf8_check_string(const char* string, std::size_t length) {
  for (std::size_t i = 0; i < length;) {
    const int count = utf8_check_first(string[i]);
    if (count == 0) return false;
    if (count > 1) {
      // `i` is below `length` here, so the subtraction cannot wrap. NUL bytes within the length
      // pass as ordinary characters.
      if (static_cast<std::size_t>(count) > length - i) return false;
      if (!utf8_check_full(string + i, count, nullptr)) return false;
    }
    i += count;
  }
  return true;
}

int utf8_encode(int32_t codepoint, char* buffer, std::size_t* size) {
  // The buffer needs room for up to four bytes and gets no terminator. Surrogates are not refused,
  // so callers must exclude them. For 0x20AC the three-byte branch writes E2 82 AC.
  if (codepoint < 0) return -1;
  if (codepoint < 0x80) {
    buffer[0] = static_cast<char>(codepoint);
    *size = 1;
  } else if (codepoint < 0x800) {
    buffer[0] = static_cast<char>(0xC0 + ((codepoint & 0x7C0) >> 6));
    buffer[1] = static_cast<char>(0x80 + (codepoint & 0x03F));
    *size = 2;
  } else if (codepoint < 0x10000) {
    buffer[0] = static_cast<char>(0xE0 + ((codepoint & 0xF000) >> 12));
    buffer[1] = static_cast<char>(0x80 + ((codepoint & 0x0FC0) >> 6));
    buffer[2] = static_cast<char>(0x80 + (codepoint & 0x003F));
    *size = 3;
  } else if (codepoint <= 0x10FFFF) {
    buffer[0] = static_cast<char>(0xF0 + ((codepoint & 0x1C0000) >> 18));
    buffer[1] = static_cast<char>(0x80 + ((codepoint & 0x03F000) >> 12));
    buffer[2] = static_cast<char>(0x80 + ((codepoint & 0x000FC0) >> 6));
    buffer[3] = static_cast<char>(0x80 + (codepoint & 0x00003F));
    *size = 4;
  } else {
    return -1;
  }
  return 0;
}

}  // namespace jsonlib
