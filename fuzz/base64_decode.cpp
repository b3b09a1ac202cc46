// Decodes arbitrary text as lenient Base64 and checks the answer against a plain
// character-at-a-time reading of the same rules, read whole and in two pieces, and that the
// bytes encode back to text that decodes to them again.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/base64.h"

namespace {

// Each input goes through both Base64_Decode and reference_decode, and the run aborts unless both
// refuse it or both give the same bytes. A std::invalid_argument leaves the library's answer
// empty, which pairs with the reference's nullopt. Accepted bytes then make the round trip in both
// alphabets.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  // Trailing padding is trimmed before this is asked, so padding met here is a digit of six zero
  // bits: "QQ= =" gives 0x41 0x00.
  if (c == '=' || c == ',') return 0;
  return -1;
}

std::optional<std::vector<unsigned char>> reference_decode(std::string text) {
  while (!text.empty() && is_space(text.front())) text.erase(text.begin());
  while (!text.empty() && (is_space(text.back()) || text.back() == '=' || text.back() == ','))
    text.pop_back();
  std::vector<unsigned char> out;
  unsigned bits = 0;
  int held = 0;
  std::size_t significant = 0;
  for (char c : text) {
    if (is_space(c)) continue;
    const int v = value_of(c);
    if (v < 0) return std::nullopt;
    ++significant;
    bits = (bits << 6 | static_cast<unsigned>(v)) & 0xFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<unsigned char>(bits >> held));
    }
  }
  if (significant % 4 == 1) return std::nullopt;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<std::vector<unsigned char>> decoded;
  try {
    decoded = Base64_Decode(text);
  } catch (const std::invalid_argument&) {
  }
  if (decoded != reference_decode(text)) std::abort();
  // The same text in two pieces, cut where the first byte says, decodes alike.
  if (size > 1) {
    const std::size_t cut = data[0] % size;
    std::vector<unsigned char> pieces;
    bool failed = false;
    try {
      Base64Decoder decoder(pieces);
      decoder.add(text.data(), cut);
      decoder.add(text.data() + cut, size - cut);
      decoder.finish();
    } catch (const std::invalid_argument&) {
      failed = true;
    }
    if (failed != !decoded || (decoded && pieces != *decoded)) std::abort();
  }
  if (decoded) {
    for (const bool url_safe : {false, true}) {
      const std::string again = Base64_Encode(*decoded, url_safe);
      if (again.size() % 4 != 0 || Base64_Decode(again) != *decoded) std::abort();
    }
  }
  return 0;
}
