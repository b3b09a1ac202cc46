// VL_Gzip and VL_UnGzip of a 100 MB file on disk as a user calls them, beside `gzip -9 -c
// file > out` and `zcat file.gz > out`: "velmora" evaluates VL_Gzip ( VL_FileImport ( path ) )
// in process (import, compress or inflate, the result container held by the host);
// "_vlhost" runs vlhost writing the result's bytes to a file with --out.
#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host_call.h"
#include "ratio_report.h"
#include "vlhost/evaluator.h"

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

void evaluate(benchmark::State& state, const std::string& calculation) {
  for (auto _ : state) {
    auto e = vlhost::evaluate(calculation);
    if (e.code != 0) {
      state.SkipWithError("the calculation failed");
      break;
    }
    benchmark::DoNotOptimize(e);
  }
}

void add_group(const std::string& group, const std::string& function, const std::string& path,
               const std::string& tool_name, const std::string& tool) {
  const std::string calculation = function + " ( VL_FileImport ( \"" + path + "\" ) )";
  bench_call::add(group + "/velmora", [calculation](auto& s) { evaluate(s, calculation); });
  bench_call::add(group + "/" + tool_name, [tool](auto& s) { bench_ratio::run_reference(s, tool); });
  const std::string process = std::string(VL_BUILD_DIR) + "/bin/vlhost --out " +
                              bench_ratio::output_path() + " '" + calculation + "' > /dev/null";
  bench_call::add(group + "_vlhost/velmora", [process](auto& s) { bench_ratio::run_reference(s, process); });
  bench_call::add(group + "_vlhost/" + tool_name, [tool](auto& s) { bench_ratio::run_reference(s, tool); });
}

}  // namespace

// Goals: VL_Gzip within 1.1x of gzip -9, VL_UnGzip within 1.3x of zcat.
int main(int argc, char** argv) {
  bench_call::start_session();
  const auto& f = files();
  add_group("Gzip_100MB", "VL_Gzip", f.plain.path(), "gzip-9",
            "gzip -9 -c '" + f.plain.path() + "' > " + bench_ratio::output_path());
  add_group("UnGzip_100MB", "VL_UnGzip", f.gz.path(), "zcat",
            "zcat '" + f.gz.path() + "' > " + bench_ratio::output_path());
  return bench_ratio::run(argc, argv);
}
