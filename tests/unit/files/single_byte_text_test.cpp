#include "files/single_byte_text.h"

#include <fstream>
#include <random>
#include <string>

#include "core/encoding.h"
#include "core/errors.h"
#include "files/file_reading.h"
#include "files/text_file_functions.h"
#include "plugin_fixture.h"

// Whole files in single-byte encodings, read straight into units, give what the read through
// UTF-8 gives: random bytes of every value, in encodings with and without unmapped bytes.
TEST_F(PluginFiles, SingleByteFilesReadAsThroughUTF8) {
  const char* encodings[] = {"ISO-8859-1", "latin1", "ISO-8859-15", "windows-1252", "CP1251",
                             "KOI8-R", "ISO-8859-7", "windows-1255", "ISO-8859-1//IGNORE"};
  std::mt19937 random(1252);
  const auto file = t.root() / "single-byte.txt";
  for (const char* encoding : encodings) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(1 + random() % 3000, '\0');
      // Every byte value now and then; some files only bytes every encoding here maps.
      const bool any_byte = round % 2;
      for (auto& b : bytes) b = static_cast<char>(any_byte ? random() % 256 : 0x20 + random() % 0x5F);
      std::ofstream(file.string(), std::ios::binary) << bytes;
      g_text_encoding = encoding;
      std::string through_utf8 = "\xFF";  // a read that raises fails the call
      try {
        through_utf8 = DecodeFileText(bytes.data(), bytes.size(), encoding);
      } catch (const VLPlugin_Exception&) {
      }
      const auto r = vltest::call(VL_FileReadText, 110, {path(file)});
      const bool straight = ReadSingleByteFileAsUTF16(file).has_value();
      g_text_encoding = "UTF-8";
      if (!IsValidUTF8(through_utf8)) {  // no candidate reads it: the call fails as before
        EXPECT_NE(r.code, 0) << encoding;
        continue;
      }
      ASSERT_EQ(r.code, 0) << encoding;
      ASSERT_EQ(r.text, through_utf8) << encoding << " round " << round;
      if (!any_byte) {
        EXPECT_EQ(straight, std::string(encoding).find("255") == std::string::npos &&
                                std::string(encoding).find("//") == std::string::npos)
            << encoding;
      }
    }
  }
}
