// File functions as a user calls them beside the command-line tools doing the same work,
// in one run: VL_FileReadText of a 100 MB ISO-8859-1 file (about one word in ten accented)
// and of a 100 MB UTF-8 file, the text the host receives, against iconv writing a real file;
// listing a tree of 100,000 entries (find), the whole function and through vlhost; counting
// 1,000 patterns in 50 MB (grep -o -F -i | wc -l); and the last lines of a 1 GB sparse file,
// which must cost only what they read (no reference: a process start would dominate).
#include <fstream>
#include <random>
#include <string>

#include <boost/filesystem.hpp>

#include "core/thread_state.h"
#include "files/folder_functions.h"
#include "files/text_file_functions.h"
#include "bench_folder.h"
#include "host_call.h"
#include "ratio_report.h"
#include "support/plugin_call.h"

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kTextBytes = 100u << 20;
constexpr std::size_t kPatternTextBytes = 50u << 20;
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 999;  // with the folders: 100,000 entries
constexpr int kPatterns = 1000;
constexpr uint64_t kSparseBytes = 1ull << 30;

// Words with about one in ten accented (ISO-8859-1 bytes when latin, else plain ASCII with
// numbers).
std::string words(std::size_t bytes, bool latin) {
  std::mt19937 random(5);
  const char* accented[] = {"caf\xe9", "cr\xe8me", "na\xefve", "gar\xe7on", "\xfc" "ber"};
  const char* ascii_words[] = {"alpha", "Beta", "gamma", "delta", "EPSILON", "zeta", "eta", "theta"};
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    out += latin && random() % 10 == 0 ? accented[random() % 5] : ascii_words[random() % 8];
    out += random() % 12 == 0 ? '\n' : ' ';
    if (!latin && random() % 5 == 0) out += std::to_string(random() % 100000);
  }
  out.resize(bytes);
  return out;
}

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p.string(), std::ios::binary) << bytes;
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  bench_files::BenchFolder folder("velmora-bench-files-%%%%-%%%%");
  const auto& root = folder.root();

  const std::string out = bench_ratio::output_path();
  auto latin = root / "latin1.txt";
  write(latin, words(kTextBytes, true));
  auto utf8 = root / "utf8.txt";
  if (std::system(("iconv -f ISO-8859-1 -t UTF-8 " + q(latin) + " > " + q(utf8)).c_str()) != 0) return 1;
  const bench_call::HostCall read_latin(VL_FileReadText, 110, {vltest::text(latin.string())});
  benchmark::RegisterBenchmark("FileReadTextLatin1_100MB/velmora", [&](benchmark::State& state) {
    g_text_encoding = "ISO-8859-1";
    read_latin.time(state);
    g_text_encoding = "UTF-8";
    state.counters["peak_rss_per_file"] = static_cast<double>(bench_files::peak_rss_mb()) / (kTextBytes >> 20);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::RegisterBenchmark("FileReadTextLatin1_100MB/iconv", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "iconv -f ISO-8859-1 -t UTF-8 " + q(latin) + " > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  const bench_call::HostCall read_utf8(VL_FileReadText, 110, {vltest::text(utf8.string())});
  benchmark::RegisterBenchmark("FileReadTextUTF8_100MB/velmora", [&](benchmark::State& state) {
    read_utf8.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::RegisterBenchmark("FileReadTextUTF8_100MB/iconv-UTF-16", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "iconv -f UTF-8 -t UTF-16LE " + q(utf8) + " > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

  auto tree = root / "tree";
  for (int d = 0; d < kFolders; ++d) {
    auto sub = tree / ("folder" + std::to_string(d));
    fs::create_directories(sub);
    for (int f = 0; f < kFilesPerFolder; ++f) std::ofstream((sub / ("file" + std::to_string(f) + ".txt")).string());
  }
  const bench_call::HostCall list(VL_FileListFolder, 121,
                                  {vltest::text(tree.string()), vltest::number(0),
                                   vltest::boolean(true), vltest::boolean(true)});
  benchmark::RegisterBenchmark("FileListFolder100k/velmora", [&](benchmark::State& state) {
    list.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("FileListFolder100k/find", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "find " + q(tree) + " > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  // Through the command-line host, printing the listing as find does.
  benchmark::RegisterBenchmark("FileListFolder100k_vlhost/velmora", [&](benchmark::State& state) {
    bench_ratio::run_reference(
        state, bench_call::vlhost("VL_FileListFolder ( \"" + tree.string() + "\" ; 0 ; 1 ; 1 )"));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("FileListFolder100k_vlhost/find", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "find " + q(tree) + " > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

  auto text = root / "patterns-text.txt";
  write(text, words(kPatternTextBytes, false));
  std::string patterns;
  for (int i = 0; i < kPatterns; ++i) patterns += (i ? "\r" : "") + std::to_string(i * 97 % 100000) + "x" + std::to_string(i);
  patterns += "\rALPHA\rbeta gam\rzeta";
  auto pattern_file = root / "patterns.txt";
  {
    std::string lines = patterns;
    for (auto& c : lines) c = c == '\r' ? '\n' : c;
    write(pattern_file, lines + "\n");
  }
  const bench_call::HostCall count(VL_FilePatternCount, 178,
                                   {vltest::text(text.string()), vltest::text(patterns)});
  benchmark::RegisterBenchmark("FilePatternCount1000/velmora", [&](benchmark::State& state) {
    count.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::RegisterBenchmark("FilePatternCount1000/grep", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "grep -o -F -i -f " + q(pattern_file) + " " + q(text) + " | wc -l > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

  // A 1 GB file of which only the last 64 KB hold data: what is not read costs nothing.
  auto sparse = root / "sparse.log";
  {
    std::string tail;
    for (int i = 0; i < 2000; ++i) tail += "entry " + std::to_string(i) + " of the log\n";
    std::ofstream out(sparse.string(), std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kSparseBytes - tail.size()));
    out << tail;
  }
  const bench_call::HostCall last_lines(VL_FileReadText, 110,
                                        {vltest::text(sparse.string()), vltest::number(0),
                                         vltest::number(10), vltest::text("\n")});
  benchmark::RegisterBenchmark("LastLinesOf1GB", [&](benchmark::State& state) {
    last_lines.time(state);
  })->Unit(benchmark::kMicrosecond);

  return bench_ratio::run(argc, argv);
}
