#include "core/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/iconv_handle.h"

namespace {

// One conversion of the whole input into `out` (a std::string or std::vector<char>). The
// buffer starts near the input's size and grows only when needed, so no more is touched
// than is written. It is not capped at 4 bytes per input byte: a byte-order mark (UTF-32)
// needs more for short texts, and E2BIG would read as out of memory (7) to callers.
// Answers false for an invalid input sequence (the next candidate encoding may read it);
// raises for every other failure.
template <class Buffer>
bool convert_once(const char* bytes, std::size_t length, const std::string& to,
                  const std::string& from, Buffer& out) {
  Buffer buffer;
  buffer.resize(length + length / 4 + 16);
  IconvHandle cd = open_conversion(to, from);
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = length;
  std::size_t written = 0;
  bool input_done = false;
  for (;;) {
    char* write = buffer.data() + written;
    std::size_t out_left = buffer.size() - written;
    // After the input, stateful target encodings end with the sequence that returns to the
    // initial state.
    const std::size_t done = input_done
                                 ? iconv(cd.get(), nullptr, nullptr, &write, &out_left)
                                 : iconv(cd.get(), length ? &in : nullptr, &in_left, &write, &out_left);
    written = static_cast<std::size_t>(write - buffer.data());
    if (done != static_cast<std::size_t>(-1)) {
      if (input_done) break;
      input_done = true;
      continue;
    }
    const int error = errno;
    if (error == E2BIG) {
      buffer.resize(2 * buffer.size());
      continue;
    }
    if (error == EILSEQ) return false;
    throw VLPlugin_Exception(error);
  }
  buffer.resize(written);
  out = std::move(buffer);
  return true;
}

// Length of the well-formed UTF-8 sequence starting at p (at most `left` bytes), 0 if none.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t left) noexcept {
  const unsigned char b = p[0];
  auto continuation = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return continuation(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 2) return 0;
    const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    const unsigned char hi = b == 0xED ? 0x9F : 0xBF;  // no surrogates
    if (p[1] < lo || p[1] > hi) return 0;
    return continuation(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 2) return 0;
    const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;  // no overlong forms
    const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    if (p[1] < lo || p[1] > hi) return 0;
    return continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

enum class Utf8Scan { kValid, kInvalid, kTruncated };

// kTruncated: well-formed up to a sequence that the end of the input cuts short (iconv
// reports that as EINVAL, not as an invalid sequence).
Utf8Scan scan_utf8(const unsigned char* p, std::size_t length) noexcept {
  if (IsValidUTF8(reinterpret_cast<const char*>(p), length)) return Utf8Scan::kValid;
  std::size_t i = 0;
  while (i < length) {
    const std::size_t n = utf8_sequence_length(p + i, length - i);
    if (n != 0) {
      i += n;
      continue;
    }
    const std::size_t left = length - i;
    if (left >= 4) return Utf8Scan::kInvalid;
    // Cut short when some continuation bytes would complete it.
    for (const unsigned char filler : {0x80, 0x90, 0xA0}) {
      unsigned char padded[4] = {filler, filler, filler, filler};
      std::memcpy(padded, p + i, left);
      if (utf8_sequence_length(padded, 4) > left) return Utf8Scan::kTruncated;
    }
    return Utf8Scan::kInvalid;
  }
  return Utf8Scan::kValid;
}

}  // namespace

bool NamesUTF8(const std::string& encoding) noexcept {
  return strcasecmp(encoding.c_str(), "UTF-8") == 0 || strcasecmp(encoding.c_str(), "UTF8") == 0;
}

namespace {

// Tries `from`, then "UTF-8", then "UTF-16" as the source; nothing when every candidate is
// invalid.
template <class Buffer>
std::optional<Buffer> convert_with_fallback(const char* bytes, std::size_t length, const std::string& to,
                             const std::string& from) {
  std::vector<std::string> candidates;
  if (from != "UTF-8") candidates.push_back(from);
  candidates.emplace_back("UTF-8");
  candidates.emplace_back("UTF-16");
  Buffer out;
  for (const auto& candidate : candidates) {
    if (NamesUTF8(candidate)) {
      // glibc's UTF-8 decoder takes the old 5- and 6-byte forms and values above U+10FFFF;
      // such input is an invalid sequence here, so the next candidate reads it.
      const Utf8Scan scan = scan_utf8(reinterpret_cast<const unsigned char*>(bytes), length);
      if (scan == Utf8Scan::kInvalid) continue;
      // Valid UTF-8 to UTF-8: the bytes as they are, without a conversion pass.
      if (scan == Utf8Scan::kValid && NamesUTF8(to)) return Buffer(bytes, bytes + length);
    }
    if (convert_once(bytes, length, to, candidate, out)) return out;
  }
  return std::nullopt;
}

}  // namespace

std::vector<char> ConvertTextEncoding(const char* bytes, std::size_t length, const std::string& to,
                                      const std::string& from) {
  return convert_with_fallback<std::vector<char>>(bytes, length, to, from).value_or(std::vector<char>{});
}

