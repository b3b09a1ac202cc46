/*
 * Calls the array, variable and stack functions by function number through call() and checks the
 * value, error code and native type of each answer. What one call stores is there for later calls
 * on the same thread, so the order of calls within a test matters. Array and value numbers count
 * from 1 here, and a number out of range or an empty name gives an unset, empty or zero answer
 * instead of an error.
 */
#include "text/storage_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/plugin_call.h"

using vltest::boolean;
using vltest::call;
using vltest::number;

namespace {

// Native type of an answer the function left unset; text that was set has type 1, even when it is
// empty.
constexpr int32_t kNotSet = 0;

// Each test runs on a thread of its own, so it starts with no arrays, variables or stacks.
template <class Body>
void on_fresh_thread(Body body) {
  // Joining here lets the body's checks finish before the test ends and keeps two tests' threads
  // from overlapping.
  std::thread(body).join();
}

}  // namespace

TEST(ArrayFunctions, NumbersFollowPositionsAndMoveDownAfterDelete) {
  on_fresh_thread([] {
    // The answer is the new array's number. Empty values are dropped unless the second parameter
    // is true, so the same list gives 2 values here and 3 in the next call.
    EXPECT_EQ(call(VL_ArraySetFromValueList, 650, {"a\r\rb"}).number, 1);
    EXPECT_EQ(call(VL_ArraySetFromValueList, 650, {"a\r\rb", boolean(true)}).number, 2);
    // An empty list still makes an array, one of size 0 that takes up a number.
    EXPECT_EQ(call(VL_ArraySetFromValueList, 650, {""}).number, 3);
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(1)}).number, 2);
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(2)}).number, 3);
    EXPECT_EQ(call(VL_ArrayGetValue, 652, {number(2), number(2)}).text, "");
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(3)}).number, 0);

    EXPECT_EQ(call(VL_ArrayDelete, 653, {number(2)}).native_type, kNotSet);
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(2)}).number, 0);  // the third moved down
    // Two arrays are left after the delete, so the new one gets number 3 again: a number is a
    // position and may name another array after a delete.
    EXPECT_EQ(call(VL_ArraySetFromValueList, 650, {"z"}).number, 3);
    EXPECT_EQ(call(VL_ArrayGetValue, 652, {number(3), number(1)}).text, "z");
  });
}

TEST(ArrayFunctions, OutOfRangeNumbersAreNoErrorAndNeverWrap) {
  on_fresh_thread([] {
    call(VL_ArraySetFromValueList, 650, {"x\ry"});
    // Only array 1 exists. Cut to 32 bits, 4294967297 and -4294967295 would both become 1 and
    // reach it.
    for (double bad : {0.0, -1.0, 2.0, 4294967297.0, -4294967295.0, 1e12}) {
      SCOPED_TRACE(bad);
      const auto size = call(VL_ArrayGetSize, 651, {number(bad)});
      EXPECT_EQ(size.code, 0);
      EXPECT_EQ(size.native_type, kNotSet);
      EXPECT_EQ(call(VL_ArrayFind, 654, {number(bad), "x"}).native_type, kNotSet);
      EXPECT_EQ(call(VL_ArrayChangeValue, 655, {number(bad), number(1), "q"}).native_type, kNotSet);
      // A number that wrapped to 1 would delete the only array, and the size check after the loop
      // would fail.
      call(VL_ArrayDelete, 653, {number(bad)});
      const auto value = call(VL_ArrayGetValue, 652, {number(1), number(bad + 0.0)});
      // 2 is out of range as an array number but valid as a value number, since array 1 holds x
      // and y.
      if (bad != 2.0) {
        EXPECT_EQ(value.code, 0);
        EXPECT_EQ(value.native_type, 1);  // empty text, set
        EXPECT_EQ(value.text, "");
        const auto change = call(VL_ArrayChangeValue, 655, {number(1), number(bad), "q"});
        EXPECT_EQ(change.code, 0);
        EXPECT_EQ(change.number, 0);
      }
    }
    EXPECT_EQ(call(VL_ArrayGetValue, 652, {number(1), number(3)}).text, "");
    EXPECT_EQ(call(VL_ArrayChangeValue, 655, {number(1), number(3), "q"}).number, 0);
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(1)}).number, 2);
    EXPECT_EQ(call(VL_ArrayGetValue, 652, {number(1), number(2)}).text, "y");
    // Leaving out the value number gives empty text, not the first value.
    const auto missing = call(VL_ArrayGetValue, 652, {number(1)});
    EXPECT_EQ(missing.text, "");
  });
}

