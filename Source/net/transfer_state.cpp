/*
 * Defines the per-thread transfer state; a new thread starts with empty settings and response code
 * 0.
 */
#include "net/transfer_state.h"

thread_local curl_options g_curl_options;
thread_local host_details g_http_proxy;
thread_local header_map g_http_custom_headers;
thread_local int32_t g_http_response_code = 0;
thread_local std::string g_http_response_headers;
thread_local header_map g_smtp_custom_headers;
