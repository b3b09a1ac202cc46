// OAuth 1.0 (RFC 5849) request signing over liboauth: the request's own parameters and the
// protocol parameters signed together, as the Authorization header or as a form body.
// liboauth does the protocol work; the nonce comes from OpenSSL's random generator, never
// from liboauth's rand() seeded with the time.
#pragma once

#include <string>

enum class OAuthSignatureMethod { kHmacSha1, kRsaSha1 };

struct OAuthKeys {
  std::string consumer_key;
  std::string consumer_secret;  // for RSA-SHA1: the private key as PKCS#8 PEM
  std::string token_key;        // empty: none
  std::string token_secret;
};

struct OAuthSignedRequest {
  std::string url;            // the base string URI: without its query, normalised
  std::string authorization;  // "OAuth " and the protocol parameters the signer added,
                              // name="value", ", " (none that the query or body holds)
  std::string form_body;      // every parameter, the protocol ones included, form-encoded
};

// 32 hex digits from a cryptographic random source.
std::string oauth_nonce();

// Signs `method` (GET, POST, PUT, PATCH, DELETE) of the URL (its query included) and the
// form parameters ("a=1&b=2", may be empty), each parameter once, for the URI the request
// goes to (RFC 5849, 3.4.1.2: scheme and host in lower case, no default port, no fragment,
// the path with its dot segments removed unless libcurl is to send it as is). The nonce
// and timestamp are made when empty (and not added when the request holds one). A failure
// of the signer raises std::runtime_error.
OAuthSignedRequest oauth_sign_request(const std::string& url, const std::string& form_parameters,
                                      const std::string& method, OAuthSignatureMethod signature,
                                      const OAuthKeys& keys, std::string nonce = {},
                                      const std::string& timestamp = {}, bool path_as_is = false);
