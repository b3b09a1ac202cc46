// External functions over the platform layer: clipboard, stored preferences, opening a
// URL and the machine's name.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_ClipboardGetText);
VL_EXTERNAL_FUNCTION(VL_ClipboardSetText);
VL_EXTERNAL_FUNCTION(VL_ClipboardGetFile);
// 0 (and nothing placed) when the type is empty.
VL_EXTERNAL_FUNCTION(VL_ClipboardSetFile);
// Not registered here: an empty text, answering its code directly.
VL_EXTERNAL_FUNCTION(VL_ClipboardFormats);
VL_EXTERNAL_FUNCTION(VL_OpenURL);
VL_EXTERNAL_FUNCTION(VL_PreferenceSet);
// 161 reads the preference; every other number deletes it.
VL_EXTERNAL_FUNCTION(VL_Preference);
VL_EXTERNAL_FUNCTION(VL_GetMachineName);
