/*
 * Signs outgoing requests and obtains the token pairs used for signing. sign_url checks that the
 * signature can cover the request, has oauth_sign_request compute it and leaves the result in
 * g_http_custom_headers, so it has to run before the transfer that carries it. oauth_request
 * instead posts the protocol parameters in the form body, and parse_reply stores the pair it gets
 * back in the object, where VLOAuth::sign_url later reads the access pair. Signing failures are
 * reported as return codes, not exceptions.
 */
#include "net/oauth_signers.h"

#include <cstddef>  // liboauth's header needs size_t declared first
#include <oauth.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "net/curl_request.h"
#include "net/form_encoding.h"
#include "net/oauth_signing.h"
#include "net/transfer_state.h"
#include "net/xero_keys.h"

namespace {

const char* const kTokenName = "oauth_token";
const char* const kSecretName = "oauth_token_secret";

// Form-encoded parameters only: unreserved characters, "%XX", "+", "=", "&". Anything else
// is a body the signature could not cover as sent.
bool is_form_body(const std::string& parameters) {
  if (!parameters.empty() && parameters.front() == '@') return false;  // a file
  if (parameters.find("=@") != std::string::npos) return false;         // file parts
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(parameters[i]);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' ||
        c == '=' || c == '&')
      continue;
    // Both hex digits must lie inside the text: in "a=%4" the "%" is at index 2 and 2 + 2 is not
    // below the size 4, so the body is refused.
    if (c == '%' && i + 2 < parameters.size() &&
        std::isxdigit(static_cast<unsigned char>(parameters[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(parameters[i + 2]))) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

// What a signature covers: the URL's query and a form body. A raw body (any PUT) or an
// FTP transfer (no method, no header to carry the signature) would go out uncovered.
bool signature_covers(const std::string& parameters, const std::string& method) {
  // An empty body counts as a form, so a plain GET passes and only its URL is signed.
  return !method.empty() && method != "PUT" && is_form_body(parameters);
}

// Signs into the thread's Authorization header for the next transfer.
int sign_into_header(const std::string& url, const std::string& parameters,
                     const std::string& method, OAuthSignatureMethod signature,
                     const OAuthKeys& keys) {
  try {
    // The two empty arguments let the signer make a fresh nonce and timestamp. The path-as-is
    // setting comes from the same curl options, so that dot segments are signed the way they are
    // sent.
    g_http_custom_headers["Authorization"] =
        oauth_sign_request(url, parameters, method, signature, keys, {}, {},
                           curl_path_as_is(g_curl_options))
            .authorization;
    return 0;
  } catch (const std::exception&) {
    return 2;
  }
}

}  // namespace

VLOAuth::VLOAuth(std::string consumer_key, std::string consumer_secret)
    : consumer_key_(std::move(consumer_key)), consumer_secret_(std::move(consumer_secret)) {}

int VLOAuth::sign_url(std::string& url, std::string& parameters, const std::string& method) {
  if (!signature_covers(parameters, method)) return 2;
  // Until an access pair has been stored both token fields are empty, and the signer then passes
  // liboauth no token.
  return sign_into_header(url, parameters, method, OAuthSignatureMethod::kHmacSha1,
                          {consumer_key_, consumer_secret_, access_key_, access_secret_});
}

int VLOAuth::oauth_request(const std::string& url, const std::string& request_key,
                           const std::string& request_secret) {
  OAuthSignedRequest signed_request;
  try {
    signed_request = oauth_sign_request(url, "", "POST", OAuthSignatureMethod::kHmacSha1,
                                        {consumer_key_, consumer_secret_, request_key,
                                         request_secret});
  } catch (const std::exception&) {
    return 2;
  }
  // The signed URL has lost its query; those parameters travel in the form body together with the
  // protocol ones and the signature.
  const std::string reply = http_request(signed_request.url, signed_request.form_body);
  if (reply.empty()) return 3;
  // An empty request key marks the first step of the exchange, so the reply fills the request
  // pair; otherwise it fills the access pair.
  const bool failed = request_key.empty()
                          ? parse_reply(reply, request_key_, request_secret_)
                          : parse_reply(reply, access_key_, access_secret_);
  return failed ? 1 : 0;
}

std::string VLOAuth::http_request(const std::string& url, const std::string& post_arguments) {
  try {
    VLCurl curl(url, post_arguments.empty() ? vl_http_get : vl_http_post, {}, {}, {},
                post_arguments, {});
    const std::vector<char> body = curl.download();
    return {body.begin(), body.end()};
  } catch (const VLCurl_Exception&) {
    // A failed transfer looks like an empty reply, which oauth_request turns into 3.
    return {};
  }
}

bool VLOAuth::parse_reply(const std::string& reply, std::string& key, std::string& secret) {
  std::map<std::string, std::string> pairs;
  size_t count = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(reply.find('&', start), reply.size());
    const std::string piece = reply.substr(start, end - start);
    if (!piece.empty()) {  // empty pieces ("a=1&&b=2") are no parameters
      ++count;
      const size_t equals = piece.find('=');
      pairs[FormDecoded(piece.substr(0, equals))] =
          equals == std::string::npos ? std::string() : FormDecoded(piece.substr(equals + 1));
    }
    if (end == reply.size()) break;
    start = end + 1;
  }
  const auto token = pairs.find(kTokenName);
  const auto token_secret = pairs.find(kSecretName);
  // Pieces are counted apart from the map because a repeated name overwrites its entry: two
  // "oauth_token" and one "oauth_token_secret" leave two entries but a count of 3, and the reply
  // is refused. A trailing "&" adds nothing to the count.
  const bool found = count == 2 && token != pairs.end() && token_secret != pairs.end();
  if (found) {
    key = token->second;
    secret = token_secret->second;
  }
  return !found;
}

VLXero::VLXero(std::string consumer_key, std::string private_key_pem)
    : VLOAuth(std::move(consumer_key), std::move(private_key_pem)) {}

int VLXero::sign_url(std::string& url, std::string& parameters, const std::string& method) {
  // The key is tested before signing because liboauth's RSA signer does not fail cleanly on a key
  // it cannot read.
  if (!signature_covers(parameters, method) || !is_rsa_signing_key(consumer_secret_)) return 2;
  // The token secret stays empty, as RSA-SHA1 signs with the private key held in consumer_secret_.
  // The stored access pair plays no part here.
  return sign_into_header(url, parameters, method, OAuthSignatureMethod::kRsaSha1,
                          {consumer_key_, consumer_secret_, consumer_key_, ""});
}
