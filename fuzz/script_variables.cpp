// The script-variable scanner on arbitrary text: every name it reports is a piece of the
// text that starts with a chosen starter and holds no terminator, and the scan ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/scripting/script_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::wstring starters_by_bit[] = {L"$", L"@", L"#", L"/"};
  std::wstring starters;
  for (int bit = 0; bit < 4; ++bit)
    if (data[0] & (1 << bit)) starters += starters_by_bit[bit];
  std::wstring text;
  for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);

  const std::wstring_view whole(text);
  const std::wstring_view terminators = L"\t\r &()*+,-/;<=>[]^\u2260\u2264\u2265";
  scan_script_variables(text, starters, [&](std::wstring_view name) {
    const bool inside = !name.empty() && name.data() >= whole.data() &&
                        name.data() + name.size() <= whole.data() + whole.size();
    const bool starts_right = inside && (name[0] == L'$' || name[0] == L'@') &&
                              starters.find(name[0]) != std::wstring::npos;
    if (!starts_right || name.substr(1).find_first_of(terminators) != std::wstring_view::npos)
      std::abort();
  });
  return 0;
}
