// Registry operations behind the FM_ExprEnv_Register* functions.
#pragma once

#include "vlhost/registry.h"

namespace vlhost::rt {

fmx::errcode add_function(FunctionInfo info);
fmx::errcode remove_function(const std::string& plugin_id, int16_t number);
fmx::errcode add_script_step(ScriptStepInfo info);
fmx::errcode remove_script_step(const std::string& plugin_id, int16_t number);

// A missing entry.
constexpr fmx::errcode kNotRegistered = 3;

}  // namespace vlhost::rt
