// The percent-encoding of URLs, OAuth parameters and application/x-www-form-urlencoded
// bodies, both ways.
#pragma once

#include <string>
#include <string_view>

// A name or value as it reads: "%XX" a byte, "+" a blank; a "%" not followed by two hex
// digits stands for itself.
std::string FormDecoded(std::string_view encoded);

// Every byte but RFC 3986's unreserved ones as "%XX", in upper- or lower-case hex digits;
// with `blank_as_plus`, a blank as "+".
std::string PercentEncoded(std::string_view text, bool upper_case_digits, bool blank_as_plus);
