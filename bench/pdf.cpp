// VL_PDFGetPages (752) extracting one page of a 5,000-page PDF to a file beside
// `qpdf --empty --pages SOURCE N -- OUT` of the same page; afterwards the objects of both
// outputs are counted (qpdf --show-xref), to show the extract holds only that page's.
#include <cstdio>
#include <memory>
#include <string>

#include "files/pdf_functions.h"
#include "ratio_report.h"
#include "sample_documents.h"
#include "support/plugin_call.h"

namespace {

constexpr int kPages = 5000;
constexpr int kPage = 2500;

std::size_t objects_in(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("qpdf --show-xref '" + path + "' | wc -l").c_str(), "r"), pclose);
  std::size_t lines = 0;
  if (pipe && std::fscanf(pipe.get(), "%zu", &lines) != 1) lines = 0;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  const bench_ratio::TempFile source("");
  bench_documents::write_pdf(source.path(), kPages);
  const bench_ratio::TempFile own(""), reference("");

  benchmark::RegisterBenchmark("PDFOnePageOf5000/velmora", [&](benchmark::State& state) {
    for (auto _ : state) {
      auto r = vltest::call(VL_PDFGetPages, 752, {vltest::text(source.path()), vltest::text(own.path()),
                                                  vltest::number(kPage), vltest::number(kPage)});
      if (r.code != 0) state.SkipWithError("VL_PDFGetPages failed");
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PDFOnePageOf5000/qpdf", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "qpdf --empty --pages '" + source.path() + "' " + std::to_string(kPage) +
                                          " -- '" + reference.path() + "'");
  })->Unit(benchmark::kMillisecond);
  const int status = bench_ratio::run(argc, argv);
  std::printf("objects: source %zu, velmora's page %zu, qpdf's page %zu\n", objects_in(source.path()),
              objects_in(own.path()), objects_in(reference.path()));
  return status;
}
