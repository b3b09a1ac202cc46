// JavaScript from a calculation.
#pragma once

#include "core/external_function.h"

// 600: the completion value of a script, or the text of its error (not an error code).
VL_EXTERNAL_FUNCTION(VL_EvaluateJavaScript);
