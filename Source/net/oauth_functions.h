// External functions of OAuth and Xero request signing.
#pragma once

#include "core/external_function.h"

// 321: obtains an OAuth request pair (3 parameters) or access pair (4-5) and installs the
// HMAC-SHA1 signer; an empty URL removes the signer.
VL_EXTERNAL_FUNCTION(VL_OAuthRequestAccessToken_Deprecated);
// 330: installs the Xero signer (consumer key, private key PEM); an empty key removes it.
VL_EXTERNAL_FUNCTION(VL_XeroSetTokens_Deprecated);
// 331: a new RSA key pair and its self-signed certificate, as PEM text.
VL_EXTERNAL_FUNCTION(VL_XeroGenerateKeys_Deprecated);
