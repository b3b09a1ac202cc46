// The number a value sorts by in a numeric sort.
#pragma once

#include <string_view>

namespace vl_sort_number {

// What a standard stream's formatted extraction of a long double reads from the text:
// leading white space skipped, then sign, digits, fraction and exponent up to the first
// character that cannot continue the number. 0 when the extraction fails (no number, an
// incomplete exponent such as "1e", or a value out of range).
long double parse(std::string_view text) noexcept;

}  // namespace vl_sort_number