TEST(ArrayFunctions, FindAndChange) {
  on_fresh_thread([] {
    call(VL_ArraySetFromValueList, 650, {"abc\rx\rAbc"});
    // Find compares whole values without regard to case and lists the number of each match: ABC
    // meets abc at 1 and Abc at 3, while ab is only part of a value and finds nothing.
    EXPECT_EQ(call(VL_ArrayFind, 654, {number(1), "ABC"}).text, "1\r3");
    EXPECT_EQ(call(VL_ArrayFind, 654, {number(1), "ab"}).text, "");
    call(VL_ArraySetFromValueList, 650, {"a\r\rb\r", boolean(true)});
    // With empty values kept, the return at the end adds one more: the values are a, empty, b,
    // empty, so empty text is found at 2 and 4.
    EXPECT_EQ(call(VL_ArrayFind, 654, {number(2), ""}).text, "2\r4");

    // Change answers 1 when it replaced a value and 0 when the value number is out of range; the
    // array keeps its size.
    EXPECT_EQ(call(VL_ArrayChangeValue, 655, {number(1), number(2), "new"}).number, 1);
    EXPECT_EQ(call(VL_ArrayGetValue, 652, {number(1), number(2)}).text, "new");
    EXPECT_EQ(call(VL_ArrayGetSize, 651, {number(1)}).number, 3);
  });
}

TEST(VariableAndStackFunctions, SetGetPushPopCount) {
  on_fresh_thread([] {
    // Setting answers with the new value. Names differ by case, so Total and total are two
    // variables.
    EXPECT_EQ(call(VL_Variable, 470, {"Total", "5"}).text, "5");
    EXPECT_EQ(call(VL_Variable, 470, {"total", "6"}).text, "6");
    EXPECT_EQ(call(VL_Variable, 471, {"Total"}).text, "5");
    EXPECT_EQ(call(VL_Variable, 470, {"Total", ""}).native_type, kNotSet);
    EXPECT_EQ(call(VL_Variable, 471, {"Total"}).text, "");
    EXPECT_EQ(call(VL_Variable, 471, {"total"}).text, "6");
    // Nothing is kept under an empty name, so both setting and reading leave the answer unset.
    EXPECT_EQ(call(VL_Variable, 470, {"", "x"}).native_type, kNotSet);
    EXPECT_EQ(call(VL_Variable, 471, {""}).native_type, kNotSet);

    for (const char* v : {"a", "b", "c"}) EXPECT_EQ(call(VL_Stack, 472, {"s", v}).text, v);
    EXPECT_EQ(call(VL_Stack, 472, {"s", ""}).native_type, 1);  // an empty value counts
    EXPECT_EQ(call(VL_Stack, 474, {"s"}).number, 4);
    for (const char* v : {"", "c", "b", "a"}) EXPECT_EQ(call(VL_Stack, 473, {"s"}).text, v);
    // One pop more than was pushed leaves the answer unset and is no error.
    const auto fifth = call(VL_Stack, 473, {"s"});
    EXPECT_EQ(fifth.code, 0);
    EXPECT_EQ(fifth.native_type, kNotSet);
    EXPECT_EQ(call(VL_Stack, 474, {"s"}).number, 0);
    EXPECT_EQ(call(VL_Stack, 474, {"never"}).number, 0);
    call(VL_Stack, 472, {"s", "again"});
    // 475 empties the stack and gives no answer of its own; the count after it is 0 although a
    // value was just pushed.
    EXPECT_EQ(call(VL_Stack, 475, {"s"}).native_type, kNotSet);
    EXPECT_EQ(call(VL_Stack, 474, {"s"}).number, 0);
    EXPECT_EQ(call(VL_Stack, 472, {"", "x"}).native_type, kNotSet);
  });
}

TEST(VariableAndStackFunctions, AThreadSeesOnlyItsOwn) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t] {
      const std::string mine = "thread " + std::to_string(t);
      // These reads come before this thread stores anything, so a value here could only come from
      // another thread using the same name.
      EXPECT_EQ(call(VL_Variable, 471, {"shared"}).text, "");
      EXPECT_EQ(call(VL_Stack, 474, {"shared"}).number, 0);
      EXPECT_EQ(call(VL_ArraySetFromValueList, 650, {mine.c_str()}).number, 1);
      for (int round = 0; round < 200; ++round) {
        call(VL_Variable, 470, {"shared", mine.c_str()});
        call(VL_Stack, 472, {"shared", mine.c_str()});
        ASSERT_EQ(call(VL_Variable, 471, {"shared"}).text, mine);
        ASSERT_EQ(call(VL_ArrayGetValue, 652, {number(1), number(1)}).text, mine);
      }
      // Each round pushes once and none pops, so exactly 200 means that no other thread's values
      // landed on this stack.
      EXPECT_EQ(call(VL_Stack, 474, {"shared"}).number, 200);
      EXPECT_EQ(call(VL_Stack, 473, {"shared"}).text, mine);
    });
  }
  for (auto& thread : threads) thread.join();
  // The thread that joined the others sees none of what they stored.
  EXPECT_EQ(call(VL_Variable, 471, {"shared"}).text, "");
  EXPECT_EQ(call(VL_Stack, 474, {"shared"}).number, 0);
}
