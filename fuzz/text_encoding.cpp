// Fuzzes the character-set conversion and the UTF-8 validator against each other:
// - valid UTF-8 read as UTF-8 comes back unchanged;
// - whatever a conversion to UTF-8 produces is valid UTF-8;
// - only VLPlugin_Exception ever leaves a conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/encoding.h"
#include "core/errors.h"

namespace {

const char* const kEncodings[] = {"UTF-8",      "UTF-16",     "UTF-16LE",    "UTF-32",
                                  "ISO-8859-1", "WINDOWS-1252", "SHIFT_JIS", "ISO-2022-JP",
                                  "GB18030",    "ASCII",      "NO-SUCH-ENCODING"};
constexpr std::size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string from = kEncodings[data[0] % kEncodingCount];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const bool valid = IsValidUTF8(bytes);
  if (valid) check(ConvertTextToUTF8(bytes.data(), bytes.size(), "UTF-8") == bytes);

  try {
    const std::string utf8 = ConvertTextToUTF8(bytes.data(), bytes.size(), from);
    check(IsValidUTF8(utf8));
    const std::vector<char> back = ConvertTextEncoding(utf8.data(), utf8.size(), "UTF-16LE", "UTF-8");
    check(back.size() % 2 == 0);
  } catch (const VLPlugin_Exception&) {
  }
  return 0;
}
