// Many host threads calling one kind of external function at once, as a host serving many
// users does: total calls per second with 16 threads against one thread, and the ratio.
// Every thread of the benchmark calls through the host's function pointer on arguments of
// its own, built before the timing (files it writes are its own too); the inputs are small,
// so a call's fixed costs and the locks it takes show. Goal: 16 threads at least 4 times
// the calls of one for every family; the XSLT families that compile on every call (which
// run one compile at a time) at least as many as one.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "bench_folder.h"
#include "crypto/cipher_functions.h"
#include "crypto/digest_functions.h"
#include "crypto/rsa_signatures.h"
#include "files/container_functions.h"
#include "files/jpeg_functions.h"
#include "files/pdf_functions.h"
#include "files/text_file_functions.h"
#include "files/zip_functions.h"
#include "host_call.h"
#include "sample_documents.h"
#include "json/json_functions.h"
#include "support/plugin_call.h"
#include "text/regular_expression_functions.h"
#include "text/value_list_functions.h"
#include "text/xml/schema_functions.h"
#include "text/xml/xml_file_functions.h"
#include "text/xml/xslt_functions.h"
#include "value_data.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kManyThreads = 16;

// One call (or a pair that belongs together); false when the plug-in answered an error.
using Caller = std::function<bool()>;
// Builds the caller of one thread, given its index.
using CallerMaker = std::function<Caller(int thread)>;

Caller host_call(fmx_ExtPluginType function, int16_t number, std::vector<vltest::Arg> args) {
  auto call = std::make_shared<bench_call::HostCall>(function, number, std::move(args));
  return [call] {
    std::size_t size = 0;
    const bool ok = (*call)(size) == 0;
    benchmark::DoNotOptimize(size);
    return ok;
  };
}

Caller both(Caller first, Caller second) {
  return [first, second] { return first() && second(); };
}

// The caller after one call outside the timing: a thread's first call compiles the
// stylesheet it keeps, and the family measures the calls that follow.
Caller warmed(Caller call) {
  call();
  return call;
}

