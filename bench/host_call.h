// Calling an external function in a benchmark as the host calls it: through its pointer,
// on arguments built once before the timing, the result left as the host's value (no
// conversion back to UTF-8 charged to the plug-in); and running vlhost as a user does.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fmx/fmx.h"
#include "ratio_report.h"
#include "support/plugin_call.h"

namespace bench_call {

class HostCall {
 public:
  HostCall(fmx_ExtPluginType function, int16_t number, std::vector<vltest::Arg> args)
      : function_(function), number_(number) {
    for (auto& arg : args) values_.push_back(std::move(arg).take());
    for (auto& value : values_) args_->PushBack(value.data());
  }

  // One call; the result's size in host units (text units, or container bytes).
  fmx::errcode operator()(std::size_t& result_size) const {
    fmx::DataUniquePtr result;
    const fmx::errcode code = function_(number_, *env_, *args_, *result);
    result_size = result->GetAsText().GetSize() + result->GetBinaryData().GetTotalSize();
    return code;
  }

  // The timing loop: one call per iteration, failing the benchmark when a call fails.
  void time(benchmark::State& state) const {
    for (auto _ : state) {
      std::size_t size = 0;
      if ((*this)(size) != 0) {
        state.SkipWithError("the call failed");
        break;
      }
      benchmark::DoNotOptimize(size);
    }
  }

 private:
  fmx_ExtPluginType function_;
  int16_t number_;
  std::vector<vlhost::Value> values_;
  fmx::DataVectUniquePtr args_;
  fmx::ExprEnvUniquePtr env_;
};

// A large case: a few timed runs in milliseconds of wall time (tools run in processes).
inline void add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(body))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
}

// The plug-in's session for the whole benchmark program.
inline void start_session() { static vltest::PluginSession session; }

// vlhost evaluating one calculation, its output written to the benchmark's output file.
inline std::string vlhost(const std::string& calculation) {
  return std::string(VL_BUILD_DIR) + "/bin/vlhost '" + calculation + "' > " +
         bench_ratio::output_path();
}

}  // namespace bench_call
