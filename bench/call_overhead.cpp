// What a call of a real plug-in function costs through the host: "velmora" finds the
// function the plug-in registered by name and calls it through its pointer, building the
// argument list and the result each time (VL_Constant_1 with no argument, VL_ArrayGetValue
// with two numbers); "direct" calls the same pointer on arguments and a result built once.
// Beside them the whole calculation, parsed and evaluated.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "fmx/fmx.h"
#include "ratio_report.h"
#include "support/plugin_call.h"
#include "vlhost/calls.h"
#include "vlhost/evaluator.h"
#include "vlhost/registry.h"
#include "vlhost/value.h"

namespace {

constexpr int64_t kCalls = 1000000;

// The registered pointer called on prebuilt values, the result reused.
void direct(benchmark::State& state, const std::string& name, std::vector<vlhost::Value> values) {
  const auto function = vlhost::find_function(name);
  if (!function) {
    state.SkipWithError("not registered");
    return;
  }
  fmx::DataVectUniquePtr args;
  for (auto& value : values) args->PushBack(value.data());
  fmx::DataUniquePtr result;
  fmx::ExprEnvUniquePtr env;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function->function(function->number, *env, *args, *result));
    benchmark::ClobberMemory();
  }
}

// As the host's evaluator calls it: lookup by name, arguments and result built per call.
void registry(benchmark::State& state, const std::string& name,
              const std::vector<vlhost::Value>& values) {
  for (auto _ : state) {
    auto outcome = vlhost::call_function(name, values);
    benchmark::DoNotOptimize(outcome.code);
  }
}

void calculation(benchmark::State& state, const std::u16string& calc) {
  for (auto _ : state) {
    auto e = vlhost::evaluate(calc);
    benchmark::DoNotOptimize(e.code);
  }
}

}  // namespace

// Goals: "velmora" under 300 ns per call and under 3x "direct".
int main(int argc, char** argv) {
  static vltest::PluginSession session;
  const int array = static_cast<int>(
      vltest::call(vlhost::find_function("VL_ArraySetFromValueList")->function, 650,
                   {vltest::text("a\rb\rc")})
          .number);
  const std::vector<vlhost::Value> get_args{vlhost::Value::number(array),
                                            vlhost::Value::number(2.0)};
  const std::u16string get_calc = u"VL_ArrayGetValue ( " +
                                  std::u16string(std::to_string(array).begin(),
                                                 std::to_string(array).end()) +
                                  u" ; 2 )";
  const auto add = [](const std::string& name, auto body) {
    benchmark::RegisterBenchmark(name.c_str(), body)->Iterations(kCalls)->Unit(benchmark::kNanosecond);
  };
  add("Constant/direct", [](auto& s) { direct(s, "VL_Constant_1", {}); });
  add("Constant/velmora", [](auto& s) { registry(s, "VL_Constant_1", {}); });
  add("ConstantCalculation/velmora", [](auto& s) { calculation(s, u"VL_Constant_1 ( )"); });
  add("ArrayGetValue/direct", [get_args](auto& s) { direct(s, "VL_ArrayGetValue", get_args); });
  add("ArrayGetValue/velmora", [get_args](auto& s) { registry(s, "VL_ArrayGetValue", get_args); });
  add("ArrayGetValueCalculation/velmora", [get_calc](auto& s) { calculation(s, get_calc); });
  return bench_ratio::run(argc, argv);
}
