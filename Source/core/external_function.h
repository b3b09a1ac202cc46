// The signature every external function has: the number it was called for, the host's
// evaluation environment, the parameters and the result.
#pragma once

#include "fmx/fmx.h"

#define VL_EXTERNAL_FUNCTION(name)                                                       \
  fmx::errcode name(int16_t function_id, const fmx::ExprEnv& environment,                \
                    const fmx::DataVect& parameters, fmx::Data& result)
