// External functions: regular expressions and number vectors.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_RegularExpression);
VL_EXTERNAL_FUNCTION(VL_VectorDotProduct);
VL_EXTERNAL_FUNCTION(VL_Vector_EuclideanDistance);
