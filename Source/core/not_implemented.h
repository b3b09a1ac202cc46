#pragma once

#include "core/external_function.h"

// Answers error 3 (not available here) for every number it serves; keeps an earlier code.
VL_EXTERNAL_FUNCTION(VL_NotImplemented);
