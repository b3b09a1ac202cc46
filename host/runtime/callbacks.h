// The host functions the call structure hands to the plug-in.
#pragma once

#include "fmx/call_struct.h"

namespace vlhost::rt {

fmx::errcode start_script_callback(const fmx::Text* file_name, const fmx::Text* script_name,
                                   uint8_t control, const fmx::Data* parameter);
fmx::errcode current_env_callback(fmx::ExprEnv* env);

}  // namespace vlhost::rt
