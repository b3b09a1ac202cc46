// External functions of Base64 (retired, kept for databases that still call them).
#pragma once

#include "core/external_function.h"

// 172: Base64 text decoded to text, or to a "FILE" container when a file name is given.
VL_EXTERNAL_FUNCTION(VL_Base64_Decode_Deprecated);
// 173 (standard alphabet) and 175 (URL-safe): the data's bytes as Base64 text.
VL_EXTERNAL_FUNCTION(VL_Base64_Encode_Deprecated);
