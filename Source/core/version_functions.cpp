/*
 * Answers version texts, the calling thread's stored error codes, and numbers taken from the
 * function's own id.
 */
#include "core/version_functions.h"

#include "core/external_call.h"
#include "core/results.h"
#include "core/thread_state.h"

VL_EXTERNAL_FUNCTION(VL_Version) { return TextConstantFunction(L"4.1.4", result); }

VL_EXTERNAL_FUNCTION(VL_VersionAutoUpdate) { return TextConstantFunction(L"04010404", result); }

VL_EXTERNAL_FUNCTION(VL_GetLastError) {
  return code_of([&] {
    SetResult(static_cast<double>(function_id == 155 ? g_last_ddl_error : g_last_error), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_NumericConstants) {
  // One body can serve many constants because the id carries the value: 1007 would answer 7.
  return run_external([&] { SetResult(static_cast<double>(function_id % 1000), result); });
}
