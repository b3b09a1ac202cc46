// File functions as a user calls them beside the command-line tools doing the same work,
// in one run: VL_FileReadText of a 50 MB text of 1,000,000 lines in ISO-8859-1 (about one
// word in ten accented) and of the same text in UTF-8, against iconv writing a real file:
// in process (the text the host receives, beside iconv to UTF-16 for the UTF-8 file) and
// through vlhost printing it (beside iconv to UTF-8); listing a tree of 100,000 entries
// (find), the whole function and through vlhost; counting 1,000 patterns in 50 MB
// (grep -o -F -i | wc -l); and the last lines of a 1 GB sparse file, which must cost only
// what they read (no reference: a process start would dominate).
#include <algorithm>
#include <fstream>
#include <memory>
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

constexpr std::size_t kTextLines = 1'000'000;
constexpr std::size_t kTextBytes = 50u << 20;
constexpr std::size_t kPatternTextBytes = 50u << 20;
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 999;  // with the folders: 100,000 entries
constexpr int kPatterns = 1000;
constexpr uint64_t kSparseBytes = 1ull << 30;

// Plain ASCII words with numbers, a line now and then.
std::string words(std::size_t bytes) {
  std::mt19937 random(5);
  const char* ascii_words[] = {"alpha", "Beta", "gamma", "delta", "EPSILON", "zeta", "eta", "theta"};
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    out += ascii_words[random() % 8];
    out += random() % 12 == 0 ? '\n' : ' ';
    if (random() % 5 == 0) out += std::to_string(random() % 100000);
  }
  out.resize(bytes);
  return out;
}

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p.string(), std::ios::binary) << bytes;
}

// kTextLines lines of words, kTextBytes in all (lines of 20 to 84 bytes), about one word
// in ten accented (ISO-8859-1 bytes).
std::string latin_lines() {
  std::mt19937 random(5);
  const char* accented[] = {"caf\xe9", "cr\xe8me", "na\xefve", "gar\xe7on", "\xfc" "ber"};
  const char* ascii_words[] = {"alpha", "Beta", "gamma", "delta", "EPSILON", "zeta", "eta", "theta"};
  std::string out;
  out.reserve(kTextBytes + 128);
  for (std::size_t line = 0; line < kTextLines; ++line) {
    const std::size_t end = (line + 1) * kTextBytes / kTextLines - 1;
    const std::size_t shortest = out.size() + 20 + random() % 44;
    while (out.size() < std::max(end - 20, shortest)) {
      out += random() % 10 == 0 ? accented[random() % 5] : ascii_words[random() % 8];
      out += ' ';
    }
    out += std::to_string(random() % 100000);
    out += '\n';
  }
  return out;
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// VL_FileReadText of the file in the encoding, in process and through vlhost, each beside
// the same iconv conversion; in process the host's UTF-16 text is compared with iconv to
// UTF-16 (`in_process_to`).
void add_read_text(const std::string& group, const fs::path& file, const std::string& encoding,
                   const std::string& iconv_from, const std::string& in_process_to) {
  auto call = std::make_shared<bench_call::HostCall>(VL_FileReadText, 110,
                                                     std::vector<vltest::Arg>{vltest::text(file.string())});
  const std::string out = bench_ratio::output_path();
  bench_call::add(group + "/velmora", [call, encoding](benchmark::State& state) {
    g_text_encoding = encoding;
    call->time(state);
    g_text_encoding = "UTF-8";
    state.counters["peak_rss_per_file"] =
        static_cast<double>(bench_files::peak_rss_mb()) / (kTextBytes >> 20);
  });
  const std::string in_process_tool =
      "iconv -f " + iconv_from + " -t " + in_process_to + " " + q(file) + " > " + out;
  bench_call::add(group + "/iconv", [in_process_tool](benchmark::State& state) {
    bench_ratio::run_reference(state, in_process_tool);
  });
  // The encoding chosen by a first expression of its own (vlhost prints its 0).
  const std::string select = encoding == "UTF-8" ? "" : "'VL_SetTextEncoding ( \"" + encoding + "\" )' ";
  const std::string process = std::string(VL_BUILD_DIR) + "/bin/vlhost " + select +
                              "'VL_FileReadText ( \"" + file.string() + "\" )' > " + out;
  bench_call::add(group + "_vlhost/velmora",
                  [process](benchmark::State& state) { bench_ratio::run_reference(state, process); });
  const std::string tool = "iconv -f " + iconv_from + " -t UTF-8 " + q(file) + " > " + out;
  bench_call::add(group + "_vlhost/iconv",
                  [tool](benchmark::State& state) { bench_ratio::run_reference(state, tool); });
}

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  bench_files::BenchFolder folder("velmora-bench-files-%%%%-%%%%");
  const auto& root = folder.root();

  const std::string out = bench_ratio::output_path();
  auto latin = root / "latin1.txt";
  write(latin, latin_lines());
  auto utf8 = root / "utf8.txt";
  if (std::system(("iconv -f ISO-8859-1 -t UTF-8 " + q(latin) + " > " + q(utf8)).c_str()) != 0) return 1;
  add_read_text("FileReadTextLatin1_50MB", latin, "ISO-8859-1", "ISO-8859-1", "UTF-8");
  add_read_text("FileReadTextUTF8_50MB", utf8, "UTF-8", "UTF-8", "UTF-16LE");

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
  write(text, words(kPatternTextBytes));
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
