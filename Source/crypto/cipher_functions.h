// External functions of named ciphers and RSA signatures.
#pragma once

#include "core/external_function.h"

// 502: the RSA signature of the data, as Base64 text or a "FILE" container.
VL_EXTERNAL_FUNCTION(VL_SignatureGenerateRSA);
// 503: 1 when the signature of the data is correct for the public key, else 0.
VL_EXTERNAL_FUNCTION(VL_SignatureVerifyRSA);
// 504 and 505: the data encrypted or decrypted with a named cipher, as upper-case hex text
// or a "FILE" container.
VL_EXTERNAL_FUNCTION(VL_CipherEncrypt);
VL_EXTERNAL_FUNCTION(VL_CipherDecrypt);
