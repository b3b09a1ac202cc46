// Transfers from a loopback HTTP origin (tests/servers/http_origin.py, the same server for
// both sides), the plug-in called in process beside the curl command line:
// - VL_HTTP_GET_File of 1 GB into a file (trace on, as always) vs `curl -s -o file URL`;
//   the plug-in's peak memory growth during it is reported as a counter (goal: flat);
// - VL_HTTP_GET of 100 MB into a text result vs `curl -s -o file URL`;
// - 1,000 small GETs in a row (each transfer object forbids reuse) vs one curl process
//   fetching the same 1,000 URLs with -H 'Connection: close'.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>

#include "host_call.h"
#include "net/http_functions.h"
#include "ratio_report.h"
#include "support/test_servers.h"

namespace {

vltest_net::HttpOrigin& origin() {
  static vltest_net::HttpOrigin server;
  return server;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void get_file(benchmark::State& state, const std::string& url) {
  const std::string target = bench_ratio::output_path();
  const bench_call::HostCall call(VL_HTTP_GET_File, 156, {vltest::text(url), vltest::text(target)});
  const long before = peak_rss_kib();
  call.time(state);
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024;
}

void small_gets(benchmark::State& state, int count) {
  const bench_call::HostCall call(VL_HTTP_GET, 152, {vltest::text(origin().url("/bytes/100"))});
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      std::size_t size = 0;
      if (call(size) != 0) {
        state.SkipWithError("a GET failed");
        return;
      }
    }
  }
}

}  // namespace

// Goals: GET_File 1 GB within 1.5x of curl -o, GET 100 MB as text within 2x, 1,000 small
// GETs within 1.5x of one curl process.
int main(int argc, char** argv) {
  bench_call::start_session();
  const std::string big = origin().url("/bytes/1073741824");
  const std::string medium = origin().url("/bytes/104857600");
  const std::string out = bench_ratio::output_path();
  bench_call::add("GET_File_1GB/velmora", [big](auto& s) { get_file(s, big); });
  bench_call::add("GET_File_1GB/curl", [=](auto& s) {
    bench_ratio::run_reference(s, "curl -s -o " + out + " '" + big + "'");
  });
  const bench_call::HostCall text_get(VL_HTTP_GET, 152, {vltest::text(medium)});
  bench_call::add("GET_100MB_text/velmora", [&text_get](auto& s) { text_get.time(s); });
  bench_call::add("GET_100MB_text/curl", [=](auto& s) {
    bench_ratio::run_reference(s, "curl -s -o " + out + " '" + medium + "'");
  });
  // The reference reads its 1,000 URLs from a config file: one curl process, no reuse.
  const std::string small = origin().url("/bytes/100");
  std::string config = "header = \"Connection: close\"\nsilent\n";
  for (int i = 0; i < 1000; ++i) config += "url = \"" + small + "\"\noutput = \"" + out + "\"\n";
  static const bench_ratio::TempFile config_file(config);
  bench_call::add("GET_small_x1000/velmora", [](auto& s) { small_gets(s, 1000); });
  bench_call::add("GET_small_x1000/curl", [](auto& s) {
    bench_ratio::run_reference(s, "curl -K " + config_file.path());
  });
  return bench_ratio::run(argc, argv);
}
