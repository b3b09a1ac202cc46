// Text files in the thread's selected encoding: read, write, count patterns, and select the
// encoding.
#pragma once

#include "core/external_function.h"

// 110: path or container {; start; end; delimiter}. The text, or an extract of it.
VL_EXTERNAL_FUNCTION(VL_FileReadText);
// 111: path; text {; append}. The write's error number.
VL_EXTERNAL_FUNCTION(VL_FileWriteText);
// 140 (retired): container or name; text {; append}. A "FILE" container of the text.
VL_EXTERNAL_FUNCTION(VL_WriteTextFileToContainer_Deprecated);
// 178: paths; patterns (one per line). One count per pattern, one per line.
VL_EXTERNAL_FUNCTION(VL_FilePatternCount);
// 174: {encoding}. 0 when iconv knows the name, else the error number.
VL_EXTERNAL_FUNCTION(VL_SetTextEncoding);
