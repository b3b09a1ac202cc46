#include "files/pdf_functions.h"

#include <podofo/podofo.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

#include "peer_tools.h"
#include "plugin_fixture.h"

namespace {

// PoDoFo formats a document's dates with localtime(), whose answer lives in one static
// buffer of the process. While `g_watch_localtime` is set, this executable's localtime
// (which PoDoFo's calls reach) records whether two threads were ever inside it at once,
// lingering a little to make an overlap likely when calls are not kept apart.
std::atomic<bool> g_watch_localtime{false};
std::atomic<int> g_inside_localtime{0};
std::atomic<bool> g_localtime_overlapped{false};

}  // namespace

extern "C" struct tm* localtime(const time_t* time) {
  static struct tm buffer;
  const bool watch = g_watch_localtime.load();
  if (watch && g_inside_localtime.fetch_add(1) != 0) g_localtime_overlapped = true;
  if (watch) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  struct tm* answer = localtime_r(time, &buffer);
  if (watch) g_inside_localtime.fetch_sub(1);
  return answer;
}

namespace fs = boost::filesystem;
using vltest::call;
using vltest::number;

namespace {

// A PDF of `pages` pages, page i (from 0) being `first_width + i` points wide, each with its
// own text and content stream and one shared font.
void make_pdf(const fs::path& path, int pages, int first_width) {
  // These switches are static and hold for the whole process, so they also quiet the library in
  // the failing calls of later tests.
  PoDoFo::PdfError::EnableDebug(false);
  PoDoFo::PdfError::EnableLogging(false);
  PoDoFo::PdfMemDocument document;
  PoDoFo::PdfFont* font = document.CreateFont("Helvetica");
  for (int i = 0; i < pages; ++i) {
    PoDoFo::PdfPage* page = document.CreatePage(PoDoFo::PdfRect(0, 0, first_width + i, 300));
    PoDoFo::PdfPainter painter;
    painter.SetPage(page);
    painter.SetFont(font);
    painter.DrawText(10, 10, PoDoFo::PdfString(("page " + std::to_string(first_width + i)).c_str()));
    // Completes the page's content stream. It has to come before the painter goes away and before
    // the document is written.
    painter.FinishPage();
  }
  document.Write(path.c_str());
}

// The widths pdfinfo gives for every page, in order.
std::vector<int> page_widths(const fs::path& pdf) {
  // With a page range pdfinfo prints a numbered size line for each page, which the pattern below
  // relies on. The high last page stands for "to the end".
  auto info = peer::tool({"pdfinfo", "-f", "1", "-l", "100000", pdf.string()});
  std::vector<int> widths;
  static const std::regex size_line(R"(Page +\d+ size: +(\d+) x)");
  for (std::sregex_iterator it(info.out.begin(), info.out.end(), size_line), end; it != end; ++it)
    widths.push_back(std::stoi((*it)[1]));
  return widths;
}

bool qpdf_checks_clean(const fs::path& pdf) {
  // qpdf also ends with a nonzero status on mere warnings, so those fail the check too.
  return peer::tool({"qpdf", "--check", pdf.string()}).status == 0;
}

// Objects in the file's cross-reference table, as qpdf counts them.
std::size_t objects_in(const fs::path& pdf) {
  const std::string xref = peer::tool({"qpdf", "--show-xref", pdf.string()}).out;
  // qpdf prints one line for each object, so the newlines are the count.
  return static_cast<std::size_t>(std::count(xref.begin(), xref.end(), '\n'));
}

// `qpdf --encrypt` of the PDF with the user and owner passwords and the key options.
fs::path encrypted(const fs::path& pdf, const fs::path& out, const std::string& user,
                   std::vector<std::string> key) {
  std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", user, "owner"};
  argv.insert(argv.end(), key.begin(), key.end());
  argv.insert(argv.end(), {"--", pdf.string(), out.string()});
  const auto outcome = peer::tool(argv);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return out;
}

// The date a PDF's information dictionary holds under the key, as qpdf shows it.
std::string info_date(const fs::path& pdf, const std::string& key) {
  const std::string json = peer::tool({"qpdf", "--json", "--json-key=qpdf", pdf.string()}).out;
  const std::regex date("\"/" + key + "\": \"u?:?D:([0-9]{14})");
  std::smatch m;
  return std::regex_search(json, m, date) ? std::string(m[1]) : std::string();
}

// Now as a PDF date's first 14 digits, in local time.
std::string local_now() {
  const std::time_t now = std::time(nullptr);
  struct tm parts {};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
  return text;
}

// Both ends are included: 101 to 105 gives five widths.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

}  // namespace

