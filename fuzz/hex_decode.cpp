// Decodes arbitrary text as hex: it fails exactly for an odd length or a character that
// is no hex digit, and what it decodes encodes back to the same digits.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool valid = size % 2 == 0;
  for (unsigned char c : text) valid = valid && std::isxdigit(c);
  try {
    const std::vector<unsigned char> bytes = hex_decode(text);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!valid || hex_upper(bytes) != upper) std::abort();
  } catch (const std::invalid_argument&) {
    if (valid) std::abort();
  }
  return 0;
}
