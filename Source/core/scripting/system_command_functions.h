// The external command runner's function. Not registered on this platform.
#pragma once

#include "core/external_function.h"

// 1 command line; 2 time-out in milliseconds (default -1: none). The command's output.
VL_EXTERNAL_FUNCTION(VL_ExecuteSystemCommand);
