// Host scripts and SQL from a calculation.
#pragma once

#include "core/external_function.h"

// 150: starts a host script; the host's code is the result and the error.
VL_EXTERNAL_FUNCTION(VL_ScriptExecute);
// 151: runs SQL through the host; a query that changes the structure waits for idle.
VL_EXTERNAL_FUNCTION(VL_FileMakerSQL);
