// PDFs damaged where the PDF library cannot take it: dictionaries nested thousands deep (at
// the top level and inside compressed object streams), and object streams whose predictor
// rows the library's decoder refuses (it then loses zlib's inflater).
#include <malloc.h>
#include <podofo/podofo.h>
#include <zlib.h>

#include <map>
#include <string>

#include "files/pdf_functions.h"
#include "files/pdf_screening.h"
#include "peer_tools.h"
#include "plugin_fixture.h"

namespace fs = boost::filesystem;
using vltest::call;

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A one-page PDF 1.5 file with a cross-reference stream. Object 3 (the page) and object 5
// sit in object stream 4, flate-compressed; `compressed_extra` is added to the page's
// dictionary, `catalog_extra` to the catalog (object 1, uncompressed). With `columns`, the
// stream has PNG predictor rows of that width (each tagged "none"; the row `bad_row`, when
// not -1, tagged `bad_tag` instead).
struct PdfMaker {
  std::string catalog_extra;
  std::string compressed_extra;
  int columns = 0;
  int bad_row = -1;
  unsigned char bad_tag = 0;

  std::string object_stream() const {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]" + compressed_extra + " >>";
    const std::string info = "<< /Producer (made by the test) >>";
    const std::string header = "3 0 5 " + std::to_string(page.size() + 1) + " ";
    std::string data = header + page + " " + info;
    std::string rows;
    if (columns > 0) {
      data.append((columns - data.size() % columns) % columns, ' ');
      for (std::size_t at = 0, row = 0; at < data.size(); at += columns, ++row) {
        rows += static_cast<char>(static_cast<int>(row) == bad_row ? bad_tag : 0);
        rows += data.substr(at, columns);
      }
    } else {
      rows = data;
    }
    uLongf size = compressBound(rows.size());
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(&deflated[0]), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    deflated.resize(size);
    std::string parameters = columns > 0 ? " /DecodeParms << /Predictor 12 /Columns " + std::to_string(columns) + " >>" : "";
    return "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Filter /FlateDecode" + parameters +
           " /Length " + std::to_string(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream";
  }

  std::string bytes() const { return build(object_stream()); }

 private:
  std::string build(const std::string& stream4) const {
    std::string out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n" + repeat("%" + std::string(70, '-') + "\n", 16);
    std::map<int, std::size_t> offsets;
    const auto object = [&](int n, const std::string& body) {
      offsets[n] = out.size();
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R" + catalog_extra + " >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(4, stream4);
    offsets[6] = out.size();
    // Entries: type (1 byte), offset or object stream (4), generation or index (2).
    std::string entries;
    const auto entry = [&](int type, std::size_t field2, int field3) {
      entries += static_cast<char>(type);
      for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((field2 >> shift) & 0xff);
      entries += static_cast<char>((field3 >> 8) & 0xff);
      entries += static_cast<char>(field3 & 0xff);
    };
    entry(0, 0, 65535);
    entry(1, offsets[1], 0);
    entry(1, offsets[2], 0);
    entry(2, 4, 0);
    entry(1, offsets[4], 0);
    entry(2, 4, 1);
    entry(1, offsets[6], 0);
    out += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Info 5 0 R /Length " +
           std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(offsets[6]) + "\n%%EOF\n";
    return out;
  }
};

vltest::Arg box(const std::string& bytes) { return vltest::container({{"FNAM", "damaged.pdf"}, {"FILE", bytes}}); }

// `levels` dictionaries, each the value of the one around it.
std::string nested_dictionaries(int levels) { return repeat("<< /A ", levels) + "1" + repeat(" >>", levels); }

}  // namespace

class DamagedPDF : public PluginFiles {};

TEST_F(DamagedPDF, TheFixtureIsAPDFOtherToolsRead) {
  for (const int columns : {0, 7}) {
    PdfMaker maker;
    maker.columns = columns;
    const fs::path pdf = t.write("made.pdf", maker.bytes());
    EXPECT_EQ(peer::tool({"qpdf", "--check", pdf.string()}).status, 0) << columns;
    EXPECT_EQ(call(VL_PDFPageCount, 751, {path(pdf)}).number, 1) << columns;
    EXPECT_EQ(call(VL_PDFGetPages, 752, {box(maker.bytes()), path(t / "page.pdf"), vltest::number(1)}).code, 0);
  }
}