// Two texts of one stylesheet in turn, so that each call compiles the one it names.
Caller alternating(const std::string* xml, const std::string& stylesheet) {
  std::string other = stylesheet;
  const std::string end = "</xsl:stylesheet>";
  other.insert(other.rfind(end), "<xsl:variable name=\"velmora-bench-other\" select=\"1\"/>");
  return both(host_call(VL_XSLTApply, 200, {vltest::text(*xml), vltest::text(stylesheet)}),
              host_call(VL_XSLTApply, 200, {vltest::text(*xml), vltest::text(other)}));
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p.string(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records as an XML text (about 1.5 KB: a small document, as most calls have) and as JSON.
std::string records_xml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
  for (int i = 0; i < 20; ++i)
    xml += "  <record id=\"" + std::to_string(i) + "\" n=\"" + std::to_string(i % 10) +
           "\"><name>Name " + std::to_string(i) + " &amp; co</name><value>" +
           std::to_string(i * 7 % 1000) + "</value></record>\n";
  return xml + "</records>\n";
}

std::string records_json() {
  std::string json = "{\"records\": [";
  for (int i = 0; i < 150; ++i)
    json += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(i) + ", \"name\": \"Name " +
            std::to_string(i) + " caf\xC3\xA9\", \"value\": " + std::to_string(i * 7 % 1000) + "}";
  return json + "]}";
}

const char* const kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\"/><xsl:template match=\"/records\"><out><xsl:for-each "
    "select=\"record[@n &gt; 4]\"><r k=\"{@id}\"><xsl:value-of select=\"name\"/></r>"
    "</xsl:for-each></out></xsl:template></xsl:stylesheet>";

const char* const kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"records\">"
    "<xs:complexType><xs:sequence><xs:element name=\"record\" maxOccurs=\"unbounded\">"
    "<xs:complexType><xs:sequence><xs:element name=\"name\" type=\"xs:string\"/>"
    "<xs:element name=\"value\" type=\"xs:integer\"/></xs:sequence>"
    "<xs:attribute name=\"id\" type=\"xs:integer\"/><xs:attribute name=\"n\" type=\"xs:integer\"/>"
    "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>";

// The records in a default namespace, queried through a bound prefix.
std::string records_in_namespace() {
  std::string xml = records_xml();
  const std::string root = "<records>";
  return xml.replace(xml.find(root), root.size(), "<records xmlns=\"urn:velmora:records\">");
}

// A stylesheet text that imports `parts` files, each including a file of its own, as large
// stylesheet collections are built; written into `folder`. Each part has a few templates of
// its own, so that compiling it is work; the main one calls a template of every part.
std::string write_imported_stylesheets(const fs::path& folder, int parts) {
  const std::string head = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  std::string main = head + "<xsl:output method=\"xml\"/>";
  std::string calls;
  for (int i = 0; i < parts; ++i) {
    const std::string n = std::to_string(i);
    const fs::path part = folder / ("part-" + n + ".xsl"), included = folder / ("included-" + n + ".xsl");
    std::string body;
    for (int t = 0; t < 8; ++t)
      body += "<xsl:template match=\"record[@n = " + std::to_string(t) + "]\" mode=\"m" + n +
              "\"><r k=\"{@id}\" p=\"" + n + "\"><xsl:value-of select=\"concat(name, '-', value * " +
              std::to_string(t + 1) + ")\"/></r></xsl:template>";
    std::ofstream(part.string()) << head << "<xsl:include href=\"" << included.string() << "\"/>" << body
                                 << "<xsl:template name=\"part" << n << "\"><xsl:apply-templates select=\"record[" << (i % 20 + 1)
                                 << "]\" mode=\"m" << n << "\"/></xsl:template></xsl:stylesheet>";
    std::ofstream(included.string()) << head << "<xsl:variable name=\"v" << n << "\" select=\"'" << n
                                     << "'\"/><xsl:template name=\"inc" << n << "\"><i><xsl:value-of select=\"$v" << n
                                     << "\"/></i></xsl:template></xsl:stylesheet>";
    main += "<xsl:import href=\"" + part.string() + "\"/>";
    calls += "<xsl:call-template name=\"part" + n + "\"/>";
    if (i % 10 == 0) calls += "<xsl:call-template name=\"inc" + n + "\"/>";
  }
  // xsl:import comes before anything else in a stylesheet.
  const std::string output = "<xsl:output method=\"xml\"/>";
  main.erase(main.find(output), output.size());
  return main + output + "<xsl:template match=\"/records\"><out>" + calls +
         "</out></xsl:template></xsl:stylesheet>";
}

// Debian's DocBook XHTML stylesheets, when they are installed (docbook-xsl): a stylesheet
// that imports them, and a small article.
const char* const kDocBookXHTML = "/usr/share/xml/docbook/stylesheet/docbook-xsl/xhtml/docbook.xsl";
const char* const kDocBookArticle =
    "<article><title>Notes</title><para>One <emphasis>small</emphasis> article.</para>"
    "<section><title>Part</title><itemizedlist><listitem><para>a</para></listitem>"
    "<listitem><para>b</para></listitem></itemizedlist></section></article>";

// Inputs shared by all threads, read only.
struct Inputs {
  bench_files::BenchFolder folder{"velmora-bench-threads-%%%%-%%%%"};
  std::string xml = records_xml();
  std::string xml_in_namespace = records_in_namespace();
  std::string json = records_json();
  std::string lines;  // about 1 KB of log-like lines, "\r" between them
  std::string latin;  // the same with accented letters, for a single-byte encoding
  std::string values = bench_data::values_text(bench_data::value_pool(300, 7), 1000, 9, '\r');
  std::string bytes;  // 64 KB of text-like bytes
  std::string private_key, public_key, signature;
  std::string jpeg = bench_documents::photo_jpeg(640, 480);
  static constexpr int kImportedParts = 60;
  std::string imported_stylesheets;  // imports kImportedParts files, each including one
  std::string docbook_stylesheet;
  std::string docbook_article = kDocBookArticle;
  fs::path pdf = folder.root() / "pages.pdf";
  fs::path zip_tree = folder.root() / "tree";
  fs::path memory_folder = fs::exists("/dev/shm") ? fs::path("/dev/shm") / fs::unique_path("velmora-bench-threads-%%%%-%%%%")
                                                  : folder.root() / "memory";

  Inputs() {
    std::mt19937 random(5);
    static const char* words[] = {"order", "shipped", "to", "from", "invoice", "paid", "dana", "lee"};
    while (lines.size() < 1024) {
      lines += "2026-12-" + std::to_string(10 + random() % 20) + " host-" + std::to_string(random() % 40);
      for (int w = 0; w < 6; ++w) lines += std::string(" ") + words[random() % 8];
      if (random() % 3) lines += " " + std::to_string(10000 + random() % 90000);
      lines += '\r';
    }
    latin = lines;
    for (std::size_t i = 0; i < latin.size(); i += 40) latin.replace(i, 1, "\xC3\xA9");
    bytes = bench_data::values_text(bench_data::value_pool(2000, 3), 8000, 4, ' ');
    bytes.resize(64 << 10, 'x');

    const fs::path key = folder.root() / "key.pem", pub = folder.root() / "pub.pem";
    const std::string genkey = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" +
                               key.string() + "' 2>/dev/null && openssl pkey -in '" + key.string() +
                               "' -pubout -out '" + pub.string() + "'";
    if (std::system(genkey.c_str()) != 0) throw std::runtime_error("openssl genpkey failed");
    private_key = read_all(key);
    public_key = read_all(pub);
    signature = vltest::call(VL_SignatureGenerateRSA, 502, {vltest::text(lines), vltest::text(private_key)}).text;

    fs::create_directories(folder.root() / "xsl");
    imported_stylesheets = write_imported_stylesheets(folder.root() / "xsl", kImportedParts);
    docbook_stylesheet = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:import href=\"" + std::string(kDocBookXHTML) + "\"/></xsl:stylesheet>";

    fs::create_directories(memory_folder);
    bench_documents::write_pdf(pdf.string(), 20);
    for (int i = 0; i < 10; ++i) {
      fs::create_directories(zip_tree / ("d" + std::to_string(i % 3)));
      std::ofstream((zip_tree / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i) + ".txt")).string())
          << bytes.substr(static_cast<std::size_t>(i) * 4096, 4096);
    }
  }

  ~Inputs() {
    boost::system::error_code ignored;
    fs::remove_all(memory_folder, ignored);
  }

  // A path of the thread's own in the benchmark's folder.
  std::string own(const std::string& name, int thread) const {
    return (folder.root() / ("t" + std::to_string(thread) + "-" + name)).string();
  }
};

