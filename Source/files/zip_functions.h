// External functions that pack files and folders into zip archives and extract them.
#pragma once

#include "core/external_function.h"

// 170: extracts an archive into a folder (default: the archive's own folder).
VL_EXTERNAL_FUNCTION(VL_Unzip);
// 171: packs files and folders, one path per line, into an archive.
VL_EXTERNAL_FUNCTION(VL_Zip);
