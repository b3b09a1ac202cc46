// File and folder operations for the host: create, delete, test, move, copy, list, size and
// date. Failures give the platform's error number.
#pragma once

#include "core/external_function.h"

// 107, 108, 118, 119: the error number as the result, 0 on success.
VL_EXTERNAL_FUNCTION(VL_FolderCreate);
VL_EXTERNAL_FUNCTION(VL_FileDelete);
VL_EXTERNAL_FUNCTION(VL_FileMove);
VL_EXTERNAL_FUNCTION(VL_FileCopy);
// 109: 1 when the path exists (links followed), else 0.
VL_EXTERNAL_FUNCTION(VL_FileExists);
// 121: folder; type filter (1); recurse (false); full paths (false); include hidden (true).
VL_EXTERNAL_FUNCTION(VL_FileListFolder);
// 126: bytes of a file or of everything below a folder.
VL_EXTERNAL_FUNCTION(VL_FileSize);
// 127: last modification as a host timestamp (local time).
VL_EXTERNAL_FUNCTION(VL_FileModificationTimestamp);
