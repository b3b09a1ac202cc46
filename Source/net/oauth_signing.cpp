#include "net/oauth_signing.h"

#include <cstddef>  // liboauth's header needs size_t declared first
#include <oauth.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <stdexcept>

#include "crypto/hex.h"

namespace {

constexpr std::size_t kNonceBytes = 16;

// liboauth's parameter array, freed with it.
struct ParameterArray {
  int count = 0;
  char** values = nullptr;
  ParameterArray() = default;
  ParameterArray(const ParameterArray&) = delete;
  ParameterArray& operator=(const ParameterArray&) = delete;
  ~ParameterArray() { oauth_free_array(&count, &values); }
  void add(const std::string& parameter) {
    oauth_add_param_to_array(&count, &values, parameter.c_str());
  }
};

// A string liboauth allocated, as a std::string; null is a failure of the signer.
std::string take(char* text) {
  if (text == nullptr) throw std::runtime_error("OAuth signing failed");
  std::string copy(text);
  std::free(text);
  return copy;
}

// A signer that fails leaves no signature, an empty one, or (liboauth's RSA signer with a
// key it cannot read) the text its printf makes of a null pointer.
bool signature_present(const ParameterArray& parameters) {
  const std::string name = "oauth_signature=";
  for (int i = 1; i < parameters.count; ++i) {
    const std::string parameter = parameters.values[i];
    if (parameter.compare(0, name.size(), name) == 0)
      return parameter.size() > name.size() && parameter != name + "(null)" &&
             parameter != name + "%28null%29";
  }
  return false;
}

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

std::string oauth_nonce() {
  unsigned char bytes[kNonceBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return hex_lower(bytes, sizeof bytes);
}

OAuthSignedRequest oauth_sign_request(const std::string& url, const std::string& form_parameters,
                                      const std::string& method, OAuthSignatureMethod signature,
                                      const OAuthKeys& keys, std::string nonce,
                                      const std::string& timestamp) {
  std::string text = url;
  if (!form_parameters.empty())
    text += (url.find('?') == std::string::npos ? "?" : "&") + form_parameters;
  ParameterArray parameters;
  parameters.count = oauth_split_url_parameters(text.c_str(), &parameters.values);
  if (parameters.count < 1) throw std::runtime_error("no URL to sign");
  // liboauth adds a nonce and a timestamp only when the request holds none.
  parameters.add("oauth_nonce=" + (nonce.empty() ? oauth_nonce() : nonce));
  if (!timestamp.empty()) parameters.add("oauth_timestamp=" + timestamp);
  oauth_sign_array2_process(&parameters.count, &parameters.values, nullptr,
                            signature == OAuthSignatureMethod::kRsaSha1 ? OA_RSA : OA_HMAC,
                            method.c_str(), keys.consumer_key.c_str(),
                            keys.consumer_secret.c_str(), or_null(keys.token_key),
                            or_null(keys.token_secret));
  if (!signature_present(parameters)) throw std::runtime_error("OAuth signing failed");

  OAuthSignedRequest signed_request;
  signed_request.url = parameters.values[0];
  // 2: only the protocol parameters; 4: values in double quotes (the header form).
  signed_request.authorization =
      "OAuth " + take(oauth_serialize_url_sep(parameters.count, 1, parameters.values,
                                              const_cast<char*>(", "), 6));
  signed_request.form_body = take(oauth_serialize_url_sep(parameters.count, 1, parameters.values,
                                                          const_cast<char*>("&"), 0));
  return signed_request;
}
