// VL_ExtractScriptVariables of a 1 MB calculation with 100,000 distinct names, against one
// scan over the same text that only copies each name out (no repeats dropped, no host).
#include <string>
#include <vector>

#include "core/script_step_functions.h"
#include "core/script_variables.h"
#include "core/value_list.h"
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
  vltest::PluginSession session;
  const std::string text = calculation();
  for (auto _ : state) {
    auto r = vltest::call(VL_ExtractScriptVariables, 116, {vltest::text(text)});
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void scan_only(benchmark::State& state) {
  const std::wstring text = wide(calculation());
  for (auto _ : state) {
    std::vector<std::wstring> names;
    scan_script_variables(text, L"$", [&](std::wstring_view n) { names.emplace_back(n); });
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The plug-in's own work without the host: scan, then drop repeats.
void scan_unique(benchmark::State& state) {
  const std::wstring text = wide(calculation());
  for (auto _ : state) {
    VLWideList found;
    scan_script_variables(text, L"$", [&](std::wstring_view n) { found.values.emplace_back(n); });
    benchmark::DoNotOptimize(found.unique());
  }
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
  // The whole function (host texts in and out, repeats dropped), its work without the host,
  // then the scanner alone.
  benchmark::RegisterBenchmark("ExtractScriptVariables/velmora", velmora)->Unit(ms);
  benchmark::RegisterBenchmark("ExtractScriptVariables/one_scan", one_scan)->Unit(ms);
  benchmark::RegisterBenchmark("ScanUnique/velmora", scan_unique)->Unit(ms);
  benchmark::RegisterBenchmark("ScanUnique/one_scan", one_scan)->Unit(ms);
  benchmark::RegisterBenchmark("ScanOnly/velmora", scan_only)->Unit(ms);
  benchmark::RegisterBenchmark("ScanOnly/one_scan", one_scan)->Unit(ms);
  return bench_ratio::run(argc, argv);
}
