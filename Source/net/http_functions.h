// HTTP and FTP transfer functions: each builds one transfer object for the call, runs one
// operation and turns the body into the result.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_HTTP_GET);
VL_EXTERNAL_FUNCTION(VL_HTTP_GET_File);
VL_EXTERNAL_FUNCTION(VL_HTTP_POST_PUT_PATCH);
VL_EXTERNAL_FUNCTION(VL_HTTP_DELETE);
VL_EXTERNAL_FUNCTION(VL_FTP_Upload);
VL_EXTERNAL_FUNCTION(VL_FTP_Delete);
