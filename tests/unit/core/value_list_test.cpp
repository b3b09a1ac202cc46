/*
 * Checks the splitting, trimming and appending of value lists, in narrow and wide text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/value_list.h"

using Values = std::vector<std::string>;

TEST(VLValueList, SplitsOnEveryDelimiterCharacter) {
  struct Case {
    std::string text, delimiters;
    Values keep_empty, drop_empty;
  };
  // Text with n delimiters gives n + 1 values, so three \r give four empty ones, but an empty text
  // gives none. The delimiters are a set of single characters: a,;b is split twice, with an empty
  // value between.
  const std::vector<Case> cases = {
      {"a\r\rb", "\r", {"a", "", "b"}, {"a", "b"}},
      {"a\r", "\r", {"a", ""}, {"a"}},
      {"\ra", "\r", {"", "a"}, {"a"}},
      {"", "\r", {}, {}},
      {"\r", "\r", {"", ""}, {}},
      {"\r\r\r", "\r", {"", "", "", ""}, {}},
      {"a,b;c", ",;", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a,;b", ",;", {"a", "", "b"}, {"a", "b"}},
      {" x\ry ", "\r", {" x", "y "}, {" x", "y "}},  // splitting never trims
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VLStringList(c.text, c.delimiters, true, true).values, c.keep_empty)
        << testing::PrintToString(c.text);
    EXPECT_EQ(VLStringList(c.text, c.delimiters, true, false).values, c.drop_empty)
        << testing::PrintToString(c.text);
  }
  EXPECT_FALSE(VLStringList("a", "\r", false, true).case_sensitive);
  EXPECT_EQ(VLWideList(L"\u00e9\r\U0001F600", L"\r").values,
            (std::vector<std::wstring>{L"\u00e9", L"\U0001F600"}));
}

TEST(VLValueList, TrimKeepsValuesThatBecomeEmpty) {
  // Trimming also removes tabs and line feeds, and values left empty stay in the list, so the
  // count of five does not change.
  VLStringList list(" x \r\ty\r   \r\v\f\n\rz", "\r");
  list.trim_values();
  EXPECT_EQ(list.values, (Values{"x", "y", "", "", "z"}));
}

TEST(VLValueList, AppendingToItselfDoublesInOrder) {
  VLStringList list("a\rb\rc", "\r");
  // Source and target are the same list here, so append must not go on reading values it has just
  // added.
  list.append(list);
  EXPECT_EQ(list.values, (Values{"a", "b", "c", "a", "b", "c"}));
  list.append(VLStringList("d", "\r"));
  EXPECT_EQ(list.values.back(), "d");
}