class PDFFunctions : public PluginFiles {
 protected:
  void SetUp() override {
    // Comes first so that the private temporary folder and the text encoding are set before the
    // document is made.
    PluginFiles::SetUp();
    five_ = t / "five.pdf";
    make_pdf(five_, 5, 101);
  }
  vltest::Arg five_box() const { return vltest::container({{"FNAM", "five.pdf"}, {"FILE", TempTree::read(five_)}}); }
  // The result's "FILE" stream written out, for the tools.
  fs::path saved(const vltest::Result& r, const std::string& name) {
    for (const auto& s : r.streams)
      if (s.type == "FILE") return t.write(name, s.bytes);
    // No file of this name is made, so a result without a "FILE" stream fails the checks that
    // follow.
    return t / "none";
  }
  fs::path five_;
};

TEST_F(PDFFunctions, PageCountOfAContainerAndOfAPath) {
  EXPECT_EQ(call(VL_PDFPageCount, 751, {five_box()}).number, 5);
  EXPECT_EQ(call(VL_PDFPageCount, 751, {path(five_)}).number, 5);
  auto missing = call(VL_PDFPageCount, 751, {path(t / "none.pdf")});
  EXPECT_FAILS_WITH(missing, PoDoFo::ePdfError_FileNotFound);
  auto no_pdf = call(VL_PDFPageCount, 751, {vltest::container({{"FNAM", "x.pdf"}, {"FILE", "plain text"}})});
  EXPECT_EQ(no_pdf.code, -1);
  // Which PoDoFo error it is stays open; it just has to be nonzero.
  EXPECT_NE(no_pdf.last_error, 0);
  EXPECT_EQ(no_pdf.native_type, 0);
}

TEST_F(PDFFunctions, RangesGiveThePagesAsked) {
  struct Case {
    const char* what;
    std::vector<vltest::Arg> range;
    std::vector<int> widths;
  } cases[] = {
      {"2 to 3", {number(2), number(3)}, {102, 103}},
      {"first 0, to the end", {number(0), number(0)}, range(101, 105)},
      {"first 1, no last", {number(1)}, range(101, 105)},
      {"4, no last", {number(4)}, {104, 105}},
      {"2 to 9: to the end", {number(2), number(9)}, range(102, 105)},
      {"5 to 5", {number(5), number(5)}, {105}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<vltest::Arg> args = {five_box(), ""};
    for (const auto& a : c.range) args.push_back(a);
    auto r = call(VL_PDFGetPages, 752, args);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.file_name, "five.pdf");
    const auto pdf = saved(r, "range.pdf");
    EXPECT_TRUE(qpdf_checks_clean(pdf));
    EXPECT_EQ(page_widths(pdf), c.widths);
  }
  // Past the last page, or ending before the first, there is nothing to extract: an error,
  // not an empty PDF, and an older file at the output path stays as it was.
  const fs::path older = t.write("older.pdf", "an older file");
  const struct {
    const char* what;
    std::vector<vltest::Arg> range;
  } empty[] = {
      {"6, no last", {number(6)}},
      {"5 to 3", {number(5), number(3)}},
      {"3 to -1", {number(3), number(-1)}},
      {"3 to 2", {number(3), number(2)}},
      {"1 to -5", {number(1), number(-5)}},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.what);
    for (const std::string& output : {std::string(), older.string()}) {
      std::vector<vltest::Arg> args = {five_box(), vltest::text(output)};
      for (const auto& a : c.range) args.push_back(a);
      auto r = call(VL_PDFGetPages, 752, args);
      EXPECT_FAILS_WITH(r, PoDoFo::ePdfError_PageNotFound);
      EXPECT_EQ(r.native_type, 0);
    }
  }
  EXPECT_EQ(TempTree::read(older), "an older file");
}

