// External functions that re-encode JPEG pictures.
#pragma once

#include "core/external_function.h"

// 271: a JPEG container re-encoded at a quality, scaled by a factor; 270 (hidden): fitted
// into a width and height.
VL_EXTERNAL_FUNCTION(VL_JPEGRecompress);
