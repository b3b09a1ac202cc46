// Makes every host call that init or a core external function makes fail in turn (the n-th
// call of each host function, for every n that occurs), with each failure status: nothing
// crashes, no exception escapes, init does not answer 62, and the functions answer as the
// error model says. Releases (the *_Delete calls) are left out: the SDK's owners cannot
// report their failure, and a release the host refuses leaves its object behind.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/plugin/entry_point.h"
#include "core/errors.h"
#include "core/thread_state.h"
#include "core/version_functions.h"
#include "net/transfer_settings_functions.h"
#include "fmx/fmx.h"
#include "json/json_functions.h"
#include "host_function_names.h"
#include "support/plugin_call.h"
#include "vlhost/fault_injection.h"
#include "vlhost/host.h"
#include "vlhost/registry.h"
#include "vlhost/value.h"

namespace {

constexpr fmx::status_t kStatuses[] = {fmx::kStatusNoMemory, fmx::kStatusFailure};

fmx::errcode code_for(fmx::status_t status) { return status == fmx::kStatusNoMemory ? 7 : -1; }

// Functions that answer a failing host call's code themselves and leave the last error.
bool answers_directly(fmx_ExtPluginType function) {
  return function == VL_Version || function == VL_VersionAutoUpdate || function == VL_GetLastError ||
         function == VL_JSON_Error_Description_Deprecated ||
         function == VL_CurlTrace;
}

// Numbers left out because a call changes the machine or the host beyond the thread's state:
// files written, moved or deleted, scripts started, script steps installed.
bool has_outside_effects(int16_t number) {
  switch (number) {
    case 107: case 108: case 111: case 118: case 119: case 176:  // files
    case 150:                                                    // scripts
    case 850: case 851: case 852:                                // script steps
      return true;
    default:
      return false;
  }
}

// Calls a registered function with each of its minimum arguments the text "1\r2\r1" (a
// number, a list and a name at once), on host objects made before the failure is armed, so
// only the function's own host calls count.
struct PreparedCall {
  explicit PreparedCall(const vlhost::FunctionInfo& f) : function(f) {
    for (int i = 0; i < f.min_args; ++i) args.push_back(vlhost::Value::text("1\r2\r1"));
    for (const auto& arg : args) parameters->PushBack(arg.data());
  }
  fmx::errcode run() { return function.function(function.number, *environment, *parameters, *result); }
  const vlhost::FunctionInfo& function;
  std::vector<vlhost::Value> args;
  fmx::ExprEnvUniquePtr environment;
  fmx::DataVectUniquePtr parameters;
  fmx::DataUniquePtr result;
};

bool is_release(std::string_view name) { return name.ends_with("_Delete"); }

// Runs attempt(name, n, status) for the n-th call of every host function but the releases,
// n = 1, 2, ... until the failure no longer fires. attempt arms the failure itself, right
// before the calls under test, and answers whether it fired.
void sweep(const std::function<bool(const char*, uint64_t, fmx::status_t)>& attempt) {
  for (const char* name : kHostFunctionNames) {
    if (is_release(name)) continue;
    for (fmx::status_t status : kStatuses)
      for (uint64_t n = 1; attempt(name, n, status); ++n) {
      }
  }
}

}  // namespace

TEST(FaultSweep, InitNeverAnswers62WhenAHostCallFails) {
  uint64_t attempts = 0;
  sweep([&](const char* name, uint64_t n, fmx::status_t status) {
    vlhost::clear_registry();
    vlhost::Host host(&FMExternCallProc);
    vlhost::fail_nth_call(name, n, status);
    const uint64_t answer = host.init();
    const bool fired = vlhost::call_failure_fired();
    vlhost::clear_call_failure();
    if (fired) {
      ++attempts;
      EXPECT_NE(answer, 62u) << name << " #" << n << " status " << status;
    }
    host.shutdown();
    EXPECT_FALSE(g_vl_plugin);
    return fired;
  });
  EXPECT_GT(attempts, 300u);
  vlhost::clear_registry();
}

// Every registered function: a failure it does not absorb ends the call with -1 and 7 or -1
// in the last error; the direct ones answer 7 or -1 themselves. With parameters, a reader
// may give its default instead, and the call then goes on to whatever code that default
// leads to (a container read as missing gives 10, say): -1 with some code recorded.
TEST(FaultSweep, ExternalFunctionsAnswerByTheErrorModel) {
  vltest::PluginSession session;
  int swept = 0;
  for (const auto& function : vlhost::registered_functions()) {
    if (function.plugin_id != "OvVL" || has_outside_effects(function.number)) continue;
    SCOPED_TRACE(function.name);
    ++swept;
    sweep([&](const char* name, uint64_t n, fmx::status_t status) {
      PreparedCall prepared(function);
      MapError(0, true);
      g_last_ddl_error = 0;
      vlhost::fail_nth_call(name, n, status);
      const fmx::errcode answer = prepared.run();
      const bool fired = vlhost::call_failure_fired();
      vlhost::clear_call_failure();
      if (!fired) return false;
      if (answers_directly(function.function)) {
        EXPECT_EQ(answer, code_for(status)) << name << " #" << n;
        EXPECT_EQ(g_last_error, 0) << name << " #" << n;
      } else if (answer != 0) {
        EXPECT_EQ(answer, -1) << name << " #" << n;
        if (function.min_args == 0) {
          EXPECT_EQ(g_last_error, code_for(status)) << name << " #" << n;
        } else {
          EXPECT_NE(g_last_error, 0) << name << " #" << n;
        }
      }
      return true;
    });
  }
  EXPECT_GT(swept, 40);
}
