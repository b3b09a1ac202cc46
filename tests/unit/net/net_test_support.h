// Shared pieces of the transfer tests: a clean thread state per test and the origin's
// request log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/curl_trace.h"
#include "net/http_functions.h"
#include "net/request_signer.h"
#include "net/transfer_settings_functions.h"
#include "net/transfer_state.h"
#include "support/plugin_call.h"
#include "support/test_servers.h"

namespace vltest_net {

inline void clear_transfer_state() {
  g_curl_options.clear();
  g_http_proxy = {};
  g_http_custom_headers.clear();
  g_oauth.reset();
}

// Every request the origin recorded, oldest first (the log request itself not among them).
inline std::vector<std::string> origin_log(const HttpOrigin& origin) {
  const auto saved_options = g_curl_options;
  g_curl_options.clear();
  if (origin.url("/").rfind("https", 0) == 0)
    vltest::call(VL_CurlSetOption, 187,
                 {"CURLOPT_CAINFO", (certificate_folder() / "ca.pem").string().c_str()});
  const std::string log = vltest::call(VL_HTTP_GET, 152, {origin.url("/__log").c_str()}).text;
  g_curl_options = saved_options;
  std::vector<std::string> requests;
  if (log.empty()) return requests;
  size_t start = 0;
  for (;;) {
    const size_t cut = log.find("\n----\n", start);
    requests.push_back(log.substr(start, cut == std::string::npos ? cut : cut - start));
    if (cut == std::string::npos) return requests;
    start = cut + 6;
  }
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace vltest_net
