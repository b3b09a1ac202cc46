#include "net/secret_masking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/encoding.h"
#include "net/form_encoding.h"

namespace {

constexpr std::array<std::string_view, 4> kSecretHeaders = {
    "authorization", "proxy-authorization", "cookie", "set-cookie"};

// Words that make a sent header secret wherever they stand in its name.
constexpr std::array<std::string_view, 6> kSecretWords = {"key",      "token",  "secret",
                                                          "password", "passwd", "auth"};

constexpr std::array<std::string_view, 8> kSecretOptions = {
    "CURLOPT_USERPWD",       "CURLOPT_PROXYUSERPWD",     "CURLOPT_PASSWORD",
    "CURLOPT_PROXYPASSWORD", "CURLOPT_TLSAUTH_PASSWORD", "CURLOPT_KEYPASSWD",
    "CURLOPT_COOKIE",        "CURLOPT_COOKIELIST"};

// The secret options whose value is a password (of the "user:password" ones the part after
// the first colon), masked wherever it stands.
constexpr std::array<std::string_view, 4> kPasswordOptions = {
    "CURLOPT_PASSWORD", "CURLOPT_PROXYPASSWORD", "CURLOPT_TLSAUTH_PASSWORD", "CURLOPT_KEYPASSWD"};
constexpr std::array<std::string_view, 2> kUserPasswordOptions = {"CURLOPT_USERPWD",
                                                                  "CURLOPT_PROXYUSERPWD"};

// Options whose value is a form body.
constexpr std::array<std::string_view, 2> kFormOptions = {"CURLOPT_POSTFIELDS",
                                                          "CURLOPT_COPYPOSTFIELDS"};

// Options whose whole value is a URL, or a proxy written without a scheme.
constexpr std::array<std::string_view, 3> kUrlOptions = {"CURLOPT_PROXY", "CURLOPT_REFERER",
                                                         "CURLOPT_RTSP_STREAM_URI"};

constexpr std::array<std::string_view, 2> kCookieEngineLines = {"Added cookie ",
                                                                "Replaced cookie "};
constexpr std::string_view kAuthUser = " with user '";

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [&](std::string_view entry) { return same_letters(entry, name); });
}

bool holds_word(std::string_view name, std::string_view word) {
  return std::search(name.begin(), name.end(), word.begin(), word.end(),
                     [](char x, char y) { return lower(x) == y; }) != name.end();
}

// What stands before a header line's colon: no blank or slash (a request line, a mail
// command); control bytes are let through, on the safe side.
bool is_field_name(std::string_view name) {
  return !name.empty() && name.find_first_of(" \t/") == std::string_view::npos;
}

// Where a URL or a request target in running text ends: a blank, a quote, an angle
// bracket, a control.
bool ends_token(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f || std::strchr("\"'<>", c) != nullptr;
}

// Where an authority ends: its path, query or fragment, or the end of the URL in running
// text (a blank, a quote, an angle bracket, a control).
bool ends_authority(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f || std::strchr("/?#\"'<>", c) != nullptr;
}

// Masks the user information of the authority that starts at `start`; answers its end.
size_t mask_authority(char* text, size_t size, size_t start) {
  size_t end = start;
  while (end < size && !ends_authority(text[end])) ++end;
  const char* first = text + start;
  const char* at = nullptr;
  for (const char* p = first; p < text + end; ++p)
    if (*p == '@') at = p;  // the host follows the last "@"
  if (at) {
    bool separator_kept = false;
    for (char* p = text + start; p < at; ++p) {
      if (*p == ':' && !separator_kept) {
        separator_kept = true;
        continue;
      }
      *p = '*';
    }
  }
  return end;
}

void mask_url_credentials_in(char* text, size_t size, bool whole_is_url) {
  const std::string_view view(text, size);
  size_t from = 0;
  bool found = false;
  for (size_t scheme_end; (scheme_end = view.find("://", from)) != std::string_view::npos;) {
    found = true;
    from = mask_authority(text, size, scheme_end + 3);
  }
  if (!found && whole_is_url) {
    size_t start = 0;
    while (start < size && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    mask_authority(text, size, start);
  }
}

}  // namespace

bool is_secret_header(std::string_view name) { return listed(kSecretHeaders, name); }

bool is_secret_request_header(std::string_view name) {
  if (is_secret_header(name)) return true;
  return is_field_name(name) && std::any_of(kSecretWords.begin(), kSecretWords.end(),
                                            [&](std::string_view word) { return holds_word(name, word); });
}

bool is_secret_option(const std::string& name) { return listed(kSecretOptions, name); }

