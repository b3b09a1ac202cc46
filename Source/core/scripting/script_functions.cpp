#include "core/scripting/script_functions.h"

#include "core/external_call.h"
#include "core/host_bridge.h"
#include "core/scripting/host_scripts.h"
#include "core/results.h"
#include "core/scripting/sql_command.h"

VL_EXTERNAL_FUNCTION(VL_ScriptExecute) {
  (void)function_id;
  return run_external([&]() -> fmx::errcode {
    const uint32_t count = parameters.Size();
    auto script_name = text_parameter(parameters, 0);
    auto file_name = text_parameter(parameters, 1);
    // Only a call with all three arguments passes a script parameter.
    fmx::DataUniquePtr parameter;
    if (count == 3) parameter = text_value(parameters.AtAsText(2));
    const fmx::errcode code = ExecuteScript(*script_name, *file_name, *parameter, environment);
    SetResult(static_cast<double>(code), result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_FileMakerSQL) {
  (void)function_id;
  return run_external([&] {
    const uint32_t count = parameters.Size();
    auto query = text_parameter(parameters, 0);
    auto file_name = count == 4 ? text_parameter(parameters, 3) : fmx::TextUniquePtr();
    VLSQLCommand command(*query, *file_name);
    if (count >= 2) command.set_column_separator(parameters.AtAsText(1));
    if (count >= 3) command.set_row_separator(parameters.AtAsText(2));
    // The query's host code is recorded as the last error by execute.
    command.execute(environment);
    SetResult(*command.get_text_result(), result);
  });
}