// The page count is the pages the tree holds, whatever its /Count says (pdfinfo refuses
// such a file, qpdf --show-npages repeats the claim); an extract agrees.
TEST_F(PDFFunctions, PagesAreCountedInTheTreeNotTakenFromItsCount) {
  const fs::path seven = t / "seven.pdf";
  make_pdf(seven, 7, 201);
  for (const PoDoFo::pdf_int64 claim : {-5, 0, 99, 2147483647}) {
    SCOPED_TRACE(claim);
    const fs::path lying = t / ("count" + std::to_string(claim) + ".pdf");
    {
      PoDoFo::PdfMemDocument document;
      document.Load(seven.c_str());
      document.GetPagesTree()->GetObject()->GetDictionary().AddKey(PoDoFo::PdfName("Count"), PoDoFo::PdfObject(claim));
      document.Write(lying.c_str());
    }
    EXPECT_EQ(call(VL_PDFPageCount, 751, {path(lying)}).number, 7);
    auto all = call(VL_PDFGetPages, 752, {path(lying), "", number(1)});
    ASSERT_EQ(all.code, 0);
    EXPECT_EQ(page_widths(saved(all, "all.pdf")), range(201, 207));
    auto last = call(VL_PDFGetPages, 752, {path(lying), "", number(7), number(7)});
    ASSERT_EQ(last.code, 0);
    EXPECT_EQ(page_widths(saved(last, "last.pdf")), std::vector<int>{207});
    EXPECT_FAILS_WITH(call(VL_PDFGetPages, 752, {path(lying), "", number(8)}), PoDoFo::ePdfError_PageNotFound);
  }
}

// A one-page PDF whose page sits below `levels` page-tree nodes, in a chain, the outermost
// of them holding the only MediaBox (333 by 444 points).
std::string deep_page_tree(int levels) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Object 1 the catalog, 2 .. levels + 1 the nodes (2 the outermost), levels + 2 the page.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  for (int node = 2; node <= levels + 1; ++node)
    object("<< /Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R] /Count 1" +
           (node == 2 ? " /MediaBox [0 0 333 444]" : " /Parent " + std::to_string(node - 1) + " 0 R") + " >>");
  object("<< /Type /Page /Parent " + std::to_string(levels + 1) + " 0 R >>");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// An extracted page keeps what it took from the tree above it, however deep the tree (it
// lost its MediaBox below 256 levels), and a ring of parents ends the walk up.
TEST_F(PDFFunctions, AnExtractedPageKeepsWhatItsTreeGaveIt) {
  for (const int levels : {1, 255, 256, 300, 3000}) {
    SCOPED_TRACE(levels);
    const fs::path deep = t.write("deep.pdf", deep_page_tree(levels));
    EXPECT_EQ(page_widths(deep), std::vector<int>{333});
    auto r = call(VL_PDFGetPages, 752, {path(deep), "", number(1)});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(page_widths(saved(r, "page.pdf")), std::vector<int>{333});
  }
  // Parents in a ring above a page with no MediaBox: the walk up ends, the page has none.
  std::string ring = deep_page_tree(2);
  const std::string box = "/MediaBox [0 0 333 444]";
  ring.replace(ring.find(box), box.size(), "/Parent 3 0 R" + std::string(box.size() - 13, ' '));
  const fs::path looped = t.write("ring.pdf", ring);
  auto r = call(VL_PDFGetPages, 752, {path(looped), "", number(1)});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(page_widths(saved(r, "page.pdf")), page_widths(looped));
}

TEST_F(PDFFunctions, AnExtractHoldsOnlyItsPagesObjects) {
  const fs::path many = t / "many.pdf";
  make_pdf(many, 60, 101);
  auto r = call(VL_PDFGetPages, 752, {path(many), path(t / "one.pdf"), number(7), number(7)});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.native_type, 0);  // written to the path: no result
  EXPECT_EQ(page_widths(t / "one.pdf"), std::vector<int>{107});
  EXPECT_TRUE(qpdf_checks_clean(t / "one.pdf"));
  EXPECT_NE(peer::tool({"pdftotext", (t / "one.pdf").string(), "-"}).out.find("page 107"), std::string::npos);

  // qpdf's extract of the same page is the yardstick: the plug-in's may hold at most two objects
  // more. Carrying the other 59 pages along would break both limits.
  ASSERT_EQ(peer::tool({"qpdf", "--empty", "--pages", many.string(), "7", "--", (t / "qpdf.pdf").string()}).status, 0);
  EXPECT_LE(objects_in(t / "one.pdf"), objects_in(t / "qpdf.pdf") + 2);
  EXPECT_LT(objects_in(t / "one.pdf") * 10, objects_in(many));
}

TEST_F(PDFFunctions, AppendAddsPagesInListOrder) {
  make_pdf(t / "a.pdf", 2, 201);
  make_pdf(t / "b.pdf", 3, 301);
  make_pdf(t / "c.pdf", 3, 401);
  const std::string list = (t / "b.pdf").string() + "\r" + (t / "c.pdf").string();
  // The second round ends the list with a carriage return, which must not count as one more path.
  for (const std::string& paths : {list, list + "\r"}) {
    auto r = call(VL_PDFAppend, 750, {path(t / "a.pdf"), vltest::text(paths)});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.file_name, "a.pdf");
    const auto pdf = saved(r, "appended.pdf");
    EXPECT_TRUE(qpdf_checks_clean(pdf));
    std::vector<int> expected = {201, 202, 301, 302, 303, 401, 402, 403};
    EXPECT_EQ(page_widths(pdf), expected);
  }
  // The second argument may also be a container, whose pages are added just like those of a path.
  auto with_box = call(VL_PDFAppend, 750, {path(t / "a.pdf"), five_box()});
  EXPECT_EQ(page_widths(saved(with_box, "boxed.pdf")), (std::vector<int>{201, 202, 101, 102, 103, 104, 105}));
}

