#include "net/oauth_functions.h"

#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/x509_certificate.h"
#include "net/xero_keys.h"

VL_EXTERNAL_FUNCTION(VL_XeroGenerateKeys_Deprecated) {
  return run_external([&] {
    static const char* const kFields[] = {"O", "OU", "C", "ST", "L", "CN", "emailAddress"};
    VLX509 certificate;
    uint32_t i = 0;
    for (const char* field : kFields)
      certificate.add_name_entry(field, ParameterAsUTF8String(parameters, i++));
    SetResult(xero_generate_key_pair(certificate), result);
  });
}
