// The calling thread's transfer settings (options, proxy, custom headers), set by earlier
// calls and picked up by every transfer, and what its last transfer left behind (response
// code and headers; the trace is in curl_trace.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "net/curl_option.h"

// A server to reach: host (or server), port, user, password; copied whole when read.
struct host_details {
  std::string host;
  std::string port;
  std::string user;
  std::string password;
};

using header_map = std::map<std::string, std::string>;

extern thread_local curl_options g_curl_options;
extern thread_local host_details g_http_proxy;
// Serve the next transfer only: every transfer object empties them when it goes.
extern thread_local header_map g_http_custom_headers;
extern thread_local int32_t g_http_response_code;
// Every header line of the last transfer as received, CR LF kept.
extern thread_local std::string g_http_response_headers;
// Headers written into every mail message of the thread.
extern thread_local header_map g_smtp_custom_headers;