TEST_F(PDFFunctions, OutputPathsAreReplacedOnlyByACompleteDocument) {
  const fs::path out = t.write("out/result.pdf", "an older file");
  // The document is appended to itself, so its five widths appear twice.
  auto r = call(VL_PDFAppend, 750, {path(five_), path(five_), path(out)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.native_type, 0);
  EXPECT_EQ(page_widths(out), (std::vector<int>{101, 102, 103, 104, 105, 101, 102, 103, 104, 105}));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The finished file can be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A failing call leaves the file, and nothing beside it.
  const fs::path kept = t.write("out/kept.pdf", "kept");
  // The first document is fine and the second is missing, so the failure comes before the target
  // may be touched.
  auto failed = call(VL_PDFAppend, 750, {path(five_), path(t / "missing.pdf"), path(kept)});
  EXPECT_FAILS_WITH(failed, PoDoFo::ePdfError_FileNotFound);
  EXPECT_EQ(TempTree::read(kept), "kept");
  auto unwritable = call(VL_PDFGetPages, 752, {path(five_), path(t / "no/such/folder/x.pdf"), number(1)});
  // A missing output folder is reported with the system's errno, not with a PoDoFo code.
  EXPECT_FAILS_WITH(unwritable, ENOENT);
  // The two entries are "result.pdf" and "kept.pdf". A partly written file left behind by the
  // failed call would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "out"), fs::directory_iterator()), 2);
  EXPECT_EQ(temporary_files(), 0u);  // container results never touch the temporary folder
  call(VL_PDFGetPages, 752, {five_box(), "", number(1)});
  EXPECT_EQ(temporary_files(), 0u);
}

// An output path that is a link: the file it names gets the document, the link stays; a
// pipe in the output's place is not replaced.
TEST_F(PDFFunctions, AnOutputPathThatIsALinkKeepsTheLink) {
  const fs::path real = t.write("elsewhere/real.pdf", "an older file");
  fs::create_symlink(real, t / "link.pdf");
  auto r = call(VL_PDFGetPages, 752, {path(five_), path(t / "link.pdf"), number(2), number(3)});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::is_symlink(t / "link.pdf"));
  EXPECT_EQ(page_widths(real), (std::vector<int>{102, 103}));
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "elsewhere"), fs::directory_iterator()), 1);

  ASSERT_EQ(::mkfifo((t / "pipe.pdf").c_str(), 0600), 0);
  EXPECT_FAILS_WITH(call(VL_PDFGetPages, 752, {path(five_), path(t / "pipe.pdf"), number(1)}), EINVAL);
  EXPECT_EQ(fs::symlink_status(t / "pipe.pdf").type(), fs::fifo_file);
}

TEST_F(PDFFunctions, EncryptedDocumentsOpenWithoutAUserPassword) {
  const struct {
    const char* what;
    std::vector<std::string> key;
  } kinds[] = {
      {"RC4 40-bit (revision 2)", {"40"}},
      {"RC4 128-bit (revision 3)", {"128", "--use-aes=n"}},
      {"AES-128 (revision 4)", {"128", "--use-aes=y"}},
      {"AES-256", {"256"}},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const fs::path open = encrypted(five_, t / "open.pdf", "", kind.key);
    const auto box = vltest::container({{"FNAM", "open.pdf"}, {"FILE", TempTree::read(open)}});
    EXPECT_EQ(call(VL_PDFPageCount, 751, {path(open)}).number, 5);
    EXPECT_EQ(call(VL_PDFPageCount, 751, {box}).number, 5);
    auto pages = call(VL_PDFGetPages, 752, {box, "", number(2), number(3)});
    ASSERT_EQ(pages.code, 0);
    EXPECT_EQ(page_widths(saved(pages, "pages.pdf")), (std::vector<int>{102, 103}));
    auto appended = call(VL_PDFAppend, 750, {path(open), box});
    ASSERT_EQ(appended.code, 0);
    EXPECT_EQ(page_widths(saved(appended, "appended.pdf")).size(), 10u);

    const fs::path locked = encrypted(five_, t / "locked.pdf", "user", kind.key);
    EXPECT_FAILS_WITH(call(VL_PDFPageCount, 751, {path(locked)}), PoDoFo::ePdfError_InvalidPassword);
    EXPECT_FAILS_WITH(call(VL_PDFGetPages, 752, {path(locked), "", number(1)}),
                      PoDoFo::ePdfError_InvalidPassword);
  }
}

