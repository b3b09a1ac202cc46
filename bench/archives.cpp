// VL_Zip and VL_Unzip beside Info-ZIP's `zip -9 -r` and `unzip` of the same trees, in one run:
// a tree of large text-like files (100 MB by default; VL_BENCH_TREE_MB=1000 for the 1 GB
// tree) and a tree of small files (5,000 by default; VL_BENCH_SMALL_FILES=100000). Both
// sides write their archive or tree to the same folder; the previous output is removed
// outside the timing. The peak resident size is reported to show memory stays flat.
// ZipSmallFiles_vlhost packs the small tree with vlhost as a user runs it, process beside
// process (goal: at most 1.5 times `zip -9 -r`).
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <boost/filesystem.hpp>

#include "files/zip_functions.h"
#include "ratio_report.h"
#include "support/plugin_call.h"

namespace fs = boost::filesystem;

namespace {

// An unset variable gives the fallback; a set one goes through atol, which reads text without a
// leading number as 0.
long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : fallback;
}

// Linux reports ru_maxrss in kilobytes, hence the division. The figure is the whole process's
// high-water mark and never falls, so it includes benchmarks run earlier; RUSAGE_SELF leaves out
// child processes such as zip.
long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Text-like content (about 3:1 under deflate -9), different in every file.
std::string text(std::mt19937& random, std::size_t bytes) {
  static const char* const kWords[] = {"archive", "folder", "entry", "deflate", "header",
                                       "central", "record", "data", "file", "zip"};
  std::string out;
  // The longest piece is 11 characters (a seven-letter word, three digits, a separator), so a text
  // at 99 of 100 bytes grows to at most 110: the spare 16 avoid a reallocation, and the resize
  // below cuts the overrun.
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    out += kWords[random() % 10];
    out += std::to_string(random() % 1000);
    out += random() % 10 == 0 ? '\n' : ' ';
  }
  out.resize(bytes);
  return out;
}

// Builds both trees and their reference archives once; its destructor deletes them, so it has to
// outlive the benchmark run.
struct Trees {
  Trees() : root(fs::temp_directory_path() / fs::unique_path("velmora-bench-zip-%%%%-%%%%")) {
    // A fixed seed gives the same files in each run with the same settings. Both trees draw on one
    // generator, so a different large size also changes the small files.
    std::mt19937 random(11);
    const long large_mb = setting("VL_BENCH_TREE_MB", 100);
    for (long i = 0; i < large_mb; ++i) {
      // File 37 goes to large/d7/f37.txt, so the files spread evenly over ten folders.
      const fs::path file = root / "large" / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i) + ".txt");
      fs::create_directories(file.parent_path());
      std::ofstream(file.string(), std::ios::binary) << text(random, 1u << 20);
    }
    const long small = setting("VL_BENCH_SMALL_FILES", 5000);
    for (long i = 0; i < small; ++i) {
      const fs::path file = root / "small" / ("d" + std::to_string(i % 100)) / ("f" + std::to_string(i) + ".txt");
      fs::create_directories(file.parent_path());
      std::ofstream(file.string(), std::ios::binary) << text(random, 100 + random() % 400);
    }
    for (const char* tree : {"large", "small"}) {
      // The cd makes entry names start at the tree's name instead of the temporary path. The
      // archive lands beside the tree, outside what is packed, and later feeds both unzip sides.
      const std::string command = "cd '" + root.string() + "' && zip -q -9 -r '" + tree + "-ref.zip' " + tree;
      if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed");
    }
  }
  ~Trees() {
    // With an error code remove_all reports a failed removal without throwing from the destructor.
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

// Info-ZIP's zip updates an archive that already exists, so without the removal a second iteration
// would measure different work. A missing path is no error to remove_all.
void remove_paused(benchmark::State& state, const fs::path& p) {
  state.PauseTiming();
  fs::remove_all(p);
  state.ResumeTiming();
}

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  Trees trees;
  const fs::path& root = trees.root;
  for (const std::string tree : {"large", "small"}) {
    const std::string group = tree == "large" ? "ZipLargeFiles" : "ZipSmallFiles";
    const fs::path out = root / (tree + "-out.zip");
    // Registering only stores the function; it runs from main's last line, when the loop's
    // variables are gone. So the lambdas capture by value, and [=] copies the path that root
    // refers to.
    benchmark::RegisterBenchmark((group + "/velmora").c_str(), [=](benchmark::State& state) {
      for (auto _ : state) {
        remove_paused(state, out);
        auto r = vltest::call(VL_Zip, 171, {vltest::text((root / tree).string()), vltest::text(out.string())});
        if (r.code != 0) state.SkipWithError("VL_Zip failed");
      }
      state.counters["peak_rss_mb"] = static_cast<double>(peak_rss_mb());
    })->Unit(benchmark::kMillisecond)->Iterations(2);
    const std::string zip_command = "cd '" + root.string() + "' && zip -q -9 -r '" + out.string() + "' " + tree;
    const auto run_command = [out](const std::string& command) {
      return [out, command](benchmark::State& state) {
        for (auto _ : state) {
          remove_paused(state, out);
          if (std::system(command.c_str()) != 0) state.SkipWithError("the command failed");
        }
      };
    };
    benchmark::RegisterBenchmark((group + "/zip").c_str(), run_command(zip_command))
        ->Unit(benchmark::kMillisecond)->Iterations(2);
    if (tree == "small") {
      const std::string vlhost = std::string(VL_BUILD_DIR) + "/bin/vlhost 'VL_Zip ( \"" +
                                 (root / tree).string() + "\" ; \"" + out.string() + "\" )' > /dev/null";
      // The work happens in a child process, whose CPU time is not this process's, so wall time is
      // the measure; it includes process start on both sides.
      benchmark::RegisterBenchmark((group + "_vlhost/velmora").c_str(), run_command(vlhost))
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
      benchmark::RegisterBenchmark((group + "_vlhost/zip").c_str(), run_command(zip_command))
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    }

    const std::string ugroup = tree == "large" ? "UnzipLargeFiles" : "UnzipSmallFiles";
    // This is zip's archive, so unpacking does not depend on the VL_Zip benchmarks having run.
    const fs::path archive = root / (tree + "-ref.zip");
    const fs::path target = root / (tree + "-unpacked");
    benchmark::RegisterBenchmark((ugroup + "/velmora").c_str(), [=](benchmark::State& state) {
      for (auto _ : state) {
        remove_paused(state, target);
        auto r = vltest::call(VL_Unzip, 170, {vltest::text(archive.string()), vltest::text(target.string())});
        if (r.code != 0) state.SkipWithError("VL_Unzip failed");
      }
      state.counters["peak_rss_mb"] = static_cast<double>(peak_rss_mb());
    })->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark((ugroup + "/unzip").c_str(), [=](benchmark::State& state) {
      for (auto _ : state) {
        remove_paused(state, target);
        const std::string command = "unzip -q -o '" + archive.string() + "' -d '" + target.string() + "'";
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
      }
    })->Unit(benchmark::kMillisecond)->Iterations(2);
  }
  return bench_ratio::run(argc, argv);
}
