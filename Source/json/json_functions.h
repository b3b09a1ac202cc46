// The JSON external functions: a path query and an encoder over the plug-in's own JSON
// library, the description of the last JSON error, and an array size through Poco.
#pragma once

#include <string>

#include "core/external_function.h"

// The description of the last failed path query or encoding on this thread.
extern thread_local std::string g_json_error_description;

VL_EXTERNAL_FUNCTION(VL_JSONPath_Deprecated);
VL_EXTERNAL_FUNCTION(VL_JSON_Error_Description_Deprecated);
VL_EXTERNAL_FUNCTION(VL_JSON_ArraySize);
VL_EXTERNAL_FUNCTION(VL_JSON_Encode_Deprecated);