// An encryption dictionary that lacks a key the standard security handler needs is refused
// (31), not read through a null pointer.
TEST_F(PDFFunctions, AnIncompleteEncryptionDictionaryIsRefused) {
  const struct {
    const char* what;
    std::vector<std::string> key;
    std::string name, renamed;  // the same length: the cross-reference offsets still hold
  } cases[] = {
      {"AES-256 without /Perms", {"256"}, "/Perms", "/Pxrms"},
      {"AES-256 without /UE", {"256"}, "/UE", "/UX"},
      {"RC4 128-bit without /R", {"128", "--use-aes=n"}, "/R ", "/X "},
      {"RC4 128-bit without /O", {"128", "--use-aes=n"}, "/O ", "/X "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = TempTree::read(encrypted(five_, t / "whole.pdf", "", c.key));
    const auto dictionary = bytes.find("/Standard");
    ASSERT_NE(dictionary, std::string::npos);
    const auto start = bytes.rfind(" obj", dictionary), end = bytes.find("endobj", dictionary);
    const auto key = bytes.find(c.name, start);
    ASSERT_LT(key, end);
    bytes.replace(key, c.name.size(), c.renamed);
    const fs::path broken = t.write("broken.pdf", bytes);
    EXPECT_FAILS_WITH(call(VL_PDFPageCount, 751, {path(broken)}), PoDoFo::ePdfError_InvalidEncryptionDict);
    EXPECT_FAILS_WITH(call(VL_PDFGetPages, 752, {vltest::container({{"FNAM", "b.pdf"}, {"FILE", bytes}}), "", number(1)}),
                      PoDoFo::ePdfError_InvalidEncryptionDict);
  }
}

TEST_F(PDFFunctions, AnExtractOfARestrictedDocumentHasNoRestrictions) {
  const fs::path restricted =
      encrypted(five_, t / "restricted.pdf", "", {"128", "--print=none", "--extract=n", "--modify=none"});
  ASSERT_NE(peer::tool({"qpdf", "--show-encryption", restricted.string()}).out.find("print high resolution: not allowed"),
            std::string::npos);
  auto r = call(VL_PDFGetPages, 752, {path(restricted), path(t / "free.pdf"), number(1)});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(peer::tool({"qpdf", "--show-encryption", (t / "free.pdf").string()}).out.find("File is not encrypted"),
            std::string::npos);
}

// Many threads at once, as a host serving many users calls: each answer is right, the dates
// of the written documents are the time of writing, and PoDoFo's date formatting never runs
// on two threads at once.
TEST_F(PDFFunctions, ThreadsAtOnceEachGetTheirOwnRightAnswers) {
  const fs::path rc4 = encrypted(five_, t / "rc4.pdf", "", {"128", "--use-aes=n"});
  const std::string before = local_now();
  g_localtime_overlapped = false;
  g_watch_localtime = true;
  constexpr int kThreads = 16;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const fs::path source = i % 2 ? rc4 : five_;
      for (int round = 0; round < 3; ++round) {
        const std::string n = std::to_string(i) + "-" + std::to_string(round);
        if (call(VL_PDFPageCount, 751, {path(source)}).number != 5) ++wrong;
        auto extract = call(VL_PDFGetPages, 752, {path(source), path(t / ("extract" + n + ".pdf")), number(2), number(4)});
        auto appended = call(VL_PDFAppend, 750, {path(source), path(five_), path(t / ("append" + n + ".pdf"))});
        if (extract.code != 0 || appended.code != 0) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  g_watch_localtime = false;
  const std::string after = local_now();
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(g_localtime_overlapped) << "two threads were inside localtime() at once";
  for (int i = 0; i < kThreads; ++i) {
    const std::string n = std::to_string(i) + "-0";
    SCOPED_TRACE(n);
    EXPECT_EQ(page_widths(t / ("extract" + n + ".pdf")), (std::vector<int>{102, 103, 104}));
    const std::string created = info_date(t / ("extract" + n + ".pdf"), "CreationDate");
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    const std::string modified = info_date(t / ("append" + n + ".pdf"), "ModDate");
    EXPECT_GE(modified, before);
    EXPECT_LE(modified, after);
  }
}