Inputs& inputs() {
  static Inputs in;
  return in;
}

vltest::Arg container_of(const std::string& type, const std::string& name, const std::string& bytes) {
  return vltest::container({{"FNAM", name}, {type, bytes}});
}

// The text file functions in the thread's own encoding: write a file of the thread's own,
// read it back. The files are in memory (/dev/shm): on ext4, truncating a file that was
// just written waits for its blocks on the disk, which would be measured instead of the
// functions.
CallerMaker text_file(const std::string& encoding, const std::string* text) {
  return [encoding, text](int thread) {
    vltest::call(VL_SetTextEncoding, 174, {vltest::text(encoding)});
    const std::string path = (inputs().memory_folder / ("t" + std::to_string(thread) + "-text.txt")).string();
    return both(host_call(VL_FileWriteText, 111, {vltest::text(path), vltest::text(*text)}),
                host_call(VL_FileReadText, 110, {vltest::text(path)}));
  };
}

struct Family {
  const char* name;
  bool already_scaling;  // scales today: it must stay so
  CallerMaker make;
};

std::vector<Family> families() {
  Inputs& in = inputs();
  const std::string key = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  const std::string iv = "0F0E0D0C0B0A09080706050403020100";
  return {
      {"XSLT", false, [&in](int) { return host_call(VL_XSLTApply, 200, {vltest::text(in.xml), kStylesheet}); }},
      {"XPath", false,
       [&in](int) { return host_call(VL_XPath, 201, {vltest::text(in.xml), "count(//record[@n > 4 and value > 500])"}); }},
      {"XSLTImports", false,
       [&in](int) {
         return warmed(host_call(VL_XSLTApply, 200, {vltest::text(in.xml), vltest::text(in.imported_stylesheets)}));
       }},
      {"XSLTImportsCompiledEachCall", false,
       [&in](int) { return alternating(&in.xml, in.imported_stylesheets); }},
      {"XSLTCompiledEachCall", false, [&in](int) { return alternating(&in.xml, kStylesheet); }},
      {"XPathNamespaces", false,
       [&in](int) {
         return host_call(VL_XPath, 201, {vltest::text(in.xml_in_namespace), "count(//r:record[@n > 4 and r:value > 500])",
                                          "r=urn:velmora:records"});
       }},
      {"SchemaValidation", false,
       [&in](int) { return host_call(VL_XMLValidate, 213, {vltest::text(in.xml), kSchema}); }},
      {"CanonicalXML", false, [&in](int) { return host_call(VL_XML_Canonical, 214, {vltest::text(in.xml)}); }},
      {"RSASign", false,
       [&in](int) {
         return host_call(VL_SignatureGenerateRSA, 502, {vltest::text(in.lines), vltest::text(in.private_key)});
       }},
      {"RSAVerify", false,
       [&in](int) {
         return host_call(VL_SignatureVerifyRSA, 503,
                          {vltest::text(in.lines), vltest::text(in.public_key), vltest::text(in.signature)});
       }},
      {"RegularExpression", false,
       [&in](int) { return host_call(VL_RegularExpression, 240, {vltest::text(in.lines), "[0-9]{5}$", "v"}); }},
      {"TextFileReadWriteUTF8", false, text_file("UTF-8", &in.latin)},
      {"TextFileReadWriteLatin1", false, text_file("ISO-8859-1", &in.latin)},
      {"JSONPath", true,
       [&in](int) { return host_call(VL_JSONPath_Deprecated, 300, {vltest::text(in.json), "$.records[100].name"}); }},
      {"DigestSHA256", true,
       [&in](int) { return host_call(VL_MessageDigest, 154, {vltest::text(in.lines), vltest::number(2)}); }},
      {"CipherAES256CBC", true,
       [&in, key, iv](int) {
         return host_call(VL_CipherEncrypt, 504,
                          {"aes-256-cbc", container_of("FILE", "data.bin", in.bytes), vltest::text(key), vltest::text(iv)});
       }},
      {"ValuesUnique", true, [&in](int) { return host_call(VL_ValuesUnique, 350, {vltest::text(in.values)}); }},
      {"Gzip", true,
       [&in](int) { return host_call(VL_Gzip, 260, {container_of("FILE", "data.txt", in.bytes)}); }},
      {"Zip", true,
       [&in](int thread) {
         const std::string archive = in.own("tree.zip", thread);
         return host_call(VL_Zip, 171, {vltest::text(in.zip_tree.string()), vltest::text(archive)});
       }},
      {"JPEG", true,
       [&in](int) {
         return host_call(VL_JPEGRecompress, 271,
                          {container_of("JPEG", "photo.jpg", in.jpeg), vltest::number("75"), vltest::number("0.5")});
       }},
      {"PDF", true,
       [&in](int thread) {
         return host_call(VL_PDFGetPages, 752,
                          {vltest::text(in.pdf.string()), vltest::text(in.own("page.pdf", thread)),
                           vltest::number(7), vltest::number(7)});
       }},
  };
}

