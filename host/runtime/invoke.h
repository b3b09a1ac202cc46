#pragma once

#include <vector>

#include "objects.h"
#include "vlhost/evaluator.h"

namespace vlhost::rt {

// Calls an external function (or step callback) with a fresh environment of the current
// session, the arguments and the result value. Exceptions are the plug-in's fault; they are
// not caught here.
fmx::errcode invoke(fmx_ExtPluginType function, int16_t number, DataVectObj& arguments,
                    DataObj& result, const EvalContext& context);

}  // namespace vlhost::rt
