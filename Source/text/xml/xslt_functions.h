// External functions of XSLT and XPath.
#pragma once

#include "core/external_function.h"

VL_EXTERNAL_FUNCTION(VL_XSLTApply);
VL_EXTERNAL_FUNCTION(VL_XPath);
