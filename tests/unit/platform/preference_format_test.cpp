#include "platform/linux/preference_format.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(PreferenceFormat, EveryKeyAndValueSurvivesARoundTrip) {
  PreferenceEntries preferences = {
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
  std::sort(preferences.begin(), preferences.end());  // entries are kept sorted by key
  const std::string text = SerialisePreferences(preferences);
  EXPECT_EQ(ParsePreferences(text), preferences);
  // One line per entry: no raw line break inside an entry.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(preferences.size()));
}

TEST(PreferenceFormat, ReadsHandWrittenTextLeniently) {
  const PreferenceEntries parsed = ParsePreferences(
      "no separator here\nz=1\nk=v=w\n\nodd=\\q\\x4\\\nz=2\ntrailing=no newline");
  const PreferenceEntries expected = {
      {"k", "v=w"}, {"odd", "\\q\\x4\\"}, {"trailing", "no newline"}, {"z", "2"}};
  EXPECT_EQ(parsed, expected);
}
