// Fuzzes the preference file text: from any text (hand-edited files included), setting a
// key makes it read back exactly, leaves every other key's value as it was, and deleting
// it leaves no trace of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/preference_format.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Two length bytes, then the key, the value and the file text.
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t key_size = std::min<std::size_t>(data[0] % 16, input.size());
  const std::size_t value_size = std::min<std::size_t>(data[1] % 32, input.size() - key_size);
  const std::string key = input.substr(0, key_size);
  const std::string value = input.substr(key_size, value_size);
  const std::string text = input.substr(key_size + value_size);

  const std::string with = WithPreference(text, key, value);
  check(FindPreference(with, key) == value);
  for (const auto& [other, ignored] : ParsePreferences(text))
    if (other != key) check(FindPreference(with, other) == FindPreference(text, other));
  check(FindPreference(WithoutPreference(with, key), key) == std::nullopt);
  return 0;
}
