// The host's table of error meanings, and docs/errors.md that lists it for users.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "vlhost/error_meanings.h"

namespace {

using vlhost::error_meaning;

// Where several tables know a code, these cases fix which one answers: 2 has an attachment meaning
// for VL_SMTPSend, a platform meaning for VL_FileReadText and the shared one for VL_Version. A
// code without a meaning gives an empty text.
TEST(ErrorMeanings, DependOnTheFunctionThatAnswered) {
  struct Case {
    const char* function;
    long code;
    const char* meaning;
  } cases[] = {
      {"VL_FileReadText", 2, "no such file or directory"},      // the platform's number
      {"vl_filereadtext", 13, "permission denied"},             // names in any case
      {"VL_Zip", 2, "nothing to pack, a path to pack is missing, or the archive is missing"},
      {"VL_Version", 2, "a file is missing or cannot be read"},  // the shared meaning
      {"VL_MessageDigest", 15000, "the digest number is not one of the table's"},
      {"VL_JPEGRecompress", 15000, "the data is not a readable JPEG picture"},
      {"VL_HTTP_GET", 28, "libcurl: the transfer timed out"},
      {"VL_SMTPSend", 67, "libcurl: the login was refused"},
      {"VL_SMTPSend", 2, "an attachment file does not exist"},   // the area's own first
      {"VL_HTTP_GET", 7, "libcurl: cannot connect to the server (or out of memory)"},
      {"VL_Version", 7, "out of memory"},
      {"VL_FileReadText", 0, ""},
      {"VL_FileReadText", 99999, ""},
      {"VL_ValuesSort", 22, ""},  // no platform numbers outside their areas
      {"TP_Unknown", 3, "the function is not available on this platform or host"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_meaning(c.function, c.code), c.meaning) << c.function << " " << c.code;
}

// Needs a non-empty name. The cast to unsigned char matters because toupper is undefined for
// negative char values.
std::string capitalised(std::string_view s) {
  std::string out(s);
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

TEST(ErrorMeanings, DocsListEveryAreaAndCode) {
  std::ifstream f(std::string(VL_SOURCE_DIR) + "/docs/errors.md");
  std::stringstream buffer;
  buffer << f.rdbuf();
  const std::string docs = buffer.str();
  // A file that cannot be opened also ends up as an empty string, so stop here before every lookup
  // fails.
  ASSERT_FALSE(docs.empty());
  // The heading must fill its whole line. Headings of level three stay inside the section, since
  // "\n## " does not match them.
  const auto section = [&](const std::string& heading) {
    const auto start = docs.find("\n## " + heading + "\n");
    EXPECT_NE(start, std::string::npos) << heading;
    if (start == std::string::npos) return std::string();
    // For the last section the second find gives npos, and the count is still large enough to take
    // the rest of the text.
    return docs.substr(start, docs.find("\n## ", start + 1) - start);
  };
  const auto rows = [&](const std::string& text, auto codes, std::string_view prefix) {
    for (const auto& m : codes) {
      std::string meaning(m.text);
      // Looks at the start of the meaning only; an empty prefix matches and erases nothing.
      if (meaning.rfind(prefix, 0) == 0) meaning.erase(0, prefix.size());
      EXPECT_NE(text.find("| " + std::to_string(m.code) + " | " + meaning + " |"), std::string::npos)
          << m.code << " " << m.text;
    }
  };
  rows(section("Every function"), vlhost::shared_error_codes(), "");
  // The docs leave out the prefix under this heading: code 28 is looked up as "| 28 | the transfer
  // timed out |".
  rows(section("Transfer codes (libcurl)"), vlhost::transfer_error_codes(), "libcurl: ");
  for (const auto& area : vlhost::error_areas()) {
    const std::string text = section(capitalised(area.name));
    for (const auto name : area.functions)
      EXPECT_NE(text.find("`" + std::string(name) + "`"), std::string::npos) << name;
    rows(text, area.codes, "");
  }
}

}  // namespace
