// External functions of message digests, HMAC and XOR.
#pragma once

#include "core/external_function.h"

// 154: the digest of a text, as hex or Base64.
VL_EXTERNAL_FUNCTION(VL_MessageDigest);
// 550: the keyed digest (HMAC) of a message.
VL_EXTERNAL_FUNCTION(VL_HMAC_Deprecated);
// 800: each byte of the text combined with the key's low byte, as lower-case hex.
VL_EXTERNAL_FUNCTION(VL_XOR);
