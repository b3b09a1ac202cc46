// The host's table of error meanings, and docs/errors.md that lists it for users.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "vlhost/error_meanings.h"

namespace {

using vlhost::error_meaning;

TEST(ErrorMeanings, DependOnTheFunctionThatAnswered) {
  // An empty meaning says that the code has none for that function. The same number is listed with
  // several functions on purpose: 7 is "out of memory" for VL_Version, but for VL_HTTP_GET it can
  // also be a failed connection, so both causes are named.
  struct Case {
    const char* function;
    long code;
    const char* meaning;
  } cases[] = {
      {"VL_FileReadText", 2, "no such file or directory"},      // the platform's number
      {"vl_filereadtext", 13, "permission denied"},             // names in any case
      {"VL_Zip", 2, "nothing to pack, a path to pack is missing, the archive is missing, or the folder to write into does not exist"},
      {"VL_Version", 2, "a file is missing or cannot be read"},  // the shared meaning
      {"VL_MessageDigest", 15000, "the digest number is not one of the table's"},
      {"VL_MessageDigest", -1, "an unexpected failure inside the plug-in"},
      {"VL_Base64_Decode_Deprecated", -1, "the text is not Base64"},
      {"VL_Base64_Decode_Deprecated", 10100, "a text result is not valid UTF-8"},
      {"VL_JPEGRecompress", 15000, "the data is not a readable JPEG picture"},
      {"VL_HTTP_GET", 28, "libcurl: the transfer timed out"},
      {"VL_SMTPSend", 67, "libcurl: the login was refused"},
      {"VL_SMTPSend", 2, "an attachment file does not exist or is no regular file (a folder, a dangling link)"},
      {"VL_HTTP_GET", 7, "libcurl: cannot connect to the server, or out of memory"},
      {"VL_Version", 7, "out of memory"},
      {"VL_FileReadText", 0, ""},
      {"VL_FileReadText", 99999, ""},
      {"VL_ValuesSort", 22, ""},  // no platform numbers outside their areas
      {"TP_Unknown", 3, "the function is not available on this platform or host"},
      // A code means only what the function's own libraries say; several causes are named.
      {"VL_HTTP_GET", 63, "libcurl: maximum file size exceeded"},  // not errno's ENOSR
      {"VL_FTP_Upload", 21, "libcurl: quote command returned error"},
      {"VL_HTTP_GET", 22, "libcurl: the server answered with an HTTP error, or the body cannot be "
                          "converted to text in the selected encoding (an unknown encoding, or the "
                          "body ends inside a character)"},
      {"VL_SMTPSend", -1, "an unexpected failure inside the plug-in"},
      {"VL_SMTPAddAttachment", 28, "no space left on device"},  // copies, sends nothing
      {"VL_SMTPSend", 28, "libcurl: the transfer timed out"},
      {"VL_HTTP_GET", 9999, ""},
      {"VL_PDFPageCount", 8, "PoDoFo: InternalLogic (an internal fault of the library)"},
      {"VL_PDFPageCount", 15, "PoDoFo: NoNumber (a number was expected in the PDF)"},
      {"VL_PDFAppend", 17, "PoDoFo: NoEOFToken (the PDF has no end-of-file marker)"},
      {"VL_PDFGetPages", 2, "PoDoFo: InvalidHandle (an object that is not there), or no such file or directory"},
      {"VL_PDFGetPages", 7, "PoDoFo: ValueOutOfRange (a value in the PDF is out of range), or out of memory"},
      {"VL_PDFGetPages", 60, ""},
      {"VL_XMLStripNodes", 76, ""},  // libxml2's tag mismatch, not ENOTUNIQ
      {"VL_XPath", 13, "permission denied, or libxml2's error 13"},
      {"VL_XMLStripNodes", 2, "a file or folder does not exist (the XML file, or the folder of the file to write)"},
      {"VL_RegularExpression", -1, "the expression does not compile, or the match passed the engine's limits"},
      {"VL_ScriptStepPerform", 2, ""},  // any function's code may come from the calculation
      {"VL_ScriptStepPerform", 1200, "the step's calculation, or one it runs, is nested too deeply"},
  };
  // The label gives function and code, as neither alone identifies a row.
  for (const auto& c : cases) EXPECT_EQ(error_meaning(c.function, c.code), c.meaning) << c.function << " " << c.code;
}

// Turns an area's name into the form its heading has in the docs; only the first letter changes.
// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold.
std::string capitalised(std::string_view s) {
  std::string out(s);
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// The check goes one way, from the tables to the docs: a code or function missing from the docs
// fails, while a row that only the docs have goes unnoticed.
TEST(ErrorMeanings, DocsListEveryAreaAndCode) {
  // The path starts at the source directory, so the test does not depend on where it is run from.
  std::ifstream f(std::string(VL_SOURCE_DIR) + "/docs/errors.md");
  std::stringstream buffer;
  buffer << f.rdbuf();
  const std::string docs = buffer.str();
  // Without the file every later check would fail too, so one failure ends the test.
  ASSERT_FALSE(docs.empty());
  // Cuts out the text from a heading up to the next one of the same level. For the last section
  // the second find gives npos, and the huge length that results makes substr run to the end.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  const auto section = [&](const std::string& heading) {
    const auto start = docs.find("\n## " + heading + "\n");
    EXPECT_NE(start, std::string::npos) << heading;
    // Written as std::string() so that both returns have the same type, which the lambda's deduced
    // return type requires. The empty text then fails the row checks as well.
    if (start == std::string::npos) return std::string();
    return docs.substr(start, docs.find("\n## ", start + 1) - start);
  };
  // Looks for each code as a table row in exactly this spacing. The prefix is dropped because the
  // section's heading already names the library: "libcurl: the transfer timed out" for 28 is
  // sought as "| 28 | the transfer timed out |".
  const auto rows = [&](const std::string& text, auto codes, std::string_view prefix) {
    for (const auto& m : codes) {
      std::string meaning(m.text);
      // A meaning that lacks the prefix is compared whole, and an empty prefix removes nothing.
      if (meaning.rfind(prefix, 0) == 0) meaning.erase(0, prefix.size());
      EXPECT_NE(text.find("| " + std::to_string(m.code) + " | " + meaning + " |"), std::string::npos)
          << m.code << " " << m.text;
    }
  };
  rows(section("Every function"), vlhost::shared_error_codes(), "");
  rows(section("Transfer codes (libcurl)"), vlhost::transfer_error_codes(), "libcurl: ");
  rows(section("PDF codes (PoDoFo)"), vlhost::pdf_error_codes(), "PoDoFo: ");
  // Unlike the three tables above, an area supplies its own heading, and its section must also
  // name the functions it covers. The backticks on both sides keep a name from matching as part of
  // a longer one.
  for (const auto& area : vlhost::error_areas()) {
    const std::string text = section(capitalised(area.name));
    for (const auto name : area.functions)
      EXPECT_NE(text.find("`" + std::string(name) + "`"), std::string::npos) << name;
    rows(text, area.codes, "");
  }
}

}  // namespace
