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

#include "core/entry_point.h"
#include "core/errors.h"
#include "core/not_implemented.h"
#include "core/thread_state.h"
#include "core/time_functions.h"
#include "core/version_functions.h"
#include "host_function_names.h"
#include "support/plugin_call.h"
#include "vlhost/fault_injection.h"
#include "vlhost/host.h"
#include "vlhost/registry.h"
#include "vlhost/value.h"

namespace {

constexpr fmx::status_t kStatuses[] = {fmx::kStatusNoMemory, fmx::kStatusFailure};

fmx::errcode code_for(fmx::status_t status) { return status == fmx::kStatusNoMemory ? 7 : -1; }

// How the function reports a failing host call.
enum class Answer {
  kMapped,        // -1, with 7 or -1 in the last error
  kMappedReader,  // the same, or 0 when a parameter reader gave its default instead
  kDirect,        // 7 or -1 itself, the last error untouched
};

struct Subject {
  const char* name;
  fmx_ExtPluginType function;
  int16_t number;
  std::vector<vlhost::Value> args;
  Answer answer;
};

std::vector<Subject> subjects() {
  return {
      {"VL_Version", VL_Version, 102, {}, Answer::kDirect},
      {"VL_VersionAutoUpdate", VL_VersionAutoUpdate, 103, {}, Answer::kDirect},
      {"VL_GetLastError", VL_GetLastError, 153, {}, Answer::kDirect},
      {"VL_GetLastDDLError", VL_GetLastError, 155, {}, Answer::kDirect},
      {"VL_NumericConstants", VL_NumericConstants, 2010, {}, Answer::kMapped},
      {"VL_TimeFunctions 220", VL_TimeFunctions, 220, {}, Answer::kMapped},
      {"VL_TimeFunctions 221", VL_TimeFunctions, 221, {}, Answer::kMapped},
      {"VL_TimeFunctions 222", VL_TimeFunctions, 222, {}, Answer::kMapped},
      {"VL_Pause", VL_Pause, 159, {vlhost::Value::number(1.0)}, Answer::kMappedReader},
      {"VL_NotImplemented", VL_NotImplemented, 137, {}, Answer::kMapped},
  };
}

// Calls the function on host objects made before the failure is armed, so only the
// function's own host calls count.
struct PreparedCall {
  explicit PreparedCall(const Subject& s) : subject(s) {
    for (const auto& arg : s.args) parameters->PushBack(arg.data());
  }
  fmx::errcode run() {
    return subject.function(subject.number, *environment, *parameters, *result);
  }
  const Subject& subject;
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

TEST(FaultSweep, ExternalFunctionsAnswerByTheErrorModel) {
  vltest::PluginSession session;
  for (const Subject& subject : subjects()) {
    SCOPED_TRACE(subject.name);
    sweep([&](const char* name, uint64_t n, fmx::status_t status) {
      PreparedCall prepared(subject);
      MapError(0, true);
      g_last_ddl_error = 0;
      vlhost::fail_nth_call(name, n, status);
      const fmx::errcode answer = prepared.run();
      const bool fired = vlhost::call_failure_fired();
      vlhost::clear_call_failure();
      if (!fired) return fired;
      if (subject.answer == Answer::kDirect) {
        EXPECT_EQ(answer, code_for(status)) << name << " #" << n;
        EXPECT_EQ(g_last_error, 0) << name << " #" << n;
      } else if (subject.answer == Answer::kMapped || answer != 0) {
        EXPECT_EQ(answer, -1) << name << " #" << n;
        EXPECT_EQ(g_last_error, subject.number == 137 ? 3 : code_for(status)) << name << " #" << n;
      }
      return fired;
    });
  }
}
