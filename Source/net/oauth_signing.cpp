#include "net/oauth_signing.h"

#include <cstddef>  // liboauth's header needs size_t declared first
#include <oauth.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "crypto/hex.h"
#include "net/oauth_request_uri.h"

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
  void replace_first(const std::string& value) {
    char* copy = strdup(value.c_str());
    if (copy == nullptr) throw std::bad_alloc();
    std::free(values[0]);
    values[0] = copy;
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

std::string question_marks_encoded(const std::string& parameters) {
  std::string encoded;
  for (const char c : parameters) encoded += c == '?' ? std::string("%3F") : std::string(1, c);
  return encoded;
}

// With a null token key liboauth leaves oauth_token out, as a request for a first token pair
// needs.
const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

bool holds_parameter(const std::vector<std::string>& parameters, const std::string& name) {
  return std::any_of(parameters.begin(), parameters.end(), [&](const std::string& parameter) {
    return parameter.compare(0, name.size() + 1, name + "=") == 0 || parameter == name;
  });
}

// What the signer added: the signed parameters less the request's own (each taken once),
// so that a parameter already in the query or the body is not sent, and signed, twice.
std::vector<std::string> added_parameters(const ParameterArray& signed_parameters,
                                          std::vector<std::string> own) {
  std::vector<std::string> added;
  for (int i = 1; i < signed_parameters.count; ++i) {
    const std::string parameter = signed_parameters.values[i];
    const auto found = std::find(own.begin(), own.end(), parameter);
    if (found != own.end())
      own.erase(found);
    else
      added.push_back(parameter);
  }
  return added;
}

}  // namespace

std::string oauth_nonce() {
  unsigned char bytes[kNonceBytes];
  // Without random bytes signing stops, since a nonce must not repeat.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return hex_lower(bytes, sizeof bytes);
}

OAuthSignedRequest oauth_sign_request(const std::string& url, const std::string& form_parameters,
                                      const std::string& method, OAuthSignatureMethod signature,
                                      const OAuthKeys& keys, std::string nonce,
                                      const std::string& timestamp, bool path_as_is) {
  // The URI as the provider rebuilds it from the request it receives.
  const OAuthRequestUri uri = oauth_request_uri(url, path_as_is);
  // liboauth's split reads a "+" as a blank and an "&" as the end of a parameter in the
  // whole URL, where in the path they stand for themselves, and a "?" as a separator
  // everywhere: it is given the parameters alone, each "?" of theirs as the "%3F" it
  // decodes to, and the base string URI as it is.
  std::string text = "base";
  if (!uri.query.empty()) text += "?" + question_marks_encoded(uri.query);
  if (!form_parameters.empty())
    text += (uri.query.empty() ? "?" : "&") + question_marks_encoded(form_parameters);
  ParameterArray parameters;
  parameters.count = oauth_split_url_parameters(text.c_str(), &parameters.values);
  if (parameters.count < 1) throw std::runtime_error("no URL to sign");
  parameters.replace_first(uri.base);
  const std::vector<std::string> own(parameters.values + 1, parameters.values + parameters.count);
  // liboauth adds a nonce and a timestamp only when the request holds none.
  if (!holds_parameter(own, "oauth_nonce"))
    parameters.add("oauth_nonce=" + (nonce.empty() ? oauth_nonce() : nonce));
  if (!timestamp.empty() && !holds_parameter(own, "oauth_timestamp"))
    parameters.add("oauth_timestamp=" + timestamp);
  oauth_sign_array2_process(&parameters.count, &parameters.values, nullptr,
                            signature == OAuthSignatureMethod::kRsaSha1 ? OA_RSA : OA_HMAC,
                            method.c_str(), keys.consumer_key.c_str(),
                            keys.consumer_secret.c_str(), or_null(keys.token_key),
                            or_null(keys.token_secret));
  if (!signature_present(parameters)) throw std::runtime_error("OAuth signing failed");

  OAuthSignedRequest signed_request;
  signed_request.url = parameters.values[0];
  ParameterArray protocol;
  protocol.add(signed_request.url);  // serialised from the second entry on, as the others
  for (const std::string& parameter : added_parameters(parameters, own)) protocol.add(parameter);
  // 2: only the protocol parameters; 4: values in double quotes (the header form).
  signed_request.authorization =
      "OAuth " + take(oauth_serialize_url_sep(protocol.count, 1, protocol.values,
                                              const_cast<char*>(", "), 6));
  signed_request.form_body = take(oauth_serialize_url_sep(parameters.count, 1, parameters.values,
                                                          const_cast<char*>("&"), 0));
  return signed_request;
}