// Depth counts every dictionary from the outermost object's own.
TEST_F(DamagedPDF, DictionariesNestedTooDeepAreRefusedWhereverTheyStand) {
  const struct {
    const char* what;
    int levels;  // below the object's own dictionary
    bool in_object_stream;
    bool refused;
  } cases[] = {
      {"a catalog 255 levels deep", 255, false, false},
      {"a catalog 256 levels deep", 256, false, true},
      {"a catalog 20000 levels deep", 20000, false, true},
      {"a compressed page 255 levels deep", 255, true, false},
      {"a compressed page 256 levels deep", 256, true, true},
      {"a compressed page 20000 levels deep", 20000, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PdfMaker maker;
    (c.in_object_stream ? maker.compressed_extra : maker.catalog_extra) = " /Deep " + nested_dictionaries(c.levels);
    const fs::path pdf = t.write("deep.pdf", maker.bytes());
    // Other readers take the file; pdfinfo reads it, nested as it is.
    EXPECT_EQ(peer::tool({"pdfinfo", pdf.string()}).status, 0);
    for (const auto& source : {path(pdf), box(maker.bytes())}) {
      const auto count = call(VL_PDFPageCount, 751, {source});
      const auto pages = call(VL_PDFGetPages, 752, {source, "", vltest::number(1)});
      if (c.refused) {
        EXPECT_FAILS_WITH(count, PoDoFo::ePdfError_BrokenFile);
        EXPECT_FAILS_WITH(pages, PoDoFo::ePdfError_BrokenFile);
        EXPECT_EQ(pages.native_type, 0);
      } else {
        EXPECT_EQ(count.number, 1);
        EXPECT_EQ(pages.code, 0);
      }
    }
  }
}

// The bytes are walked as a parse from any offset would see them: a nesting hidden in a
// string, a comment or a stream's data still counts, since the cross-reference table may
// point an object into any of them; a "<<" that no key follows opens nothing.
TEST(DictionaryNesting, CountsAsAParseFromAnyOffsetCould) {
  const struct {
    const char* what;
    std::string bytes;
    int deepest;
  } cases[] = {
      {"plain", "<< /A << /B 1 >> /C << /D << /E 2 >> >> >>", 3},
      {"after the closing of earlier ones", " >> >> >> << /A << /B << /C", 3},
      {"inside a string and a comment", "(<< /A << /B) % << /C << /D\n", 4},
      {"white space and comments before the key", "<<\r\n /A <<%c\n/B <<\t%\r/C", 3},
      {"no key: no dictionary", "<< << << 1 >>", 0},
      {"<<< before a key holds one", "<<</A <<<</B", 2},
      {"hex strings and comparisons", "<3c3c> a<b 1<</A", 1},
      {"closings of three", "<< /A << /B >>> << /C", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DictionaryNesting whole;
    whole.feed(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(whole.deepest(), c.deepest);
    // Fed a byte at a time, as pieces of a file cut anywhere.
    DictionaryNesting bytewise;
    for (char b : c.bytes) bytewise.feed(&b, 1);
    EXPECT_EQ(bytewise.deepest(), c.deepest);
  }
}

TEST_F(DamagedPDF, ABadPredictorRowInAnObjectStreamIsRefusedBeforeTheLibraryDecodesIt) {
  PdfMaker maker;
  maker.columns = 7;
  maker.bad_row = 3;
  maker.bad_tag = 5;  // no PNG predictor has that number
  const std::string bytes = maker.bytes();
  const fs::path pdf = t.write("bad-row.pdf", bytes);
  EXPECT_FAILS_WITH(call(VL_PDFPageCount, 751, {box(bytes)}), PoDoFo::ePdfError_InvalidPredictor);
  EXPECT_FAILS_WITH(call(VL_PDFGetPages, 752, {path(pdf), "", vltest::number(1)}), PoDoFo::ePdfError_InvalidPredictor);

  // Each refusal once lost some 7 KiB inside the library (the sanitizer build's leak check
  // sees it at exit); memory in use must not grow with the number of calls.
  for (int i = 0; i < 20; ++i) call(VL_PDFPageCount, 751, {box(bytes)});
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 300; ++i) call(VL_PDFPageCount, 751, {path(pdf)});
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 100 * 1024) << "grew by " << (after - before) << " bytes over 300 calls";
}

// Every "/Encrypt" key of the file is looked at, wherever it stands, and the objects they
// name are looked for in one pass over the file: 100,000 keys in comments, each naming an
// object of its own, took one read of the whole file each (minutes for this 2 MB file).
TEST_F(DamagedPDF, ManyEncryptionKeysAreLookedAtInOnePass) {
  PdfMaker maker;
  for (int i = 0; i < 100000; ++i) maker.catalog_extra += "\n% /Encrypt " + std::to_string(i + 10) + " 0 R";
  maker.catalog_extra += "\n";
  const fs::path pdf = t.write("keys.pdf", maker.bytes());
  EXPECT_EQ(peer::tool({"qpdf", "--check", pdf.string()}).status, 0);
  for (const auto& source : {path(pdf), box(maker.bytes())}) EXPECT_EQ(call(VL_PDFPageCount, 751, {source}).number, 1);
}
