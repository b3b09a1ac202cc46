/*
 * Checks the conversion from UTF-8 and the test of encoding names directly, without files or
 * plug-in calls. Results are compared byte by byte, failures by the code in the exception.
 */
#include "files/text_output.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/errors.h"

namespace {

// Gives 0 when the conversion succeeds, so a missing failure shows up as a wrong code.
int encode_error(const std::string& text, const std::string& to) {
  try {
    EncodeTextFromUTF8(text, to);
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(EncodeTextFromUTF8, ConvertsWithoutAddingAnything) {
  EXPECT_EQ(EncodeTextFromUTF8("abc", "UTF-16LE"), (std::vector<char>{'a', 0, 'b', 0, 'c', 0}));
  EXPECT_EQ(EncodeTextFromUTF8("caf\xc3\xa9", "ISO-8859-1"), (std::vector<char>{'c', 'a', 'f', '\xe9'}));
  EXPECT_TRUE(EncodeTextFromUTF8("", "UTF-16LE").empty());
  std::string long_text(100000, '\xe2');
  // The last step, at 99999, replaces the one remaining byte with three, so the text ends whole at
  // 100002 bytes: 33334 euro signs, or 133336 bytes in UTF-32LE.
  for (std::size_t i = 0; i < long_text.size(); i += 3) long_text.replace(i, 3, "\xe2\x82\xac");
  EXPECT_EQ(EncodeTextFromUTF8(long_text, "UTF-32LE").size(), long_text.size() / 3 * 4);
}

TEST(EncodeTextFromUTF8, FailsRatherThanWritingSomethingElse) {
  EXPECT_EQ(encode_error("price \xe2\x82\xac", "ISO-8859-1"), EILSEQ);
  // A sequence cut off at the end gives EINVAL, bytes that can never be UTF-8 give EILSEQ.
  EXPECT_EQ(encode_error("cut \xc3", "ISO-8859-1"), EINVAL);
  EXPECT_EQ(encode_error("\xff\xfe", "UTF-16LE"), EILSEQ);
  EXPECT_EQ(encode_error("x", "NO-SUCH-ENCODING"), EINVAL);
}

TEST(TestTextEncoding, AcceptsNamesIconvKnows) {
  EXPECT_EQ(TestTextEncoding("UTF-16LE"), 0);
  EXPECT_EQ(TestTextEncoding("iso-8859-1"), 0);
  EXPECT_EQ(TestTextEncoding("NO-SUCH-ENCODING"), EINVAL);
}
