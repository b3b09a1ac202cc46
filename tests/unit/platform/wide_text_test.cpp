/*
 * Checks the conversion between wide strings and UTF-8 in both directions, with malformed input
 * turned into U+FFFD instead of failing.
 */
#include "platform/linux/wide_text.h"

#include <gtest/gtest.h>

TEST(WideText, SurrogatesPairUpAndMalformedInputBecomesReplacement) {
  const auto w = [](std::initializer_list<unsigned> units) {
    std::wstring s;
    for (unsigned u : units) s += static_cast<wchar_t>(u);
    return s;
  };
  EXPECT_EQ(UTF8FromWide(w({'a', 0xE9, 0x20AC})), "a\xC3\xA9\xE2\x82\xAC");
  // The two units are a surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence the same
  // bytes as for the single unit below.
  EXPECT_EQ(UTF8FromWide(w({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF8FromWide(w({0x1F600})), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF8FromWide(w({0xD83D, 'x', 0xDE00})), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(UTF8FromWide(w({0x110000})), "\xEF\xBF\xBD");

  EXPECT_EQ(WideFromUTF8("a\xC3\xA9\xF0\x9F\x98\x80"), w({'a', 0xE9, 0x1F600}));
  // Overlong, surrogate, cut-off and stray bytes: one replacement per bad byte.
  EXPECT_EQ(WideFromUTF8("\xC0\xAF"), w({0xFFFD, 0xFFFD}));
  EXPECT_EQ(WideFromUTF8("\xED\xA0\x80"), w({0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(WideFromUTF8("x\xE2\x82"), w({'x', 0xFFFD, 0xFFFD}));
}
