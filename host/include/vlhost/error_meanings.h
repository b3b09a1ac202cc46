// What the plug-in's error codes mean, by the function that answered them, so that vlhost
// can print "error: 2 (no such file or directory)". The same number means different things
// in different areas (15000 is a digest number outside the table for VL_MessageDigest and an
// unreadable JPEG header for VL_JPEGRecompress), so a code is looked up for its function.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vlhost {

struct ErrorMeaning {
  long code;
  std::string_view text;
};

// The codes of a group of functions. Codes not listed fall to the platform's error numbers
// (when the area uses them) and then to the codes every function shares.
struct ErrorArea {
  std::string_view name;
  std::span<const std::string_view> functions;  // registered names
  std::span<const ErrorMeaning> codes;
  bool platform_error_numbers = false;          // errno values, as strerror describes them
  bool transfer_codes = false;                  // libcurl's result codes
};

// Every area, and the codes every function shares.
std::span<const ErrorArea> error_areas();
std::span<const ErrorMeaning> shared_error_codes();
std::span<const ErrorMeaning> transfer_error_codes();

// The meaning of `code` answered by the function registered as `function` (any case);
// empty when the host knows none.
std::string error_meaning(std::string_view function, long code);

}  // namespace vlhost
