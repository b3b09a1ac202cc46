// External functions over the thread's arrays, variables and stacks.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_ArraySetFromValueList);
VL_EXTERNAL_FUNCTION(VL_ArrayGetSize);
VL_EXTERNAL_FUNCTION(VL_ArrayGetValue);
VL_EXTERNAL_FUNCTION(VL_ArrayDelete);
VL_EXTERNAL_FUNCTION(VL_ArrayFind);
VL_EXTERNAL_FUNCTION(VL_ArrayChangeValue);
// 470 sets, 471 gets.
VL_EXTERNAL_FUNCTION(VL_Variable);
// 472 push, 473 pop, 474 count, 475 delete.
VL_EXTERNAL_FUNCTION(VL_Stack);
