// The one list of what never shows in the clear: the trace, the response headers as the
// debug report shows them and the report itself all mask by it. A masked value keeps its
// length and loses every byte (protect_text).
#pragma once

#include <string>
#include <string_view>

// Authorization, Proxy-Authorization, Cookie and Set-Cookie, in any letter case.
bool is_secret_header(std::string_view name);
// A header the plug-in sends: the secret headers above, and any name holding "key",
// "token", "secret", "password" or "auth" in any letter case (X-Api-Key, X-Auth-Token, ...;
// X-Author too, on the safe side).
bool is_secret_request_header(std::string_view name);
// The options that carry a password or a cookie (CURLOPT_USERPWD, CURLOPT_COOKIE, ...), the
// name upper-cased first.
bool is_secret_option(const std::string& name);
// An option's value as it may be shown: masked whole when the option is secret, else with
// the user and password of any URL in it masked (of a URL-valued option such as
// CURLOPT_PROXY also when the value has no scheme: "user:pw@host").
std::string shown_option_value(const std::string& name, std::string value);

// Header text (lines ending in LF or CR LF) with the values of the secret headers masked.
std::string mask_secret_headers(std::string text);
// Masks, in place, the value of one header line when its header is secret (sent: by the
// request headers' rule); the line may end in CR LF.
void mask_secret_header_line(char* line, size_t size, bool sent = false);

// Masks, in place, the user information of every "scheme://user:password@host" in the text
// (the bytes before the host's "@", the ":" kept). With whole_is_url, a text without a
// scheme ("user:pw@host:3128", as a proxy may be given) is read as an authority too.
void mask_url_credentials(std::string& text, bool whole_is_url = false);
// Masks, in place, what libcurl's informational text quotes of a credential: the cookie
// value of the cookie engine's lines ("Added cookie a=\"v\" for domain ...", "Replaced
// cookie ..."), the user of "... auth using Basic with user 'u'" (it may come from a URL),
// and URL credentials.
void mask_info_text(std::string& text);
