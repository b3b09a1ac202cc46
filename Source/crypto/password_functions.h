// External functions of password-based text encryption.
#pragma once

#include "core/external_function.h"

// 500: the stored encrypted text of a text under a password.
VL_EXTERNAL_FUNCTION(VL_Encrypt_AES);
// 501: the text a stored encrypted text holds under a password.
VL_EXTERNAL_FUNCTION(VL_Decrypt_AES);
