/*
 * Calls the value-list functions through vltest::call with a function pointer, a numeric id and an
 * argument list, then checks the error code and the text or number that comes back. A table covers
 * the functions that answer text, while empty input, the duplicate check and non-ASCII bytes have
 * tests of their own. Some calls leave out the trailing arguments, so the defaults are pinned as
 * well: case-sensitive comparison, ascending order and sorting as text.
 */
#include "text/value_list_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_call.h"

using vltest::boolean;
using vltest::call;
using vltest::number;

namespace {

struct ListCase {
  fmx_ExtPluginType function;
  int16_t id;
  std::vector<vltest::Arg> args;
  std::string expected;
};

}  // namespace

TEST(ValueListFunctions, AnswerTheListOperationsOnCarriageReturnText) {
  // In the sort rows the first flag is ascending and the second numeric. Numerically "x" counts as
  // 0, so it lands between -1 and 2.5. The row "\r\r" holds three empty values, of which one is
  // kept, and a single empty value joins to empty text.
  const std::vector<ListCase> cases = {
      {VL_ValuesUnique, 350, {"Apple\rapple\rAPPLE"}, "Apple\rapple\rAPPLE"},
      {VL_ValuesUnique, 350, {"Apple\rapple\rAPPLE", boolean(false)}, "Apple"},
      {VL_ValuesUnique, 350, {"a\rb\r"}, "a\rb\r"},  // empty values kept
      {VL_ValuesUnique, 350, {"\r\r"}, ""},
      {VL_ValuesFilterOut, 351, {"Apple\rBanana\rapple", "APPLE", boolean(false)}, "Banana"},
      {VL_ValuesFilterOut, 351, {"Apple\rBanana\rapple", "APPLE"}, "Apple\rBanana\rapple"},
      {VL_ValuesFilterOut, 351, {"b\rB\rb", "a", boolean(false)}, "b\rB\rb"},
      {VL_ValuesFilterOut, 351, {"a\r\rb\r", "b"}, "a"},  // empty values dropped
      {VL_ValuesSort, 353, {"b\ra\rB\r10\r9"}, "10\r9\rB\ra\rb"},
      {VL_ValuesSort, 353, {"b\ra\rB\r10\r9", boolean(false)}, "b\ra\rB\r9\r10"},
      {VL_ValuesSort,
       353,
       {"10\r9\rx\r-1\r2.5", boolean(true), boolean(true)},
       "-1\rx\r2.5\r9\r10"},
      {VL_ValuesSort,
       353,
       {"10\r9\rx\r-1\r2.5", boolean(false), boolean(true)},
       "10\r9\r2.5\rx\r-1"},
      {VL_ValuesSort, 353, {"b\r\r\ra\r"}, "a\rb"},
      {VL_ValuesTimesDuplicated, 354, {"a\rb\ra\rc\rb\ra", number(1)}, "c"},
      {VL_ValuesTimesDuplicated, 354, {"a\rb\ra\rc\rb\ra", number(3)}, "a"},
      {VL_ValuesTimesDuplicated, 354, {"a\rb\ra\rc\rb\ra", number(4)}, ""},
      {VL_ValuesTimesDuplicated, 354, {"c\rb\ra", number(1)}, "a\rb\rc"},
      {VL_ValuesTimesDuplicated, 354, {"a\r\r\ra", number(2)}, "a"},
      {VL_ValuesTrim, 355, {" a \r\r  b"}, "a\r\rb"},
      {VL_ValuesTrim, 355, {"\t\r"}, "\r"},
  };
  for (const auto& c : cases) {
    const auto r = call(c.function, c.id, c.args);
    EXPECT_EQ(r.code, 0) << c.id << " " << c.expected;
    EXPECT_EQ(r.text, c.expected) << c.id;
  }
}

TEST(ValueListFunctions, EmptyInputGivesEmptyTextOrZero) {
  // VL_ValuesContainsDuplicates is left out of this table because it answers a number and needs
  // other checks.
  const std::pair<fmx_ExtPluginType, int16_t> functions[] = {{VL_ValuesUnique, 350},
                                                             {VL_ValuesFilterOut, 351},
                                                             {VL_ValuesSort, 353},
                                                             {VL_ValuesTimesDuplicated, 354},
                                                             {VL_ValuesTrim, 355}};
  for (const auto& [function, id] : functions) {
    // Only the list is passed, so VL_ValuesFilterOut runs without a filter and
    // VL_ValuesTimesDuplicated without a count, and both must still answer code 0.
    const auto r = call(function, id, {""});
    EXPECT_EQ(r.code, 0) << id;
    EXPECT_EQ(r.text, "") << id;
  }
  const auto none = call(VL_ValuesContainsDuplicates, 352, {""});
  EXPECT_EQ(none.native_type, 2);
  EXPECT_EQ(none.number, 0);
}

TEST(ValueListFunctions, ContainsDuplicatesAnswersANumber) {
  EXPECT_EQ(call(VL_ValuesContainsDuplicates, 352, {"a\r\ra"}).number, 1);
  EXPECT_EQ(call(VL_ValuesContainsDuplicates, 352, {"a\r\rb"}).number, 0);
  EXPECT_EQ(call(VL_ValuesContainsDuplicates, 352, {"a\rA"}).number, 0);
  EXPECT_EQ(call(VL_ValuesContainsDuplicates, 352, {"a\rA", boolean(false)}).number, 1);
}

TEST(ValueListFunctions, ByteOrderAndCaseFoldingLeaveUTF8Alone) {
  // Folding is ASCII only: the two spellings of A with diaeresis stay distinct.
  EXPECT_EQ(call(VL_ValuesUnique, 350, {"\xC3\x84\r\xC3\xA4", boolean(false)}).text,
            "\xC3\x84\r\xC3\xA4");
  // The order is by unsigned byte: Z is 0x5A, z is 0x7A and the accented letter starts with 0xC3,
  // so it comes last.
  EXPECT_EQ(call(VL_ValuesSort, 353, {"\xC3\xA9\rz\rZ"}).text, "Z\rz\r\xC3\xA9");
}
