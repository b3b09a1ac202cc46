// The one list of what never shows in the clear: the trace, the response headers as the
// debug report shows them and the report itself all mask by it. A masked value keeps its
// length and loses every byte (protect_text).
#pragma once

#include <string>
#include <string_view>

// Authorization, Proxy-Authorization, Cookie and Set-Cookie, in any letter case.
bool is_secret_header(std::string_view name);
// The options that carry a password (CURLOPT_USERPWD, ...), the name upper-cased first.
bool is_secret_option(const std::string& name);

// Header text (lines ending in LF or CR LF) with the values of the secret headers masked.
std::string mask_secret_headers(std::string text);
// Masks, in place, the value of one header line when its header is secret; the line may
// end in CR LF.
void mask_secret_header_line(char* line, size_t size);
