/*
 * Lets host scripts obtain or install the signer held in g_oauth and generate a key pair for it.
 * Both installing functions drop the current signer first, so an empty first parameter or a
 * failure on the way leaves none installed. A new signer is stored only once it is complete, and
 * later requests are signed through it.
 */
#include "net/oauth_functions.h"

#include <memory>
#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/x509_certificate.h"
#include "net/oauth_signers.h"
#include "net/request_signer.h"
#include "net/xero_keys.h"

VL_EXTERNAL_FUNCTION(VL_OAuthRequestAccessToken_Deprecated) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = ParameterAsUTF8String(parameters, 0);
    const std::string consumer_key = ParameterAsUTF8String(parameters, 1);
    const std::string consumer_secret = ParameterAsUTF8String(parameters, 2);
    const std::string request_key = ParameterAsUTF8String(parameters, 3);
    const std::string request_secret = ParameterAsUTF8String(parameters, 4);
    // The token request is never signed by an older signer.
    g_oauth.reset();
    if (url.empty()) {
      SetResult(std::string(), result);
      return 0;
    }
    auto signer = std::make_unique<VLOAuth>(consumer_key, consumer_secret);
    const int answer = signer->oauth_request(url, request_key, request_secret);
    if (answer != 0) {
      SetResult(std::string(), result);
      return answer;
    }
    // With three parameters no request pair was passed in, so the answer is a new request pair;
    // with more it is the access pair. Either is returned as key, CR, secret.
    const bool request_pair = parameters.Size() <= 3;
    SetResult(request_pair ? signer->request_key() + "\r" + signer->request_secret()
                           : signer->access_key() + "\r" + signer->access_secret(),
              result);
    // Reached only after a successful answer, so a signer whose token request failed is destroyed
    // with the local pointer.
    g_oauth = std::move(signer);
    return 0;
  });
}

VL_EXTERNAL_FUNCTION(VL_XeroSetTokens_Deprecated) {
  return run_external([&] {
    g_oauth.reset();
    const std::string consumer_key = ParameterAsUTF8String(parameters, 0);
    std::string key_text = ParameterAsUTF8String(parameters, 1);
    // Set before the early return, so the result is empty whether a signer is installed or
    // removed.
    SetResult(std::string(), result);
    if (consumer_key.empty()) return;
    // Host text ends its lines in CR; PEM wants LF after each.
    std::string pem;
    for (char c : key_text) {
      pem += c;
      if (c == '\r') pem += '\n';
    }
    g_oauth = std::make_unique<VLXero>(consumer_key, pem);
  });
}

VL_EXTERNAL_FUNCTION(VL_XeroGenerateKeys_Deprecated) {
  return run_external([&] {
    // The order is that of the script's parameters: "O" is read from parameter 0, "CN" from 5 and
    // "emailAddress" from 6.
    static const char* const kFields[] = {"O", "OU", "C", "ST", "L", "CN", "emailAddress"};
    VLX509 certificate;
    uint32_t i = 0;
    for (const char* field : kFields)
      certificate.add_name_entry(field, ParameterAsUTF8String(parameters, i++));
    SetResult(xero_generate_key_pair(certificate), result);
  });
}
