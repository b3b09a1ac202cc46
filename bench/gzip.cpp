// VL_Gzip and VL_UnGzip of a 100 MB container beside `gzip -9` and `zcat` of the same file,
// in one run. The external functions are called directly on prebuilt host values, as the
// host calls them; the tools read the file from the page cache and write to /dev/null.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/container_functions.h"
#include "fmx/fmx.h"
#include "ratio_report.h"
#include "support/plugin_call.h"
#include "vlhost/value.h"

namespace {

constexpr std::size_t kSize = 100u << 20;

// Text-like content: numbered lines of words from a small vocabulary (about 3:1 at -9).
std::string sample(std::size_t size) {
  std::mt19937 gen(42);
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) {
    std::string w;
    for (int n = 3 + gen() % 8; n > 0; --n) w += static_cast<char>('a' + gen() % 26);
    words.push_back(w);
  }
  std::string s;
  s.reserve(size + 200);
  while (s.size() < size) {
    s += std::to_string(gen() % 100000);
    for (int n = 4 + gen() % 12; n > 0; --n) s += ' ' + words[gen() % words.size()];
    s += '\n';
  }
  s.resize(size);
  return s;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Files {
  Files() : plain(sample(kSize)), gz("") {
    std::system(("gzip -9 -c '" + plain.path() + "' > '" + gz.path() + "'").c_str());
  }
  bench_ratio::TempFile plain, gz;
};

Files& files() {
  static Files f;
  return f;
}

// Calls the function once per iteration on one container argument.
void call_on_container(benchmark::State& state, fmx_ExtPluginType function, int16_t number,
                       const std::string& name, const std::string& bytes) {
  static vltest::PluginSession session;
  vlhost::Value value = vlhost::Value::container({{"FNAM", name}, {"FILE", bytes}});
  fmx::DataVectUniquePtr args;
  args->PushBack(value.data());
  fmx::ExprEnvUniquePtr env;
  for (auto _ : state) {
    fmx::DataUniquePtr result;
    if (function(number, *env, *args, *result) != 0) state.SkipWithError("call failed");
    benchmark::DoNotOptimize(result->GetBinaryData().GetTotalSize());
  }
}

void gzip_velmora(benchmark::State& state) {
  call_on_container(state, VL_Gzip, 260, "plain", read_file(files().plain.path()));
}
void gzip_tool(benchmark::State& state) {
  bench_ratio::run_reference(state, "gzip -9 -c '" + files().plain.path() + "' > /dev/null");
}
void ungzip_velmora(benchmark::State& state) {
  call_on_container(state, VL_UnGzip, 261, "plain.gz", read_file(files().gz.path()));
}
void ungzip_tool(benchmark::State& state) {
  bench_ratio::run_reference(state, "zcat '" + files().gz.path() + "' > /dev/null");
}

}  // namespace

// Goals: VL_Gzip within 1.1x of gzip -9, VL_UnGzip within 1.3x of zcat.
BENCHMARK(gzip_velmora)
    ->Name("Gzip_100MB/velmora")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(gzip_tool)
    ->Name("Gzip_100MB/gzip_-9")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(ungzip_velmora)
    ->Name("UnGzip_100MB/velmora")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(ungzip_tool)
    ->Name("UnGzip_100MB/zcat")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) { return bench_ratio::run(argc, argv); }
