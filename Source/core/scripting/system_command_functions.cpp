#include "core/scripting/system_command_functions.h"

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/scripting/system_command.h"

VL_EXTERNAL_FUNCTION(VL_ExecuteSystemCommand) {
  return run_external([&] {
    const std::string command = ParameterAsUTF8String(parameters, 0);
    const int64_t timeout_ms = ParameterAsLong(parameters, 1, static_cast<uint64_t>(-1));
    SetResult(SystemCommand::run_with_popen(command, timeout_ms), result);
  });
}
