/*
 * Drives the regular expression and vector functions through call(), with a function number and
 * text parameters, and checks the text, number and error state that come back.
 */
#include "text/regular_expression_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "support/plugin_call.h"

using vltest::call;

// The parameter count picks the mode: two or three return the match itself, while a fourth, even
// an empty one, substitutes, so an empty fourth turns abc123def into abcdef.
TEST(RegularExpressionFunction, SubstitutesExactlyWithFourParameters) {
  EXPECT_EQ(call(VL_RegularExpression, 240, {"abc123def", "[0-9]+"}).text, "123");
  EXPECT_EQ(call(VL_RegularExpression, 240, {"abc123def", "[0-9]+", ""}).text, "123");
  EXPECT_EQ(call(VL_RegularExpression, 240, {"abc123def", "[0-9]+", "", "X"}).text, "abcXdef");
  EXPECT_EQ(call(VL_RegularExpression, 240, {"abc123def", "[0-9]+", "", ""}).text, "abcdef");
  EXPECT_EQ(call(VL_RegularExpression, 240, {"a1b2", "[0-9]", "g", "#"}).text, "a#b#");
  EXPECT_EQ(call(VL_RegularExpression, 240, {"abc\r\rxyz", "[a-z]+", "v"}).text, "abc\r\rxyz");
  // A group that did not take part stands for nothing.
  const auto unset = call(VL_RegularExpression, 240, {"b", "(x)?(b)", "", "[$1$2]"});
  EXPECT_EQ(unset.code, 0);
  EXPECT_EQ(unset.text, "[b]");
}

TEST(RegularExpressionFunction, AnInvalidExpressionIsAnError) {
  const auto r = call(VL_RegularExpression, 240, {"abc", "(ab"});
  EXPECT_EQ(r.code, -1);
  EXPECT_NE(r.last_error, 0);
  EXPECT_EQ(r.native_type, 0);
  // A runaway match ends at the engine's limit as an error too.
  const auto runaway =
      call(VL_RegularExpression, 240, {(std::string(40, 'a') + "!").c_str(), "(a+)+$"});
  EXPECT_EQ(runaway.code, -1);
  EXPECT_NE(runaway.last_error, 0);
}

TEST(VectorFunctions, DotProductAndDistance) {
  // Only positions present in both lists count: 1*4 + 2*5 = 14, and the 3 is left out.
  EXPECT_EQ(call(VL_VectorDotProduct, 900, {"1\r2\r3", "4\r5"}).number, 14);
  EXPECT_EQ(call(VL_VectorDotProduct, 900, {"", "4\r5"}).number, 0);
  EXPECT_EQ(call(VL_Vector_EuclideanDistance, 901, {"0\r0", "3\r4"}).number, 5);
  // The empty value is dropped, not read as zero: 1, 0 against 1, 2 would give 2.
  EXPECT_EQ(call(VL_Vector_EuclideanDistance, 901, {"1\r\r2", "1\r2"}).number, 0);
  // The x adds nothing; the distance comes from the 3 alone.
  EXPECT_EQ(call(VL_Vector_EuclideanDistance, 901, {"x\r3", "0\r0"}).number, 3);
}
