// Side-by-side benchmarks: each case "Name/velmora" is measured beside reference cases
// "Name/<tool>" in the same run, and the ratio velmora / tool is printed at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_ratio {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      times_[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio (velmora time / reference time; below 1 is faster):\n");
    for (const auto& [group, tools] : times_) {
      const auto own = tools.find("velmora");
      if (own == tools.end()) continue;
      for (const auto& [tool, time] : tools) {
        if (tool == "velmora" || time <= 0) continue;
        std::printf("  %-28s vs %-14s %6.2f\n", group.c_str(), tool.c_str(), own->second / time);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

inline int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// A file that holds the text while the benchmark runs, removed at the end.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    std::string pattern = "/tmp/velmora-bench-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Where the reference tools write their output: a real file, since tools such as grep
// stop at the first match when they see their output is /dev/null.
inline const std::string& output_path() {
  static const TempFile output("");
  return output.path();
}

// Runs a fixed command line of the benchmark itself (no outside input) through the shell.
inline void run_reference(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("reference failed: " + command).c_str());
      break;
    }
  }
}

}  // namespace bench_ratio
