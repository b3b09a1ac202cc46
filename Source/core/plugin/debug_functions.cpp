#include "core/plugin/debug_functions.h"

#include <ctime>

#include "core/plugin/debug_report.h"
#include "core/external_call.h"
#include "core/results.h"
#include "core/thread_state.h"

VL_EXTERNAL_FUNCTION(VL_DebugInformation) {
  // Read before run_external clears them: the report shows the previous call's codes.
  DebugReportContext context;
  context.last_error = g_last_error;
  context.last_ddl_error = g_last_ddl_error;
  return run_external([&] {
    context.file_id = static_cast<uint64_t>(environment.FileID());
    context.session_id = static_cast<uint64_t>(environment.SessionID());
    context.date = report_date(std::time(nullptr));
    SetResult(debug_information(context), result);
  });
}
