// Functions that set what later transfers of the thread pick up (headers, proxy, options)
// and read what the last transfer left behind (code, headers, trace).
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_HTTP_ResponseCode);
VL_EXTERNAL_FUNCTION(VL_HTTP_ResponseHeaders);
VL_EXTERNAL_FUNCTION(VL_Net_Set_Header);
VL_EXTERNAL_FUNCTION(VL_HTTP_SetProxy);
VL_EXTERNAL_FUNCTION(VL_CurlSetOption);
VL_EXTERNAL_FUNCTION(VL_CurlTrace);