// The DocBook family, only where its stylesheets are installed.
void add_docbook(std::vector<Family>& all) {
  if (!fs::exists(kDocBookXHTML)) {
    std::printf("(no %s: the XSLTDocBook family is left out)\n", kDocBookXHTML);
    return;
  }
  Inputs& in = inputs();
  all.push_back({"XSLTDocBook", false, [&in](int) {
                   return warmed(host_call(VL_XSLTApply, 200, {kDocBookArticle, vltest::text(in.docbook_stylesheet)}));
                 }});
  all.push_back({"XSLTDocBookCompiledEachCall", false,
                 [&in](int) { return alternating(&in.docbook_article, in.docbook_stylesheet); }});
}

void run_family(benchmark::State& state, const CallerMaker& make) {
  const Caller call = make(state.thread_index());
  for (auto _ : state) {
    if (!call()) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  // Thread 0 is the benchmark's main thread: leave its encoding as it was.
  vltest::call(VL_SetTextEncoding, 174, {"UTF-8"});
}

// The console table, then calls per second for 1 and 16 threads and their ratio.
class ScalingReporter : public benchmark::ConsoleReporter {
 public:
  explicit ScalingReporter(std::map<std::string, bool> already_scaling)
      : already_scaling_(std::move(already_scaling)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates_[run.run_name.function_name][run.threads] = rate->second;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\ncalls per second, 1 thread and %d threads (goal: ratio >= 4):\n", kManyThreads);
    std::printf("  %-26s %12s %12s %7s\n", "family", "1 thread", "16 threads", "ratio");
    for (const auto& [name, by_threads] : rates_) {
      const auto one = by_threads.find(1), many = by_threads.find(kManyThreads);
      if (one == by_threads.end() || many == by_threads.end() || one->second <= 0) continue;
      std::printf("  %-26s %12.0f %12.0f %7.2f%s\n", name.c_str(), one->second, many->second,
                  many->second / one->second, already_scaling_[name] ? "  (already scaling)" : "");
    }
  }

 private:
  std::map<std::string, bool> already_scaling_;
  std::map<std::string, std::map<int, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  bench_call::start_session();
  auto all = families();
  add_docbook(all);
  std::map<std::string, bool> already_scaling;
  for (const auto& family : all) {
    already_scaling[family.name] = family.already_scaling;
    benchmark::RegisterBenchmark(family.name, [make = family.make](benchmark::State& state) {
      run_family(state, make);
    })->Threads(1)->Threads(kManyThreads)->UseRealTime()->MinTime(0.5);
  }
  benchmark::Initialize(&argc, argv);
  ScalingReporter reporter(std::move(already_scaling));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