std::string shown_option_value(const std::string& name, std::string value) {
  if (is_secret_option(name)) return protect_text(value);
  if (listed(kFormOptions, name)) value = masked_form_fields(std::move(value));
  mask_url_credentials(value, listed(kUrlOptions, name));
  mask_query_secrets(value.data(), value.size());
  return value;
}

std::string secret_option_password(const std::string& name, const std::string& value) {
  if (listed(kPasswordOptions, name)) return value;
  if (!listed(kUserPasswordOptions, name)) return {};
  const size_t colon = value.find(':');
  return colon == std::string::npos ? std::string() : value.substr(colon + 1);
}

bool is_secret_field_name(std::string_view encoded_name) {
  const std::string name = FormDecoded(encoded_name);
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [&](std::string_view word) { return holds_word(name, word); });
}

void FormFieldMasker::reset() noexcept {
  name_.clear();
  in_value_ = false;
  secret_ = false;
}

void FormFieldMasker::mask(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '&') {
      reset();
    } else if (in_value_) {
      if (secret_) data[i] = '*';
    } else if (c == '=') {
      in_value_ = true;
      secret_ = is_secret_field_name(name_);
      name_.clear();
    } else {
      name_ += c;
    }
  }
}

std::string masked_form_fields(std::string body) {
  FormFieldMasker masker;
  masker.mask(body.data(), body.size());
  return body;
}

void mask_query_secrets(char* text, size_t size) {
  size_t start = 0;
  while (start < size) {
    if (ends_token(text[start])) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < size && !ends_token(text[end])) ++end;
    const std::string_view token(text + start, end - start);
    const size_t question = token.find('?');
    if (question != std::string_view::npos &&
        (token.front() == '/' || token.front() == '?' || token.substr(0, question).find("://") != std::string_view::npos)) {
      size_t query_end = token.find('#', question);
      if (query_end == std::string_view::npos) query_end = token.size();
      FormFieldMasker masker;
      masker.mask(text + start + question + 1, query_end - question - 1);
    }
    start = end;
  }
}

void mask_secret_header_line(char* line, size_t size, bool sent) {
  mask_url_credentials_in(line, size, false);
  mask_query_secrets(line, size);
  const char* colon = static_cast<const char*>(std::memchr(line, ':', size));
  if (!colon) return;
  const size_t name_end = static_cast<size_t>(colon - line);
  const std::string_view name(line, name_end);
  if (!(sent ? is_secret_request_header(name) : is_secret_header(name))) return;
  size_t end = size;
  while (end > name_end + 1 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  size_t start = name_end + 1;
  while (start < end && line[start] == ' ') ++start;
  std::fill(line + start, line + end, '*');
}

std::string mask_secret_headers(std::string text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without LF still counts as a line and is masked too.
    end = end == std::string::npos ? text.size() : end + 1;
    mask_secret_header_line(text.data() + start, end - start);
    start = end;
  }
  return text;
}

void mask_url_credentials(std::string& text, bool whole_is_url) {
  mask_url_credentials_in(text.data(), text.size(), whole_is_url);
}

namespace {

void mask_cookie_values(std::string& line) {
  for (const std::string_view prefix : kCookieEngineLines) {
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
      if (at != 0 && line[at - 1] != '\n') continue;
      size_t line_end = line.find('\n', at);
      if (line_end == std::string::npos) line_end = line.size();
      const size_t value_start = line.find("=\"", at + prefix.size());
      if (value_start == std::string::npos || value_start >= line_end) continue;
      // The value may hold quotes itself: it ends before the last " for domain.
      size_t value_end = line.rfind("\" for domain ", line_end);
      if (value_end == std::string::npos || value_end < value_start + 2) value_end = line_end;
      std::fill(line.begin() + static_cast<std::ptrdiff_t>(value_start + 2),
                line.begin() + static_cast<std::ptrdiff_t>(value_end), '*');
    }
  }
}

void mask_auth_users(std::string& text) {
  for (size_t at = text.find(kAuthUser); at != std::string::npos; at = text.find(kAuthUser, at + 1)) {
    const size_t start = at + kAuthUser.size();
    size_t line_end = text.find('\n', start);
    if (line_end == std::string::npos) line_end = text.size();
    const size_t end = text.rfind('\'', line_end);
    if (end == std::string::npos || end < start) continue;
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(end), '*');
  }
}

}  // namespace

void mask_info_text(std::string& text) {
  mask_cookie_values(text);
  mask_auth_users(text);
  mask_url_credentials(text);
  mask_query_secrets(text.data(), text.size());
}
