// SetResult of a 100 MB valid UTF-8 string (validation plus the host's UTF-16 text) beside a
// plain UTF-8 to UTF-16 conversion of the same bytes with iconv, in the same run. The
// counter "ratio" is SetResult's time over iconv's (goal: at most 2).
#include <iconv.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/results.h"
#include "support/plugin_call.h"
#include "vlhost/value.h"

namespace {

constexpr std::size_t kSize = 100u << 20;

// Mostly ASCII words with Latin, CJK and emoji characters mixed in.
std::string sample_text(std::size_t size) {
  const char* pieces[] = {"value ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "line\r",
                          "\xF0\x9F\x98\x80", "plain text ", "12.50 ", "na\xC3\xAFve "};
  std::mt19937 random(7);
  std::string s;
  s.reserve(size + 16);
  while (s.size() < size) s += pieces[random() % (sizeof pieces / sizeof pieces[0])];
  while (s.size() > size) s.pop_back();
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  return s;
}

std::vector<char> iconv_to_utf16(const std::string& text) {
  std::vector<char> out(2 * text.size() + 2);
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* write = out.data();
  std::size_t out_left = out.size();
  iconv(cd, &in, &in_left, &write, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

void BM_TextResult(benchmark::State& state) {
  vltest::PluginSession session;
  const std::string text = sample_text(kSize);
  using clock = std::chrono::steady_clock;
  clock::duration ours{}, reference{};
  for (auto _ : state) {
    auto start = clock::now();
    std::vector<char> units = iconv_to_utf16(text);
    benchmark::DoNotOptimize(units.data());
    reference += clock::now() - start;

    vlhost::Value result;
    start = clock::now();
    SetResult(text, result.data());
    const auto elapsed = clock::now() - start;
    ours += elapsed;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["iconv_ms"] =
      std::chrono::duration<double, std::milli>(reference).count() / state.iterations();
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() /
                            std::chrono::duration<double>(reference).count();
}

}  // namespace

BENCHMARK(BM_TextResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
