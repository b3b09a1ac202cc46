// The one list of what never shows in the clear: the trace, the response headers as the
// debug report shows them and the report itself all mask by it. A masked value keeps its
// length and loses every byte (protect_text).
#pragma once

#include <string>
#include <string_view>

// Authorization, Proxy-Authorization, Cookie and Set-Cookie, in any letter case.
bool is_secret_header(std::string_view name);
// A header the plug-in sends: the secret headers above, and any name holding "key",
// "token", "secret", "password", "passwd" or "auth" in any letter case (X-Api-Key,
// X-Auth-Token, ...; X-Author too, on the safe side).
bool is_secret_request_header(std::string_view name);
// The options that carry a password or a cookie (CURLOPT_USERPWD, CURLOPT_COOKIE, ...), the
// name upper-cased first.
bool is_secret_option(const std::string& name);
// An option's value as it may be shown: masked whole when the option is secret, else with
// the user and password of any URL in it masked (of a URL-valued option such as
// CURLOPT_PROXY also when the value has no scheme: "user:pw@host"), the secret query
// parameters of its URLs masked, and a form body's secret fields (CURLOPT_POSTFIELDS,
// CURLOPT_COPYPOSTFIELDS).
std::string shown_option_value(const std::string& name, std::string value);
// The password an option's value holds (the whole value of CURLOPT_PASSWORD and the like,
// what follows the first colon of CURLOPT_USERPWD and CURLOPT_PROXYUSERPWD); empty for
// every other option.
std::string secret_option_password(const std::string& name, const std::string& value);

// A query parameter or form field name, percent-decoded and "+" read as a blank, holding
// one of the words that make a sent header secret (api_key, access_token, password, ...).
bool is_secret_field_name(std::string_view encoded_name);

// Masks the values of the secret fields of an application/x-www-form-urlencoded text
// ("a=1&password=x"), which may come in pieces: a field cut between two pieces is masked
// all the same.
class FormFieldMasker {
 public:
  void mask(char* data, size_t size);
  void reset() noexcept;  // a new body

 private:
  std::string name_;  // the field name read so far
  bool in_value_ = false;
  bool secret_ = false;
};
std::string masked_form_fields(std::string body);

// Masks, in place, the values of the secret query parameters of every URL or request target
// in the text: a run of bytes without blanks, quotes, angle brackets or controls that holds
// a "?" and starts with "/" or "?" or holds "://" before it ("GET /p?api_key=... HTTP/1.1",
// "Location: https://h/?access_token=...").
void mask_query_secrets(char* text, size_t size);

// Header text (lines ending in LF or CR LF) with the values of the secret headers and the
// secret query parameters of URLs masked.
std::string mask_secret_headers(std::string text);
// Masks, in place, the value of one header line when its header is secret (sent: by the
// request headers' rule), and the credentials and secret query parameters of the URLs or
// request target in it; the line may end in CR LF.
void mask_secret_header_line(char* line, size_t size, bool sent = false);

// Masks, in place, the user information of every "scheme://user:password@host" in the text
// (the bytes before the host's "@", the ":" kept). With whole_is_url, a text without a
// scheme ("user:pw@host:3128", as a proxy may be given) is read as an authority too.
void mask_url_credentials(std::string& text, bool whole_is_url = false);
// Masks, in place, what libcurl's informational text quotes of a credential: the cookie
// value of the cookie engine's lines ("Added cookie a=\"v\" for domain ...", "Replaced
// cookie ..."), the user of "... auth using Basic with user 'u'" (it may come from a URL),
// and URL credentials and secret query parameters.
void mask_info_text(std::string& text);
