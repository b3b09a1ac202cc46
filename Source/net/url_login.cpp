#include "net/url_login.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace {

struct UrlPartFree {
  void operator()(char* part) const noexcept { curl_free(part); }
};

struct UrlHandleFree {
  void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};

// Read as it stands: libcurl's own decoding refuses every control byte, where only a line
// break is to be found. The URL parser has already refused a CR or LF written as it is.
bool part_holds_line_break(CURLU* handle, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(handle, which, &raw, 0) != CURLUE_OK) return false;
  const std::unique_ptr<char, UrlPartFree> part(raw);
  std::string text(part.get());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("%0d") != std::string::npos || text.find("%0a") != std::string::npos;
}

}  // namespace

bool url_login_holds_line_break(const std::string& url) {
  const std::unique_ptr<CURLU, UrlHandleFree> handle(curl_url());
  if (!handle) throw std::bad_alloc();
  // Read as a transfer reads it: a URL without a scheme is guessed to be HTTP.
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK)
    return false;
  return part_holds_line_break(handle.get(), CURLUPART_USER) ||
         part_holds_line_break(handle.get(), CURLUPART_PASSWORD);
}
