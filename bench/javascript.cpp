// VL_EvaluateJavaScript of a small script against duktape evaluating it directly in a fresh
// heap: what the plug-in adds (globals, protected calls, host texts) on top of the engine.
#include <duktape.h>

#include <string>

#include "core/scripting/javascript_functions.h"
#include "ratio_report.h"
#include "support/plugin_call.h"

namespace {

constexpr const char* kScript =
    "var total = 0; for (var i = 0; i < 20; i++) { total += i * 2; } 'total ' + total";
constexpr int kIterations = 10000;

void velmora(benchmark::State& state) {
  vltest::PluginSession session;
  for (auto _ : state) {
    auto r = vltest::call(VL_EvaluateJavaScript, 600, {kScript});
    if (r.text != "total 380") state.SkipWithError(r.text.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void duktape(benchmark::State& state) {
  for (auto _ : state) {
    duk_context* ctx = duk_create_heap_default();
    duk_push_string(ctx, kScript);
    duk_peval(ctx);
    std::string text = duk_safe_to_string(ctx, -1);
    duk_destroy_heap(ctx);
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("SmallScript/velmora", velmora)->Iterations(kIterations);
  benchmark::RegisterBenchmark("SmallScript/duktape", duktape)->Iterations(kIterations);
  return bench_ratio::run(argc, argv);
}
