#include "crypto/base64.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding classes beside the 6-bit values; each has the bit 0x40, which no value has.
constexpr uint8_t kPad = 0x40;  // "=" or ","
constexpr uint8_t kSpace = 0x41;
constexpr uint8_t kInvalid = 0x42;
constexpr uint8_t kNotAValue = 0x40;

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
  table['='] = kPad;
  table[','] = kPad;
  for (unsigned c = 0; c < 256; ++c)
    if (is_space(static_cast<unsigned char>(c))) table[c] = kSpace;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

[[noreturn]] void malformed() { throw std::invalid_argument("malformed Base64 text"); }

// Whole groups of three bytes, four characters each.
char* encode_groups(const unsigned char* bytes, std::size_t groups, const char* alphabet, char* o) {
  for (std::size_t g = 0; g < groups; ++g, bytes += 3, o += 4) {
    const uint32_t group = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
    o[0] = alphabet[group >> 18];
    o[1] = alphabet[(group >> 12) & 63];
    o[2] = alphabet[(group >> 6) & 63];
    o[3] = alphabet[group & 63];
  }
  return o;
}

// The last one or two bytes, padded to four characters.
void encode_tail(const unsigned char* bytes, std::size_t rest, const char* alphabet, char* o) {
  const uint32_t group = uint32_t{bytes[0]} << 16 | (rest == 2 ? uint32_t{bytes[1]} << 8 : 0);
  o[0] = alphabet[group >> 18];
  o[1] = alphabet[(group >> 12) & 63];
  o[2] = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
  o[3] = '=';
}

}  // namespace

std::size_t Base64_EncodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

std::string Base64_Encode(const unsigned char* bytes, std::size_t size, bool url_safe) {
  std::string out;
  Base64Encoder encoder(out, url_safe);
  encoder.add(bytes, size);
  encoder.finish();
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

Base64Encoder::Base64Encoder(std::string& out, bool url_safe)
    : out_(out), alphabet_(url_safe ? kUrlSafe : kStandard) {}

void Base64Encoder::add(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return;
  if (held_ > 0) {
    // Complete the group the last piece began.
    while (held_ < 3 && size > 0) {
      group_[held_++] = *bytes++;
      --size;
    }
    if (held_ < 3) return;
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    encode_groups(group_, 1, alphabet_, out_.data() + at);
    held_ = 0;
  }
  const std::size_t groups = size / 3;
  const std::size_t at = out_.size();
  out_.resize(at + groups * 4);
  encode_groups(bytes, groups, alphabet_, out_.data() + at);
  for (std::size_t i = groups * 3; i < size; ++i) group_[held_++] = bytes[i];
}

void Base64Encoder::finish() {
  if (held_ == 0) return;
  const std::size_t at = out_.size();
  out_.resize(at + 4);
  encode_tail(group_, held_, alphabet_, out_.data() + at);
  held_ = 0;
}

std::vector<unsigned char> Base64_Decode(const std::string& text) {
  std::vector<unsigned char> out;
  out.reserve(Base64_DecodedSizeBound(text.size()));
  Base64Decoder decoder(out);
  decoder.add(text.data(), text.size());
  decoder.finish();
  return out;
}

std::size_t Base64_DecodedSizeBound(std::size_t characters) { return (characters + 3) / 4 * 3; }

void Base64Decoder::add(const char* text, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* const end = p + size;
  const std::size_t at = out_.size();
  // Room for every character being significant, given back in finish.
  out_.resize(at + (static_cast<std::size_t>(count_ + pending_pads_) + size + 3) / 4 * 3);
  unsigned char* o = out_.data() + at;
  while (p != end) {
    if (count_ == 0 && pending_pads_ == 0) {
      // Whole groups of four values at a time while no white space or pad stands among
      // them; anything else goes a character at a time.
      while (end - p >= 4) {
        const uint8_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
        if ((a | b | c | d) & kNotAValue) break;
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
    if (v == kPad) {
      // Zero bits when a value follows; dropped when only pads and white space do.
      ++pending_pads_;
      continue;
    }
    if (v == kInvalid) malformed();
    for (; pending_pads_ > 0; --pending_pads_) o = take(0, o);
    o = take(v, o);
  }
  out_.resize(static_cast<std::size_t>(o - out_.data()));
}

unsigned char* Base64Decoder::take(uint8_t value, unsigned char* o) {
  bits_ = bits_ << 6 | value;
  if (++count_ == 4) {
    o[0] = static_cast<unsigned char>(bits_ >> 16);
    o[1] = static_cast<unsigned char>(bits_ >> 8);
    o[2] = static_cast<unsigned char>(bits_);
    o += 3;
    bits_ = 0;
    count_ = 0;
  }
  return o;
}

void Base64Decoder::finish() {
  // 2 or 3 values left give 1 or 2 bytes (their low 4 or 2 bits dropped); one alone carries
  // too few bits for a byte.
  if (count_ == 1) malformed();
  if (count_ == 2) {
    out_.push_back(static_cast<unsigned char>(bits_ >> 4));
  } else if (count_ == 3) {
    out_.push_back(static_cast<unsigned char>(bits_ >> 10));
    out_.push_back(static_cast<unsigned char>(bits_ >> 2));
  }
  bits_ = 0;
  count_ = 0;
  pending_pads_ = 0;
}
