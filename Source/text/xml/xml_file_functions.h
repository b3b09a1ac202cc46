// External functions of the XML file tools.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_XMLParse);
VL_EXTERNAL_FUNCTION(VL_XMLStripNodes);
VL_EXTERNAL_FUNCTION(VL_SplitVLFileNodes);
VL_EXTERNAL_FUNCTION(VL_StripInvalidUTF16CharactersFromXMLFile);
