// External functions over carriage-return separated value lists.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_ValuesUnique);
VL_EXTERNAL_FUNCTION(VL_ValuesFilterOut);
VL_EXTERNAL_FUNCTION(VL_ValuesContainsDuplicates);
VL_EXTERNAL_FUNCTION(VL_ValuesSort);
VL_EXTERNAL_FUNCTION(VL_ValuesTimesDuplicated);
VL_EXTERNAL_FUNCTION(VL_ValuesTrim);
