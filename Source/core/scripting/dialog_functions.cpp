#include "core/scripting/dialog_functions.h"

#include <algorithm>

#include "core/external_call.h"
#include "core/host_connection.h"
#include "core/scripting/host_scripts.h"
#include "core/not_implemented.h"
#include "core/parameters.h"
#include "core/results.h"
#include "platform/linux/platform_hooks.h"

namespace {

bool on_server() { return RunningOnServer(); }

std::wstring wide(const fmx::DataVect& parameters, uint32_t i) {
  return ParameterAsWideString(parameters, i);
}

// Answers the work's code itself (after clearing the last error), not -1.
template <class Work>
fmx::errcode run_direct(Work&& work) {
  NoError();
  return MapError(code_of(std::forward<Work>(work)), true);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_FileSelect) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_external(
      [&] { SetResult(SelectFile(wide(parameters, 0), wide(parameters, 1)), result); });
}

VL_EXTERNAL_FUNCTION(VL_FolderSelect) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_external(
      [&] { SetResult(SelectFolder(wide(parameters, 0), wide(parameters, 1)), result); });
}

VL_EXTERNAL_FUNCTION(VL_FileSaveDialog) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_external([&] {
    SetResult(SaveFileDialog(wide(parameters, 0), wide(parameters, 1), wide(parameters, 2)),
              result);
  });
}

VL_EXTERNAL_FUNCTION(VL_DialogDisplay) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_external([&] {
    const int button = DisplayDialog(wide(parameters, 0), wide(parameters, 1), wide(parameters, 2),
                                     wide(parameters, 3), wide(parameters, 4));
    SetResult(static_cast<double>(button), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_DialogProgress) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_direct([&] {
    const bool allow_abort = AllowUserAbort(environment);
    return DisplayProgressDialog(wide(parameters, 0), wide(parameters, 1),
                                 ParameterAsLong(parameters, 2, 0), allow_abort);
  });
}

VL_EXTERNAL_FUNCTION(VL_DialogProgressUpdate) {
  if (on_server()) return VL_NotImplemented(function_id, environment, parameters, result);
  return run_direct([&] {
    const int64_t value = std::max<int64_t>(ParameterAsLong(parameters, 0, 0), 0);
    return UpdateProgressDialog(value, wide(parameters, 1));
  });
}

VL_EXTERNAL_FUNCTION(VL_FileOpen) {
  return run_external([&] { SetResult(OpenFile(wide(parameters, 0)) ? 1.0 : 0.0, result); });
}

VL_EXTERNAL_FUNCTION(VL_GetSystemDrive) {
  return run_external([&] { SetResult(get_system_drive(), result); });
}
