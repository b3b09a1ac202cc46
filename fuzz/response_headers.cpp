// Fuzzes the response-header reader against a plain reference: the values of one header,
// in order, joined with "\r".
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/response_headers.h"

namespace {

// The first input byte modulo 24, capped by what is left, sets how many bytes form the header
// name; the rest is the header text. The name can therefore be empty or hold line breaks. Any
// difference between header_values and reference aborts the run.
void check(bool condition) {
  if (!condition) std::abort();
}

std::string reference(const std::string& headers, const std::string& name) {
  std::string text;
  // Only a CR directly before LF is dropped, so a lone CR stays part of its line.
  for (size_t i = 0; i < headers.size(); ++i)
    if (!(headers[i] == '\r' && i + 1 < headers.size() && headers[i + 1] == '\n')) text += headers[i];
  const std::string prefix = name + ": ";
  std::string joined;
  bool first = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    bool match = !line.empty() && line.size() >= prefix.size();
    // Names match without regard to case, but the colon and space must follow directly.
    for (size_t k = 0; match && k < prefix.size(); ++k)
      match = std::tolower(static_cast<unsigned char>(line[k])) ==
              std::tolower(static_cast<unsigned char>(prefix[k]));
    if (match) {
      // The flag, not an empty result, decides on the separator: values "" and "x" give "\rx".
      if (!first) joined += '\r';
      joined += line.substr(prefix.size());
      first = false;
    }
    start = end + 1;
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t name_size = std::min<size_t>(data[0] % 24, input.size());
  const std::string name = input.substr(0, name_size);
  const std::string headers = input.substr(name_size);
  check(header_values(headers, name) == reference(headers, name));
  return 0;
}
