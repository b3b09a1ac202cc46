// External functions of OAuth and Xero request signing.
#pragma once

#include "core/external_function.h"

// 331: a new RSA key pair and its self-signed certificate, as PEM text.
VL_EXTERNAL_FUNCTION(VL_XeroGenerateKeys_Deprecated);
