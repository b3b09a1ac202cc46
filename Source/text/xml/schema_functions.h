// External functions of schema validation and canonical XML.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_XMLValidate);
VL_EXTERNAL_FUNCTION(VL_XML_Canonical);
