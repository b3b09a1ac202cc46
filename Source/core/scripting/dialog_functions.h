// Dialog, picker, progress and file-opening functions. None is registered on this
// platform; called anyway they answer as the platform's stubs do. Those that would show
// something are refused on a server (error 3, as VL_NotImplemented).
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_FileSelect);
VL_EXTERNAL_FUNCTION(VL_FolderSelect);
VL_EXTERNAL_FUNCTION(VL_FileSaveDialog);
VL_EXTERNAL_FUNCTION(VL_DialogDisplay);
// No result; answer the progress display's code directly.
VL_EXTERNAL_FUNCTION(VL_DialogProgress);
VL_EXTERNAL_FUNCTION(VL_DialogProgressUpdate);
VL_EXTERNAL_FUNCTION(VL_FileOpen);
VL_EXTERNAL_FUNCTION(VL_GetSystemDrive);
