// Version texts, the thread's last errors and the numeric constants.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_Version);
VL_EXTERNAL_FUNCTION(VL_VersionAutoUpdate);
// 153: the last error, 155: the last DDL error. Reading them clears nothing.
VL_EXTERNAL_FUNCTION(VL_GetLastError);
// The number it is called as, modulo 1000.
VL_EXTERNAL_FUNCTION(VL_NumericConstants);
