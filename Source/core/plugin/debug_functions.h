// The debug report as an external function.
#pragma once

#include "core/external_function.h"

// 134: the report as JSON text; its error codes are those from before this call.
VL_EXTERNAL_FUNCTION(VL_DebugInformation);
