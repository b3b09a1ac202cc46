#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/plugin/plugin_strings.h"
#include "platform/linux/bundle_strings.h"

extern const char kLocalizableStrings[];
extern const std::size_t kLocalizableStringsSize;

TEST(FunctionStrings, CutsNamePrototypeAndDescriptionWithoutTrimming) {
  const std::u16string full = u"VL_Name (a; b) | A sentence.";
  EXPECT_EQ(CutFunctionString(full, kStringName), u"VL_Name");
  EXPECT_EQ(CutFunctionString(full, kStringPrototype), u"VL_Name (a; b) ");
  EXPECT_EQ(CutFunctionString(full, kStringDescription), u" A sentence.");
  EXPECT_EQ(CutFunctionString(full, 7), full);

  const std::u16string bare = u"VL_Name|Sentence (with parentheses)";
  EXPECT_EQ(CutFunctionString(bare, kStringName), u"VL_Name");
  EXPECT_EQ(CutFunctionString(bare, kStringPrototype), u"VL_Name");
  EXPECT_EQ(CutFunctionString(bare, kStringDescription), u"Sentence (with parentheses)");

  const std::u16string no_bar = u"VL_Name (x)";
  EXPECT_EQ(CutFunctionString(no_bar, kStringName), u"VL_Name");
  EXPECT_EQ(CutFunctionString(no_bar, kStringPrototype), no_bar);
  EXPECT_EQ(CutFunctionString(no_bar, kStringDescription), no_bar);
  EXPECT_EQ(CutFunctionString(u"", kStringName), u"");
}

TEST(FunctionStrings, LoadStringFillsAtMostSizeMinusOneUnitsAndANul) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  auto* units = reinterpret_cast<fmx::unichar16*>(buffer);
  Sub_LoadString(102, units, 1);
  EXPECT_EQ(buffer[0], u'#');
  Sub_LoadString(102, nullptr, 100);
  Sub_LoadString(102, units, 5);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"VL_V\0", 5));
  EXPECT_EQ(buffer[5], u'#');
  Sub_LoadString(4242, units, 8);  // no such key: empty
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(FunctionStrings, HostStringIdsMapToTheirKeys) {
  EXPECT_EQ(LocalisedString(129),
            u"Version: 4.1.4\n\nThis plug-in provides additional functionality for Velmora from "
            u"Orvind.");
  EXPECT_EQ(LocalisedString(kDescriptionStringId), LocalisedString(129));

  char16_t buffer[64] = {};
  Do_GetString(131, 0, 64, reinterpret_cast<fmx::unichar16*>(buffer));
  EXPECT_EQ(std::u16string(buffer), LocalisedString(1));
  EXPECT_FALSE(std::u16string(buffer).empty());
  Do_GetString(153, 0, 64, reinterpret_cast<fmx::unichar16*>(buffer));
  EXPECT_EQ(std::u16string(buffer).substr(0, 15), u"VL_GetLastError");
}

TEST(StringsTable, ParsesQuotedPairsWithEscapesAndSkipsEverythingElse) {
  const auto table = ParseStringsTable(
      "/* comment */\n"
      "\"a\" = \"line\\nnext \\\"quoted\\\" back\\\\slash \\u00e9\";\n"
      "  \"b\"=\"x\" ;  \r\n"
      "\"broken\" = \"no end;\n"
      "\"c\" = \"y\"; trailing\n"
      "\n"
      "\"d\" = \"last\";");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("a"), "line\nnext \"quoted\" back\\slash \xC3\xA9");
  EXPECT_EQ(table.at("b"), "x");
  EXPECT_EQ(table.at("d"), "last");
  EXPECT_EQ(BundleString("no such key", "fallback"), "fallback");
}

// Every function number has a string "VL_name (parameters) | Sentence.", names unique
// whatever their case, so the host's calculations can call each by its name.
TEST(StringsTable, TheShippedTableHasOneWellFormedStringPerFunctionNumber) {
  const auto table = ParseStringsTable(std::string_view(kLocalizableStrings, kLocalizableStringsSize));
  const std::regex form(R"(^(VL_[A-Za-z0-9_]+) \([^()|]*\) \| [A-Z][^|]*\.$)");
  std::set<std::string> names;
  int numbers = 0;
  for (const auto& [key, value] : table) {
    if (key == "1" || key == "PLUGIN_DESCRIPTION_STRING_ID") continue;
    ++numbers;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(value, match, form)) << key << ": " << value;
    std::string name = match[1];
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(names.insert(name).second) << "duplicate name " << match[1];
  }
  EXPECT_EQ(numbers, 150);
  EXPECT_TRUE(table.count("1"));
  EXPECT_NE(table.at("PLUGIN_DESCRIPTION_STRING_ID").find("%@"), std::string::npos);
}

// The prototypes users see name each parameter as the function reads it.
TEST(StringsTable, PrototypesNameEachParameterAsTheFunctionReadsIt) {
  const std::pair<uint32_t, std::u16string> cases[] = {
      {159, u"VL_Pause (milliseconds) "},
      {240, u"VL_RegularExpression (text; expression {; optionsText; replacement}) "},
      {351, u"VL_ValuesFilterOut (values; filterValues {; caseSensitive}) "},
      {353, u"VL_ValuesSort (values {; ascending; numeric}) "},
      {354, u"VL_ValuesTimesDuplicated (values; n) "},
      {470, u"VL_VariableSet (name; value) "},
      {472, u"VL_StackPush (name; value) "},
      {650, u"VL_ArraySetFromValueList (valueList {; keepEmptyValues}) "},
      {651, u"VL_ArrayGetSize (arrayNumber) "},
      {652, u"VL_ArrayGetValue (arrayNumber; valueNumber) "},
      {653, u"VL_ArrayDelete (arrayNumber) "},
      {654, u"VL_ArrayFind (arrayNumber; textToFind) "},
      {655, u"VL_ArrayChangeValue (arrayNumber; valueNumber; newValue) "},
      {900, u"VL_VectorDotProduct (firstNumberList; secondNumberList) "},
      {901, u"VL_Vector_EuclideanDistance (firstNumberList; secondNumberList) "},
  };
  for (const auto& [number, prototype] : cases)
    EXPECT_EQ(CutFunctionString(LocalisedString(number), kStringPrototype), prototype) << number;
}
