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

// The codes of a group of functions. A code the area lists means that (its text names every
// cause). Any other is looked up only in the libraries' tables the area's functions answer
// from (libcurl, PoDoFo, the platform's errno values), every cause found named; an area
// without such tables falls to the codes every function shares. Nothing found: no meaning.
struct ErrorArea {
  std::string_view name;
  std::span<const std::string_view> functions;  // registered names
  std::span<const ErrorMeaning> codes;
  bool platform_error_numbers = false;          // every errno value, as strerror describes it
  bool transfer_codes = false;                  // libcurl's result codes
  bool pdf_codes = false;                       // PoDoFo's error numbers
  // errno values the area's file operations give, when not every one (platform_error_numbers)
  std::span<const long> some_platform_numbers = {};
  bool shared_codes = true;                     // the codes every function shares apply
  // Another library whose numbers the area answers unnamed (libxml2's xmlParserErrors): a
  // platform number found is named beside it.
  std::string_view unnamed_library = {};
};

// Every area, and the codes every function shares.
std::span<const ErrorArea> error_areas();
std::span<const ErrorMeaning> shared_error_codes();
std::span<const ErrorMeaning> transfer_error_codes();
std::span<const ErrorMeaning> pdf_error_codes();

// The meaning of `code` answered by the function registered as `function` (any case);
// empty when the host knows none.
std::string error_meaning(std::string_view function, long code);

}  // namespace vlhost
