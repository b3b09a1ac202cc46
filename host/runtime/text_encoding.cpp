#include "text_encoding.h"

#include <cstring>

#include "api_guard.h"

namespace vlhost::rt {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

char16_t* put_code_point(char16_t* out, char32_t cp) noexcept {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return out;
}

// cp is at least U+0080.
char* put_utf8(char* out, char32_t cp) noexcept {
  if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

// Length of the well-formed sequence starting at `i` and its code point, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// One character from p, moving p past it; a lone surrogate becomes U+FFFD.
char* encode_one(const char16_t*& p, const char16_t* end, char* out) noexcept {
  const char16_t u = *p++;
  if (u < 0x80) {
    *out++ = static_cast<char>(u);
    return out;
  }
  if (u < 0xD800 || u > 0xDFFF) return put_utf8(out, u);
  if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
    const char32_t low = *p++;
    return put_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
  }
  return put_utf8(out, kReplacement);
}

// One character from p: U+FFFD for a byte that starts no well-formed sequence.
char16_t* decode_one(std::string_view bytes, const unsigned char*& p, char16_t* w) {
  char32_t cp;
  const std::size_t length =
      utf8_sequence(bytes, static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(bytes.data())), cp);
  if (length == 0) {
    *w++ = kReplacement;
    ++p;
    return w;
  }
  p += length;
  return put_code_point(w, cp);
}

}  // namespace

// Eight bytes at a time: a run of ASCII is copied; a block of ASCII and well-formed two-byte
// characters is decoded byte by byte without a chain from one character's length to the
// next load (what makes mixed Latin text slow); everything else takes the general path.
// The output is sized once and cut at the end.
std::u16string utf8_to_utf16(std::string_view bytes) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  std::u16string out(bytes.size(), u'\0');  // one unit per byte at most
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  char16_t* w = out.data();
  while (end - p >= 16) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!(word & kHigh)) {
      for (int k = 0; k < 8; ++k) w[k] = p[k];
      p += 8;
      w += 8;
      // In a run of ASCII, sixteen bytes a step, widened as one vector.
      for (uint64_t words[2]; end - p >= 32; p += 16, w += 16) {
        std::memcpy(words, p, sizeof words);
        if ((words[0] | words[1]) & kHigh) break;
        for (int k = 0; k < 16; ++k) w[k] = p[k];
      }
      continue;
    }
    if ((p[0] & 0xF0u) == 0xE0u && (p[1] & 0xC0u) == 0x80u && (p[2] & 0xC0u) == 0x80u) {
      // A three-byte character (most of CJK) decoded in place when well-formed: not
      // overlong, not a surrogate.
      const char32_t cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        *w++ = static_cast<char16_t>(cp);
        p += 3;
        continue;
      }
    }
    const uint64_t lead = word & (word << 1) & kHigh;  // 11xxxxxx
    const uint64_t cont = word & ~(word << 1) & kHigh;  // 10xxxxxx
    const uint64_t c0_c1 = (word & 0xFEFEFEFEFEFEFEFEull) ^ 0xC0C0C0C0C0C0C0C0ull;
    const bool simple = !(lead & (word << 2)) &&  // no lead of three bytes or more
                        !((c0_c1 - 0x0101010101010101ull) & ~c0_c1 & kHigh) &&  // no C0, C1
                        cont == (lead << 8);  // each lead followed by one continuation byte
    if (!simple) {
      w = decode_one(bytes, p, w);
      continue;
    }
    const int n = (lead >> 63) ? 7 : 8;  // a lead in the last byte starts the next block
    for (int k = 0; k < n; ++k) {
      const unsigned b0 = p[k], b1 = p[k + 1];
      *w = static_cast<char16_t>(b0 < 0x80 ? b0 : ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu));
      w += (b0 & 0xC0u) != 0x80u;  // a continuation byte's unit is overwritten
    }
    p += n;
  }
  while (p < end) w = decode_one(bytes, p, w);
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

std::size_t utf8_size_bound(std::u16string_view units) noexcept {
  constexpr std::size_t kBlock = 32;  // a fixed count the compiler turns into vector code
  std::size_t bytes = units.size();
  std::size_t i = 0;
  for (; i + kBlock <= units.size(); i += kBlock) {
    uint32_t extra = 0;
    for (std::size_t k = 0; k < kBlock; ++k)
      extra += static_cast<uint32_t>(units[i + k] >= 0x80) + (units[i + k] >= 0x800);
    bytes += extra;
  }
  for (; i < units.size(); ++i) bytes += (units[i] >= 0x80) + (units[i] >= 0x800);
  return bytes;
}

char* write_utf8(std::u16string_view units, char* out) noexcept {
  const char16_t* p = units.data();
  const char16_t* const end = p + units.size();
  // With eight units left there is room for the spare byte a one-byte step writes.
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!(word & 0xFF80FF80FF80FF80ull)) {
      for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(p[k]);
      p += 4;
      out += 4;
      // In a run of ASCII, sixteen units a step, narrowed as one vector.
      for (uint64_t words[4]; end - p >= 24; p += 16, out += 16) {
        std::memcpy(words, p, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & 0xFF80FF80FF80FF80ull) break;
        for (int k = 0; k < 16; ++k) out[k] = static_cast<char>(p[k]);
      }
      continue;
    }
    int k = 0;
    for (; k < 4; ++k) {
      const unsigned u = p[0];
      if (u >= 0x800) break;
      const bool two = u >= 0x80;
      out[0] = static_cast<char>(two ? 0xC0 | (u >> 6) : u);
      out[1] = static_cast<char>(0x80 | (u & 0x3F));
      out += 1 + two;
      ++p;
    }
    if (k < 4) out = encode_one(p, end, out);
  }
  while (p < end) out = encode_one(p, end, out);
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out(utf8_size_bound(units), '\0');
  out.resize(static_cast<std::size_t>(write_utf8(units, out.data()) - out.data()));
  return out;
}

std::u16string latin1_to_utf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

std::string utf16_to_latin1(std::u16string_view units) {
  std::string out(units.size(), '\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    out[i] = units[i] <= 0xFF ? static_cast<char>(units[i]) : '?';
  return out;
}

Encoding encoding_of(int32_t code) {
  if (code == 0) return Encoding::kNative;
  if (code == 1) return Encoding::kUtf8;
  throw HostFailure{};
}

std::u16string decode(std::string_view bytes, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? utf8_to_utf16(bytes) : latin1_to_utf16(bytes);
}

std::string encode(std::u16string_view units, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? utf16_to_utf8(units) : utf16_to_latin1(units);
}

char16_t fold_case(char16_t u) {
  if (u >= u'A' && u <= u'Z') return u + 0x20;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 0x20;
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return u + 0x20;
  if (u >= 0x410 && u <= 0x42F) return u + 0x20;
  if (u >= 0x400 && u <= 0x40F) return u + 0x50;
  return u;
}

}  // namespace vlhost::rt
