/*
 * Answers the host -1 without clearing the last error first.
 */
#include "core/not_implemented.h"

#include "core/errors.h"

VL_EXTERNAL_FUNCTION(VL_NotImplemented) { return MapError(vl_code::kNotAvailable); }
