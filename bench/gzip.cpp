// VL_Gzip and VL_UnGzip of a 100 MB container beside `gzip -9` and `zcat` of the same file,
// in one run; prints each ratio (ours / the tool's).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/container_functions.h"
#include "support/plugin_call.h"

namespace {

constexpr std::size_t kSize = 100u << 20;

// Text-like content: lines of words from a small vocabulary, compressing about 3:1.
std::string sample(std::size_t size) {
  std::vector<std::string> words;
  std::mt19937 gen(42);
  for (int i = 0; i < 2000; ++i) {
    std::string w;
    for (int n = 3 + gen() % 8; n > 0; --n) w += static_cast<char>('a' + gen() % 26);
    words.push_back(w);
  }
  std::string s;
  s.reserve(size + 100);
  while (s.size() < size) {
    s += std::to_string(gen() % 100000);
    for (int n = 4 + gen() % 12; n > 0; --n) s += ' ' + words[gen() % words.size()];
    s += '\n';
  }
  s.resize(size);
  return s;
}

struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/vl_bench_gzip_XXXXXX";
    dir = mkdtemp(pattern);
    plain = sample(kSize);
    std::ofstream(dir + "/plain", std::ios::binary) << plain;
    std::system(("gzip -9 -c '" + dir + "/plain' > '" + dir + "/plain.gz'").c_str());
    std::ifstream in(dir + "/plain.gz", std::ios::binary);
    gz.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir, plain, gz;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

vltest::PluginSession& session() {
  static vltest::PluginSession s;
  return s;
}

void run_tool(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("tool failed");
  }
}

void BM_VL_Gzip(benchmark::State& state) {
  session();
  const auto arg = vltest::container({{"FNAM", "plain"}, {"FILE", fixture().plain}});
  for (auto _ : state) {
    const auto r = vltest::call(VL_Gzip, 260, {arg});
    if (r.code != 0) state.SkipWithError("VL_Gzip failed");
  }
}

void BM_gzip_9(benchmark::State& state) {
  run_tool(state, "gzip -9 -c '" + fixture().dir + "/plain' > /dev/null");
}

void BM_VL_UnGzip(benchmark::State& state) {
  session();
  const auto arg = vltest::container({{"FNAM", "plain.gz"}, {"FILE", fixture().gz}});
  for (auto _ : state) {
    const auto r = vltest::call(VL_UnGzip, 261, {arg});
    if (r.code != 0 || r.streams.empty()) state.SkipWithError("VL_UnGzip failed");
  }
}

void BM_zcat(benchmark::State& state) {
  run_tool(state, "zcat '" + fixture().dir + "/plain.gz' > /dev/null");
}

BENCHMARK(BM_VL_Gzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gzip_9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VL_UnGzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_zcat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each benchmark's real time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

void print_ratio(const RatioReporter& r, const std::string& ours, const std::string& tool,
                 const char* goal) {
  // Run names carry suffixes ("/iterations:3/real_time"): match the benchmark's own name.
  auto time_of = [&](const std::string& name) {
    for (const auto& [run, t] : r.seconds) {
      if (run.rfind(name + "/", 0) == 0 || run == name) return t;
    }
    return 0.0;
  };
  const double a = time_of(ours), b = time_of(tool);
  if (a <= 0 || b <= 0) return;
  std::printf("ratio %s / %s: %.2fx (goal: within %s)\n", ours.c_str(), tool.c_str(), a / b, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "BM_VL_Gzip", "BM_gzip_9", "1.1x");
  print_ratio(reporter, "BM_VL_UnGzip", "BM_zcat", "1.3x");
  benchmark::Shutdown();
}
