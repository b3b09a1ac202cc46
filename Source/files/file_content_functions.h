// Moving bytes between host values and files: export a value to a file, import a file as a
// container.
#pragma once

#include "core/external_function.h"

// 176: value {; path}. Writes the value's bytes to the path, or with one parameter to a new
// temporary file; the result is the path written, the code the write's error number.
VL_EXTERNAL_FUNCTION(VL_ExportFieldContents);
// 177: path {; compress}. A container of the file's bytes, "ZLIB" when compressed.
VL_EXTERNAL_FUNCTION(VL_FileImport);