std::string ConvertTextToUTF8(const char* bytes, std::size_t length, const std::string& from) {
  return TryConvertTextToUTF8(bytes, length, from).value_or(std::string{});
}

std::optional<std::string> TryConvertTextToUTF8(const char* bytes, std::size_t length,
                                                const std::string& from) {
  return convert_with_fallback<std::string>(bytes, length, "UTF-8", from);
}

std::optional<std::string> ConvertTextToUTF8Strictly(const char* bytes, std::size_t length,
                                                     const std::string& from) {
  if (NamesUTF8(from)) {
    if (scan_utf8(reinterpret_cast<const unsigned char*>(bytes), length) != Utf8Scan::kValid)
      return std::nullopt;
    return std::string(bytes, length);
  }
  std::string out;
  try {
    if (convert_once(bytes, length, "UTF-8", from, out)) return out;
  } catch (const VLPlugin_Exception& e) {
    if (e.code() != EINVAL) throw;  // EINVAL: the input ends inside a character
  }
  return std::nullopt;
}

bool IsValidUTF8(const char* bytes, std::size_t length) noexcept {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* const end = p + length;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!(word & kHigh)) {
      p += 8;
      // In a run of ASCII, 32 bytes a step.
      for (uint64_t words[4]; end - p >= 32; p += 32) {
        std::memcpy(words, p, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHigh) break;
      }
      continue;
    }
    const uint64_t lead = word & (word << 1) & kHigh;  // 11xxxxxx
    const uint64_t cont = word & ~(word << 1) & kHigh;  // 10xxxxxx
    const uint64_t c0_c1 = (word & 0xFEFEFEFEFEFEFEFEull) ^ 0xC0C0C0C0C0C0C0C0ull;
    if (!(lead & (word << 2)) &&                                      // leads of two bytes only
        !((c0_c1 - 0x0101010101010101ull) & ~c0_c1 & kHigh)) {       // none is C0 or C1
      // Each lead is followed by one continuation byte; a lead in the last byte starts the
      // next block.
      if (cont != (lead << 8)) return false;
      p += (lead >> 63) ? 7 : 8;
      continue;
    }
    const std::size_t n = utf8_sequence_length(p, static_cast<std::size_t>(end - p));
    if (n == 0) return false;
    p += n;
  }
  while (p < end) {
    const std::size_t n = utf8_sequence_length(p, static_cast<std::size_t>(end - p));
    if (n == 0) return false;
    p += n;
  }
  return true;
}

bool IsValidUTF8(const std::string& s) noexcept { return IsValidUTF8(s.data(), s.size()); }

namespace {

// The text's UTF-8 bytes up to the first zero. With host_failure_gives_empty a failing host
// call gives no bytes; otherwise it raises. Running out of memory here raises.
UTF8Buffer utf8_buffer_of_text(const fmx::Text& text, bool host_failure_gives_empty) {
  auto host = [&](auto&& host_call) {
    if (!host_failure_gives_empty) {
      host_call();
      return true;
    }
    try {
      host_call();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  uint32_t units = 0;
  if (!host([&] { units = text.GetSize(); })) return {};
  // Not zero-filled: the host ends what it writes with a zero when room is left.
  const auto size =
      static_cast<uint32_t>(std::min<std::size_t>(4 * static_cast<std::size_t>(units) + 1, UINT32_MAX));
  UTF8Buffer buffer{std::make_unique_for_overwrite<char[]>(size)};
  buffer.bytes[0] = '\0';
  if (!host([&] { text.GetBytes(buffer.bytes.get(), size, 0, fmx::kSizeEnd, fmx::Text::kEncoding_UTF8); }))
    return {};
  buffer.size = strnlen(buffer.bytes.get(), size);
  return buffer;
}

std::string utf8_of_text(const fmx::Text& text, bool host_failure_gives_empty) {
  const UTF8Buffer buffer = utf8_buffer_of_text(text, host_failure_gives_empty);
  return std::string(buffer.bytes.get(), buffer.size);
}

}  // namespace

std::string TextToUTF8(const fmx::Text& text) { return utf8_of_text(text, false); }

std::string TextAsUTF8String(const fmx::Text& text) { return utf8_of_text(text, true); }

UTF8Buffer TextAsUTF8Buffer(const fmx::Text& text) { return utf8_buffer_of_text(text, true); }

std::string TextAsNumberString(const fmx::Text& text) {
  std::string s = TextAsUTF8String(text);
  if (!s.empty() && s[0] == '.') s.insert(0, 1, '0');
  return s;
}

std::string ConvertFileMakerEOLs(std::string& s) {
  for (auto& c : s)
    if (c == '\r') c = '\n';
  return s;
}

std::string join(const std::string& first, const std::string& second,
                 const std::string& separator) {
  if (first.empty()) return {};
  if (second.empty()) return first;
  return first + separator + second;
}

std::string protect_text(const std::string& text) { return std::string(text.size(), '*'); }

void vl_free(void* p) noexcept { std::free(p); }
