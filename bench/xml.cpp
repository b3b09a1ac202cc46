// XML functions beside the libraries' own command-line tools doing the same work, in one
// run, on documents generated here: VL_XSLTApply (115) of a 100 MB file to an output file
// against xsltproc --huge -o; VL_XPath (201) counting in 100 MB of text against
// xmllint --huge --xpath on the file, and in 15 MB both in process and through vlhost (which
// reads the file with VL_FileReadText) against xmllint --xpath; VL_XMLStripNodes (210) of a 500 MB file against
// xmllint --stream --huge reading it; and VL_StripInvalidUTF16CharactersFromXMLFile (117)
// on 1 GB with one unit to remove halfway, against cp of the same file.
#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

#include "bench_folder.h"
#include "host_call.h"
#include "ratio_report.h"
#include "support/plugin_call.h"
#include "text/xml/xml_file_functions.h"
#include "text/xml/xslt_functions.h"

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kTransformBytes = 100u << 20;
constexpr std::size_t kQueryBytes = 15u << 20;
constexpr std::size_t kStripBytes = 500u << 20;
constexpr uint64_t kUTF16Bytes = 1ull << 30;

// Records with attributes, text, a comment now and then and a note to strip.
void write_records(const fs::path& p, std::size_t bytes) {
  // Content depends only on the record number, so each run measures the same document. Only record
  // bytes count towards the limit, and the last record is written whole, so the file ends slightly
  // larger than bytes.
  std::ofstream out(p.string(), std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
  std::size_t written = 0;
  for (uint64_t i = 0; written < bytes; ++i) {
    // The digit n cycles through 0 to 9 and the value steps by 7 modulo 1000. Record 75 gets n 5
    // and value 525, so the XPath expression in main counts it; record 5 gets n 5 but value 35 and
    // is left out.
    std::string r = "  <record id=\"" + std::to_string(i) + "\" n=\"" + std::to_string(i % 10) +
                    "\"><name>Name " + std::to_string(i) + " &amp; co</name><value>" +
                    std::to_string(i * 7 % 1000) + "</value>";
    // One record in ten carries the note that the strip case removes.
    if (i % 10 == 0) r += "<!-- checked --><note>remove this note</note>";
    r += "</record>\n";
    out << r;
    written += r.size();
  }
  out << "</records>\n";
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p.string(), std::ios::binary);
  // Stream buffer iterators copy the bytes as they are, without skipping white space as formatted
  // reading would.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Quotes a path for the shell, so blanks in it do not split the argument. The path itself must not
// contain a single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Selects the records with n from 5 to 9, half of them, and writes one short element for each. The
// plug-in gets this as text, xsltproc as a file.
const char* const kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\"/><xsl:template match=\"/records\"><out><xsl:for-each "
    "select=\"record[@n &gt; 4]\"><r k=\"{@id}\"><xsl:value-of select=\"name\"/></r>"
    "</xsl:for-each></out></xsl:template></xsl:stylesheet>";

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  bench_files::BenchFolder folder("velmora-bench-xml-%%%%-%%%%");
  const auto& root = folder.root();
  const std::string out = bench_ratio::output_path();

  const auto records = root / "records.xml";
  write_records(records, kTransformBytes);
  const auto style = root / "style.xsl";
  std::ofstream(style.string()) << kStylesheet;
  const auto transformed = root / "transformed.xml";
  const bench_call::HostCall transform(
      VL_XSLTApply, 115,
      {vltest::text(records.string()), vltest::text(kStylesheet), vltest::text(transformed.string())});
  benchmark::RegisterBenchmark("XSLTApply_100MB/velmora", [&](benchmark::State& state) {
    transform.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
  benchmark::RegisterBenchmark("XSLTApply_100MB/xsltproc", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "xsltproc --huge -o " + out + " " + q(style) + " " + q(records));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

  const std::string expression = "count(//record[@n > 4 and value > 500])";
  const bench_call::HostCall xpath(VL_XPath, 201,
                                   {vltest::text(read_all(records)), vltest::text(expression)});
  benchmark::RegisterBenchmark("XPath_100MB/velmora", [&](benchmark::State& state) {
    xpath.time(state);
    state.counters["peak_rss_mb"] = static_cast<double>(bench_files::peak_rss_mb());
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
  benchmark::RegisterBenchmark("XPath_100MB/xmllint", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "xmllint --huge --xpath '" + expression + "' " + q(records) +
                                          " > " + out);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

  // A 15 MB document: the function in process, and vlhost as a user runs it (the file read
  // with VL_FileReadText, the count printed), each beside xmllint on the file.
  const auto document = root / "records-15mb.xml";
  write_records(document, kQueryBytes);
  const bench_call::HostCall xpath_15mb(VL_XPath, 201,
                                        {vltest::text(read_all(document)), vltest::text(expression)});
  const std::string xmllint_15mb = "xmllint --xpath '" + expression + "' " + q(document) + " > " + out;
  benchmark::RegisterBenchmark("XPath_15MB/velmora", [&](benchmark::State& state) {
    xpath_15mb.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("XPath_15MB/xmllint", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, xmllint_15mb);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("XPath_15MB_vlhost/velmora", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, bench_call::vlhost("VL_XPath ( VL_FileReadText ( \"" +
                                                         document.string() + "\" ) ; \"" +
                                                         expression + "\" )"));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("XPath_15MB_vlhost/xmllint", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, xmllint_15mb);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

  const auto big = root / "big.xml";
  write_records(big, kStripBytes);
  const auto stripped = root / "stripped.xml";
  const bench_call::HostCall strip(
      VL_XMLStripNodes, 210,
      {vltest::text(big.string()), vltest::text(stripped.string()), vltest::text("note")});
  benchmark::RegisterBenchmark("XMLStripNodes_500MB/velmora", [&](benchmark::State& state) {
    const long before = bench_files::peak_rss_mb();
    strip.time(state);
    state.counters["peak_rss_growth_mb"] = static_cast<double>(bench_files::peak_rss_mb() - before);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("XMLStripNodes_500MB/xmllint-stream", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "xmllint --stream --huge --noout " + q(big));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

  // 1 GB of UTF-16BE "A" with one U+0001 halfway.
  const auto utf16 = root / "utf16.xml";
  {
    std::ofstream file(utf16.string(), std::ios::binary);
    std::string block(1 << 20, 'A');
    for (std::size_t i = 0; i < block.size(); i += 2) block[i] = '\0';
    for (uint64_t at = 0; at < kUTF16Bytes; at += block.size()) {
      std::string b = block;
      if (at == kUTF16Bytes / 2) b[1] = '\x01';
      file << b;
    }
  }
  const auto cleaned = root / "cleaned.xml";
  const bench_call::HostCall strip_utf16(VL_StripInvalidUTF16CharactersFromXMLFile, 117,
                                         {vltest::text(utf16.string()), vltest::text(cleaned.string())});
  benchmark::RegisterBenchmark("StripInvalidUTF16_1GB/velmora", [&](benchmark::State& state) {
    strip_utf16.time(state);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
  benchmark::RegisterBenchmark("StripInvalidUTF16_1GB/cp", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "cp " + q(utf16) + " " + q(cleaned));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

  return bench_ratio::run(argc, argv);
}
