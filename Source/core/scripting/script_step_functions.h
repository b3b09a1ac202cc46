// Plug-in script steps that a database defines (a calculation with numbered placeholders
// per step number), and the list of variables a calculation uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/external_function.h"

// This thread's installed steps: step number to calculation (UTF-8). Read by the debug
// report.
extern thread_local std::map<int16_t, std::string> g_script_steps;

// Flags every step is registered with.
constexpr uint32_t kScriptStepFlags = 0x7E;

// 850: registers a step with the host and keeps its calculation.
VL_EXTERNAL_FUNCTION(VL_ScriptStepInstall);
// 851: unregisters a step and forgets its calculation.
VL_EXTERNAL_FUNCTION(VL_ScriptStepRemove);
// 852 and every installed step (called with the step's number): evaluates the step's
// calculation with its parameters filled in.
VL_EXTERNAL_FUNCTION(VL_ScriptStepPerform);
// 116: the variable names a calculation or script text uses, without repeats.
VL_EXTERNAL_FUNCTION(VL_ExtractScriptVariables);
