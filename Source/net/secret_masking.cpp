/*
 * Decides which header and option names are secret and overwrites secret header values with
 * asterisks. mask_secret_headers cuts the text into lines and passes each to
 * mask_secret_header_line, which asks is_secret_header about the part before the colon. The bytes
 * are replaced in place, so the text keeps its length and its line ends.
 */
#include "net/secret_masking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

constexpr std::array<std::string_view, 4> kSecretHeaders = {
    "authorization", "proxy-authorization", "cookie", "set-cookie"};

constexpr std::array<std::string_view, 6> kSecretOptions = {
    "CURLOPT_USERPWD",          "CURLOPT_PROXYUSERPWD", "CURLOPT_PASSWORD",
    "CURLOPT_PROXYPASSWORD",    "CURLOPT_TLSAUTH_PASSWORD", "CURLOPT_KEYPASSWD"};

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, hence the cast for bytes
           // above 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_secret_header(std::string_view name) {
  return std::any_of(kSecretHeaders.begin(), kSecretHeaders.end(),
                     [&](std::string_view secret) { return same_letters(secret, name); });
}

bool is_secret_option(const std::string& name) {
  return std::any_of(kSecretOptions.begin(), kSecretOptions.end(),
                     [&](std::string_view secret) { return same_letters(secret, name); });
}

void mask_secret_header_line(char* line, size_t size) {
  const char* colon = static_cast<const char*>(std::memchr(line, ':', size));
  if (!colon) return;
  const size_t name_end = static_cast<size_t>(colon - line);
  if (!is_secret_header(std::string_view(line, name_end))) return;
  size_t end = size;
  while (end > name_end + 1 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  // For "Cookie: ab" with CR LF, name_end is 6, start moves to 8 and end is 10, so "ab" becomes
  // "**".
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
