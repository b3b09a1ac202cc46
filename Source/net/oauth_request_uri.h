// The request URI as an OAuth 1.0 signature covers it (RFC 5849, 3.4.1.2): the base
// string URI, and apart from it the query whose parameters are signed with the body's.
#pragma once

#include <string>

struct OAuthRequestUri {
  std::string base;   // scheme and host in lower case, no default port, no user, no fragment
  std::string query;  // as written, without its "?"
};

// The URI of the request libcurl sends for the URL: the path with its "." and ".." segments
// removed as libcurl removes them (unless it is to send the path as is), "/" for none. A URL
// without "://" is left as it is, its query apart.
OAuthRequestUri oauth_request_uri(const std::string& url, bool path_as_is = false);

// RFC 3986, 5.2.4.
std::string remove_dot_segments(std::string path);
