/*
 * Splits a URL into the base URI and the raw query that an OAuth signature covers.
 * oauth_request_uri cuts off the fragment and the query, separates scheme, authority and path,
 * normalises them with the helpers here and joins them again. The result has to match the request
 * as libcurl sends it, because a server that rebuilds a different URI computes a different
 * signature. No state is kept between calls.
 */
#include "net/oauth_request_uri.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The last segment of the output goes, with the "/" before it.
void drop_last_segment(std::string& output) {
  // With no slash left the output is simply emptied, so a ".." above the root has no effect:
  // "/../a" gives "/a".
  const size_t slash = output.rfind('/');
  output.erase(slash == std::string::npos ? 0 : slash);
}

// "host:port" with its port as a number, none when it is the scheme's own or empty.
std::string without_default_port(const std::string& scheme, const std::string& host_port) {
  const size_t colon = host_port.rfind(':');
  const size_t bracket = host_port.rfind(']');  // an IPv6 literal's colons are no port
  if (colon == std::string::npos || (bracket != std::string::npos && bracket > colon))
    return host_port;
  // libcurl reads the port as a number, and its Host header says it without leading zeros.
  std::string port = host_port.substr(colon + 1);
  const size_t significant = port.find_first_not_of('0');
  // "0080" becomes "80", which http then drops, while "08080" becomes "8080" and stays. A port of
  // zeros only keeps one of them.
  if (!port.empty()) port = significant == std::string::npos ? "0" : port.substr(significant);
  if (port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
    return host_port.substr(0, colon);
  return host_port.substr(0, colon + 1) + port;
}

}  // namespace

std::string remove_dot_segments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (starts_with(input, "../")) {
      input.erase(0, 3);
    } else if (starts_with(input, "./")) {
      input.erase(0, 2);
    } else if (starts_with(input, "/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (starts_with(input, "/../")) {
      input.erase(0, 3);
      drop_last_segment(output);
    } else if (input == "/..") {
      input = "/";
      drop_last_segment(output);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      const size_t end = input.find('/', 1);
      // Moves one segment along with its leading slash, which is why the search starts at 1. When
      // no further slash exists, npos takes the whole rest, so the loop ends.
      output += input.substr(0, end);
      input.erase(0, end);
    }
  }
  return output;
}

OAuthRequestUri oauth_request_uri(const std::string& url, bool path_as_is) {
  // The fragment goes first, since a "?" behind the "#" belongs to it.
  const std::string sent = url.substr(0, url.find('#'));
  const size_t question = sent.find('?');
  OAuthRequestUri uri;
  if (question != std::string::npos) uri.query = sent.substr(question + 1);
  const std::string before_query = sent.substr(0, question);
  const size_t separator = before_query.find("://");
  if (separator == std::string::npos) {
    uri.base = before_query;
    return uri;
  }
  const std::string scheme = lower(before_query.substr(0, separator));
  const size_t authority_start = separator + 3;
  const size_t path_start = std::min(before_query.find('/', authority_start), before_query.size());
  std::string authority = before_query.substr(authority_start, path_start - authority_start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string path = before_query.substr(path_start);
  if (!path_as_is) path = remove_dot_segments(path);
  if (path.empty()) path = "/";
  uri.base = scheme + "://" + without_default_port(scheme, lower(authority)) + path;
  return uri;
}
