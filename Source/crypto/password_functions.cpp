/*
 * Hands the password (parameter 0) and the text (parameter 1) to the password cipher and stores
 * what comes back as the call's result.
 */
#include "crypto/password_functions.h"

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/password_encryption.h"

VL_EXTERNAL_FUNCTION(VL_Encrypt_AES) {
  return run_external([&] {
    SetResult(encrypt_text_with_password(ParameterAsUTF8String(parameters, 0),
                                         ParameterAsUTF8String(parameters, 1)),
              result);
  });
}

VL_EXTERNAL_FUNCTION(VL_Decrypt_AES) {
  return run_external([&] {
    // Decryption yields bytes, not a string, so this picks another SetResult overload than
    // encryption does.
    SetResult(decrypt_text_with_password(ParameterAsUTF8String(parameters, 0),
                                         ParameterAsUTF8String(parameters, 1)),
              result);
  });
}
