/*
 * Tests the text format of the preference files, one key=value line per entry, without touching a
 * file. Entries are written into a string and parsed back, with awkward characters on both sides
 * of the separator. Further tests fix how an edit treats the lines around it and how text written
 * by hand is read.
 */
#include "platform/linux/preference_format.h"

#include <gtest/gtest.h>

#include <algorithm>

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(PreferenceFormat, EveryKeyAndValueSurvivesAndStaysOnOneLine) {
  const Entries entries = {
      {"plain", "value"},
      {"a=b", "c=d"},
      {"line\nbreak", "carriage\rreturn\r\n"},
      {"back\\slash", "\\n is not a line feed"},
      {"tab\tkey", std::string("nul\0byte", 8)},
      {"\x01\x1f\x7f", "\x1b[31m"},
      {"", "empty key"},
      {"empty value", ""},
      {"ünïcödé 🎉", "日本語"},
      {"\\x41", "\\"},
  };
  std::string text;
  // Builds the text one entry at a time, as separate calls would. Line feeds inside keys and
  // values have to be escaped, or the line count below would exceed the number of entries.
  for (const auto& [key, value] : entries) text = WithPreference(text, key, value);
  EXPECT_EQ(ParsePreferences(text), entries);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(entries.size()));
  for (const auto& [key, value] : entries) EXPECT_EQ(FindPreference(text, key), value) << key;
  EXPECT_EQ(FindPreference(text, "absent"), std::nullopt);
  EXPECT_EQ(FindPreference(text, "A"), std::nullopt);  // "\x41" as a key is not "A"
}

TEST(PreferenceFormat, SetReplacesInPlaceAndDeleteRemovesEveryLineOfTheKey) {
  std::string text = WithPreference(WithPreference("", "a", "1"), "b", "2");
  // The new value takes the place of the old one, so "a" stays ahead of "b".
  text = WithPreference(text, "a", "3");
  EXPECT_EQ(text, "a=3\nb=2\n");
  EXPECT_EQ(WithoutPreference("a=1\nb=2\na=3\n", "a"), "b=2\n");
  EXPECT_EQ(WithoutPreference("a=1\nb=2\n", "c"), "a=1\nb=2\n");
}

TEST(PreferenceFormat, ReadsHandWrittenTextLeniently) {
  const std::string text =
      "no separator here\nk=v=w\n\n\\x41=spelt\nodd=\\q\\x4\\\nlast=no newline";
  const Entries expected = {
      {"k", "v=w"}, {"A", "spelt"}, {"odd", "\\q\\x4\\"}, {"last", "no newline"}};
  // Lines without a separator and blank lines are skipped, and the first equals sign splits the
  // rest. The escape \x41 is read as "A", while unknown or incomplete escapes stay as written.
  EXPECT_EQ(ParsePreferences(text), expected);
  EXPECT_EQ(FindPreference(text, "A"), "spelt");
  // The changed line is written in its normal spelling, A=x. The other lines keep their bytes,
  // including the missing line feed at the end.
  EXPECT_EQ(WithPreference(text, "A", "x"),
            "no separator here\nk=v=w\n\nA=x\nodd=\\q\\x4\\\nlast=no newline");
  // Appending has to end the unfinished last line first, or the new entry would become part of its
  // value.
  EXPECT_EQ(WithPreference("last=no newline", "new", "1"), "last=no newline\nnew=1\n");
}
