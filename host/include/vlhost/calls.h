// Calling registered plug-in functions and script steps as the host does.
#pragma once

#include <string>
#include <vector>

#include "fmx/types.h"
#include "vlhost/value.h"

namespace vlhost {

struct CallOutcome {
  fmx::errcode code = 0;  // the function's answer; kNotRegistered when there is none
  Value result;
};

constexpr fmx::errcode kNotRegistered = 3;

// Calls an external function directly with its number, a fresh environment of the current
// session and the arguments.
CallOutcome call_external(fmx_ExtPluginType function, int16_t number,
                          const std::vector<Value>& arguments);
// The same, taking the arguments' values over instead of copying them.
CallOutcome call_external(fmx_ExtPluginType function, int16_t number,
                          std::vector<Value>&& arguments);
// Calls the function registered under `name` (any case) with its registered number; the
// argument range is not checked here (the evaluator does that for calculations).
CallOutcome call_function(const std::string& name, const std::vector<Value>& arguments);
// Calls the script step registered as (plugin_id, number) on the calling thread.
CallOutcome perform_script_step(const std::string& plugin_id, int16_t number,
                                const std::vector<Value>& arguments);

}  // namespace vlhost
