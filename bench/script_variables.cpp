// VL_ExtractScriptVariables of a 1 MB calculation with 100,000 distinct names, called as
// the host calls it (host texts built once, the result left as the host's text), against
// one scan over the same text that only copies each name out (no repeats dropped, no host).
// Goal: at most 2x the scan.
#include <string>
#include <vector>

#include "core/scripting/script_step_functions.h"
#include "core/scripting/script_variables.h"
#include "core/value_list.h"
#include "host_call.h"
#include "ratio_report.h"
#include "support/plugin_call.h"

namespace {

constexpr int kNames = 100000;

// "$v0 + $v1 + ... + 0": about 1 MB, every name distinct.
std::string calculation() {
  std::string text;
  for (int i = 0; i < kNames; ++i) text += "$v" + std::to_string(i) + " + ";
  return text + "0";
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void velmora(benchmark::State& state) {
  bench_call::start_session();
  const std::string text = calculation();
  const bench_call::HostCall call(VL_ExtractScriptVariables, 116, {vltest::text(text)});
  call.time(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The reference: one pass that cuts a name at each "$" up to the next blank.
void one_scan(benchmark::State& state) {
  const std::wstring text = wide(calculation());
  for (auto _ : state) {
    std::vector<std::wstring> names;
    for (std::size_t at = text.find(L'$'); at != std::wstring::npos; at = text.find(L'$', at)) {
      const std::size_t end = text.find(L' ', at);
      names.emplace_back(text, at, end - at);
      at = end;
    }
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const auto ms = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("ExtractScriptVariables/velmora", velmora)->Unit(ms);
  benchmark::RegisterBenchmark("ExtractScriptVariables/one_scan", one_scan)->Unit(ms);
  return bench_ratio::run(argc, argv);
}
