/*
 * Exercises the list class directly, without the plug-in call layer. Short literal cases pin each
 * operation, and randomised cases compare sorting with std::sort and number reading with a
 * standard stream. The generators have fixed seeds, so a run draws the same sequence each time and
 * a failure can be repeated. Most lists come from the list helper, which splits on carriage
 * returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/value_list.h"

namespace {

// The defaults are case-sensitive with empty values dropped. A test about empty values must pass
// keep_empty as true, or "a\r\rb" holds just two values.
VLStringList list(const std::string& text, bool case_sensitive = true, bool keep_empty = false) {
  return VLStringList(text, "\r", case_sensitive, keep_empty);
}

// The reference: a standard stream's extraction, 0 on failure.
long double stream_number(const std::string& text) {
  std::istringstream in(text);
  long double d = 0;
  // A number out of range also fails the extraction, even though the stream then stores its
  // largest value in d. So "1e99999" answers 0 here and not that value.
  if (!(in >> d)) return 0;
  return d;
}

}  // namespace

TEST(ValueListUnique, FirstSpellingSurvivesAndEmptyValuesCount) {
  EXPECT_EQ(list("Apple\rapple\rAPPLE", true, true).unique(), "Apple\rapple\rAPPLE");
  EXPECT_EQ(list("Apple\rapple\rAPPLE", false, true).unique(), "Apple");
  EXPECT_EQ(list("a\rb\r", true, true).unique(), "a\rb\r");
  EXPECT_EQ(list("\r\r", true, true).unique(), "");  // one empty value kept
  // The values are b, a, empty, b, empty, a. The first three are kept, and the trailing separator
  // in the result stands for the empty one.
  EXPECT_EQ(list("b\ra\r\rb\r\ra", true, true).unique(), "b\ra\r");
  EXPECT_EQ(list("", true, true).unique(), "");
}

TEST(ValueListFilterOut, KeysFoldByTheFilteredListAndRepeatsStay) {
  EXPECT_EQ(list("Apple\rBanana\rapple", false).filter_out(list("APPLE", false)), "Banana");
  EXPECT_EQ(list("Apple\rBanana\rapple", true).filter_out(list("APPLE", true)),
            "Apple\rBanana\rapple");
  EXPECT_EQ(list("b\rB\rb", false).filter_out(list("a", false)), "b\rB\rb");
  // Filtering removes every b but keeps B, whose key differs while the list is case-sensitive.
  EXPECT_EQ(list("b\rB\rb\rc", true).filter_out(list("b", true)), "B\rc");
  // The filter's own flag does not matter.
  EXPECT_EQ(list("A\ra", false).filter_out(list("a", true)), "");
  EXPECT_EQ(list("", false).filter_out(list("a", true)), "");
}

TEST(ValueListContainsDuplicates, ByKey) {
  EXPECT_TRUE(list("a\r\ra").contains_duplicates());
  EXPECT_FALSE(list("a\r\rb").contains_duplicates());
  EXPECT_FALSE(list("a\rA").contains_duplicates());
  EXPECT_TRUE(list("a\rA", false).contains_duplicates());
  EXPECT_FALSE(list("").contains_duplicates());
}

TEST(ValueListSort, TextBytewiseAndNumeric) {
  // The first flag chooses ascending order and the second numeric order. As text, "10" comes
  // before "9" because 1 is the lower byte.
  EXPECT_EQ(list("b\ra\rB\r10\r9").sort(true, false), "10\r9\rB\ra\rb");
  EXPECT_EQ(list("b\ra\rB\r10\r9").sort(false, false), "b\ra\rB\r9\r10");
  EXPECT_EQ(list("10\r9\rx\r-1\r2.5").sort(true, true), "-1\rx\r2.5\r9\r10");
  EXPECT_EQ(list("10\r9\rx\r-1\r2.5").sort(false, true), "10\r9\r2.5\rx\r-1");
  // Bytes compare unsigned: UTF-8 letters sort after ASCII.
  EXPECT_EQ(list("\xC3\xA9\rz\rab\ra").sort(true, false), "a\rab\rz\r\xC3\xA9");
  EXPECT_EQ(list("").sort(true, true), "");
}

TEST(ValueListSort, RepeatsAndEmptyValuesKeepTheirCount) {
  EXPECT_EQ(list("b\ra\rb\r\ra", true, true).sort(true, false), "\ra\ra\rb\rb");
  // In descending order the empty value comes last, so the result ends with a separator.
  EXPECT_EQ(list("b\ra\rb\r\ra", true, true).sort(false, false), "b\rb\ra\ra\r");
  EXPECT_EQ(list("2\r1\r2\r1\r3").sort(false, true), "3\r2\r2\r1\r1");
}

// The values sorted by std::sort and joined, the reference for the list's sort.
std::string plainly_sorted(const VLStringList& values, bool ascending) {
  // Works on a copy, since the caller goes on to sort the same list in the other direction.
  auto expected = values.values;
  if (ascending) {
    std::sort(expected.begin(), expected.end());
  } else {
    // Sorting ascending through reverse iterators leaves the vector in descending order.
    std::sort(expected.rbegin(), expected.rend());
  }
  std::string joined;
  // The separator goes before each value but the first, so empty values still show in the joined
  // text.
  for (std::size_t i = 0; i < expected.size(); ++i) joined += (i ? "\r" : "") + expected[i];
  return joined;
}

TEST(ValueListSort, MatchesAPlainSortOnRandomListsWithRepeats) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    VLStringList values;
    // The count can be 0, so the empty list is covered too.
    const int n = random() % 60;
    for (int i = 0; i < n; ++i) {
      std::string v(1 + random() % 9, 'a');
      // The literal has nine characters, and index 9 picks its terminating zero, so zero bytes
      // occur in the values as well. No carriage return can be drawn, which lets the sorted text
      // be split back into the same values below.
      for (auto& c : v) c = "ab9\x80\xff-1.e"[random() % 10];
      values.values.push_back(v);
    }
    for (bool ascending : {true, false}) {
      ASSERT_EQ(values.sort(ascending, false), plainly_sorted(values, ascending));

      // Numeric: the same values, ordered by their numbers (ties in any order).
      const auto numeric = VLStringList(values.sort(ascending, true), "\r", true, true);
      // Both sides are sorted as text before they are compared, which shows that the numeric sort
      // neither lost, added nor changed a value, whatever order it gave to ties.
      auto same_values = numeric.values, original = values.values;
      std::sort(same_values.begin(), same_values.end());
      std::sort(original.begin(), original.end());
      ASSERT_EQ(same_values, original);
      // Comparing neighbours is enough to prove the whole order. Equal numbers are allowed in both
      // directions.
      for (std::size_t i = 1; i < numeric.size(); ++i) {
        const auto a = VLStringList::parse_sort_number(numeric.values[i - 1]);
        const auto b = VLStringList::parse_sort_number(numeric.values[i]);
        ASSERT_TRUE(ascending ? a <= b : a >= b);
      }
    }
  }
}

// Long lists of mostly distinct values, many sharing their first eight bytes or more (zero
// bytes included): every digit pass and every run of equal leading words.
void expect_plain_sort_order(std::mt19937& random) {
  using S = std::string;
  // The prefixes are 0, 8, 11 and 3 bytes long, so values may share exactly eight leading bytes,
  // more than eight, or fewer.
  const S prefixes[] = {S(), S(8, 'p'), S(11, 'q'), S(3, 'r')};
  VLStringList values;
  const int n = 1 + random() % 4000;
  for (int i = 0; i < n; ++i) {
    S v = prefixes[random() % 4];
    // The zero byte inside the literal is one of its eight characters. Appending a char at a time
    // keeps it, where appending a C string would stop there.
    for (int k = random() % 12; k > 0; --k) v += "ab\0zZ\x7f~p"[random() % 8];
    values.values.push_back(v);
  }
  for (bool ascending : {true, false})
    ASSERT_EQ(values.sort(ascending, false), plainly_sorted(values, ascending));
}

TEST(ValueListSort, MatchesAPlainSortOnLongMostlyDistinctLists) {
  std::mt19937 random(900);
  // The generator is passed by reference, so each round continues the sequence with a new list. A
  // failed ASSERT inside the helper leaves only the helper, and the remaining rounds still run.
  for (int round = 0; round < 40; ++round) {
    expect_plain_sort_order(random);
  }
}

TEST(ValueListSortNumber, ReadsAsTheStreamExtractionDoes) {
  struct Case {
    const char* text;
    long double number;
  };
  // A number ends at the first character that cannot continue it, so "3,5" gives 3 and "1.5.3"
  // gives 1.5. An exponent without digits spoils the whole number: "1e" gives 0 and not 1.
  const Case cases[] = {
      {" 7", 7},
      {"12 apples", 12},
      {"3,5", 3},
      {"1e3", 1000},
      {"1e", 0},
      {"1e+", 0},
      {"0x1A", 0},
      {"x", 0},
      {"", 0},
      {"-", 0},
      {".5", 0.5L},
      {"-.5e-1", -0.05L},
      {"1.5.3", 1.5L},
      {"e5", 0},
      {"007", 7},
      {"00.25", 0.25L},
      {"1e99999", 0},
      {"-1e99999", 0},
      {"inf", 0},
      {"nan", 0},
      {"+4", 4},
      {"\t\n-12x", -12},
      {"1E2", 100},
      {"1e-99999", 0},
      {"18446744073709551616", 18446744073709551616.0L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VLStringList::parse_sort_number(c.text), c.number) << c.text;
    // The same text also goes through the stream, which ties the written numbers to the reference
    // used by the random test.
    EXPECT_EQ(VLStringList::parse_sort_number(c.text), stream_number(c.text)) << c.text;
  }
  EXPECT_TRUE(VLStringList::numeric_sort("9", "10"));
  // "x" reads as 0, and 0 is not less than -1.
  EXPECT_FALSE(VLStringList::numeric_sort("x", "-1"));
}

TEST(ValueListSortNumber, MatchesTheStreamOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789+-.eE x,\t";
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 11, so empty texts occur among the cases.
    std::string text(random() % 12, ' ');
    for (auto& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(VLStringList::parse_sort_number(text), stream_number(text)) << '"' << text << '"';
  }
}

TEST(ValueListTimesDuplicated, DistinctValuesInByteOrder) {
  // Here a occurs three times, b twice and c once. The count must match exactly: asking for 2
  // gives b alone, not a as well.
  auto values = list("a\rb\ra\rc\rb\ra");
  EXPECT_EQ(values.times_duplicated(1).values, std::vector<std::string>{"c"});
  EXPECT_EQ(values.times_duplicated(2).values, std::vector<std::string>{"b"});
  EXPECT_EQ(values.times_duplicated(3).values, std::vector<std::string>{"a"});
  EXPECT_TRUE(values.times_duplicated(4).empty());
  EXPECT_TRUE(values.times_duplicated(0).empty());
  EXPECT_TRUE(values.times_duplicated(-1).empty());
  EXPECT_EQ(list("c\rb\ra").times_duplicated(1).values, (std::vector<std::string>{"a", "b", "c"}));
  // Exact values: case differences are different values, and the result is case-sensitive.
  auto mixed = list("A\ra", false).times_duplicated(1);
  EXPECT_EQ(mixed.values, (std::vector<std::string>{"A", "a"}));
  EXPECT_TRUE(mixed.case_sensitive);
}

TEST(ValueListRemovePrefix, OnceFromTheFrontWithoutRegardToCase) {
  // "X-X-Z" loses one prefix and becomes "X-Z". "Y-X-" has it in the wrong place and "X" is
  // shorter than the prefix, so both stay as they are.
  auto values = list("X-Y\rx-y\rX-X-Z\rY-X-\rX");
  values.remove_prefix("X-");
  EXPECT_EQ(values.values, (std::vector<std::string>{"Y", "y", "X-Z", "Y-X-", "X"}));
  values.remove_prefix("");
  // An empty prefix removes nothing, so the first value is still the "Y" left by the call before.
  EXPECT_EQ(values.values[0], "Y");
}

TEST(ValueListFind, PositionsOfValuesEqualWithoutRegardToCase) {
  auto values = list("abc\rx\rAbc");
  // Positions count from 1 and come back as text. A value must match whole, which is why "ab" does
  // not find "abc".
  EXPECT_EQ(values.find("ABC").values, (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(values.find("ab").empty());
  EXPECT_EQ(list("a\r\rb\r", true, true).find("").values, (std::vector<std::string>{"2", "4"}));
  EXPECT_TRUE(list("\xC3\xA4").find("\xC3\x84").empty());
}
