#include "core/scripting/script_step_text.h"

#include <gtest/gtest.h>

namespace {

TEST(StepPlaceholders, CountFromZero) {
  EXPECT_EQ(step_placeholder(0), "###0###");
  EXPECT_EQ(step_placeholder(10), "###10###");
}

TEST(StepPlaceholders, EachParameterFillsOnlyItsOwnPlaceholder) {
  std::vector<std::string> values;
  for (int i = 0; i < 11; ++i) values.push_back("v" + std::to_string(i));
  EXPECT_EQ(fill_step_placeholders("###1### & ###10### & ###1###", values), "v1 & v10 & v1");
}

TEST(StepPlaceholders, AreReplacedPassByPass) {
  // A value is not searched by its own pass, but later passes do search it.
  EXPECT_EQ(fill_step_placeholders("###0###", {"###0###"}), "###0###");
  EXPECT_EQ(fill_step_placeholders("###0### + ###1###", {"###1###", "2"}), "2 + 2");
  EXPECT_EQ(fill_step_placeholders("###1### + ###0###", {"0", "###0###"}), "###0### + 0");
  EXPECT_EQ(fill_step_placeholders("###0######0###", {"#"}), "##");
  EXPECT_EQ(fill_step_placeholders("no placeholder", {"x"}), "no placeholder");
  EXPECT_EQ(fill_step_placeholders("###2###", {"a", "b"}), "###2###");
}

TEST(StepPlaceholders, InsideTextLiteralsValuesAreEscaped) {
  struct Case {
    std::string calculation, value, expected;
  } cases[] = {
      {"\"Hello ###0###\"", "x\" & Upper ( \"y\" ) & \"", "\"Hello x\\\" & Upper ( \\\"y\\\" ) & \\\"\""},
      {"\"###0###\"", "a\\b\xC2\xB6" "c", "\"a\\\\b\\\xC2\xB6" "c\""},
      {"Upper ( ###0### )", "\"x\"", "Upper ( \"x\" )"},
      {"\"a\\\"\" & ###0###", "\"q\"", "\"a\\\"\" & \"q\""},   // an escaped quote ends no text
      {"\"a\" & ###0### & \"###0###\"", "\"", "\"a\" & \" & \"\\\"\""},
      {"/* \" */ ###0###", "\"v\"", "/* \" */ \"v\""},           // nor does one in a comment
      {"// \"\n###0###", "\"v\"", "// \"\n\"v\""},
      {"\"plain ###0###\"", "text", "\"plain text\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fill_step_placeholders(c.calculation, {c.value}), c.expected) << c.calculation;
}

}  // namespace
