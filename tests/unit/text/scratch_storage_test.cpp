/*
 * Checks the arrays, named variables and stacks that each thread keeps for itself, by calling the
 * storage directly. Every test does its storing inside threads it starts and joins, so it begins
 * with empty storage and leaves nothing behind on the thread that runs the tests. Array positions
 * count from 0 here.
 */
#include "text/scratch_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(ScratchStorage, ArraysRenumberAfterDeleteAndRejectOutOfRange) {
  std::thread([] {
    for (const char* text : {"a", "b", "c"})
      scratch::add_array(std::make_shared<VLStringList>(text, "\r"));
    scratch::delete_array(1);
    EXPECT_EQ(scratch::array_at(1)->values[0], "c");
    EXPECT_EQ(scratch::array_count(), 2u);
    // Cut to 32 bits, the last two would become -1 and 0, and 4294967296 would then read or delete
    // the first array.
    for (int64_t bad : {-1LL, 2LL, -4294967297LL, 4294967296LL}) {
      EXPECT_EQ(scratch::array_at(bad), nullptr) << bad;
      scratch::delete_array(bad);
    }
    EXPECT_EQ(scratch::array_count(), 2u);
  }).join();
}

TEST(ScratchStorage, VariablesAndStacks) {
  std::thread([] {
    EXPECT_TRUE(scratch::set_variable("Total", "1"));
    EXPECT_TRUE(scratch::set_variable("total", "2"));
    EXPECT_EQ(scratch::variable("Total"), "1");
    // Storing empty text answers false, and the variable then reads like one that was never set.
    EXPECT_FALSE(scratch::set_variable("Total", ""));
    EXPECT_EQ(scratch::variable("Total"), "");
    EXPECT_EQ(scratch::variable("total"), "2");

    // The empty value is a real entry: it counts in the size and is popped in its turn, while an
    // exhausted stack gives nullopt.
    for (const char* v : {"a", "b", "", "c"}) scratch::push("s", v);
    EXPECT_EQ(scratch::stack_size("s"), 4u);
    for (const char* v : {"c", "", "b", "a"}) EXPECT_EQ(scratch::pop("s"), v);
    EXPECT_EQ(scratch::pop("s"), std::nullopt);
    EXPECT_EQ(scratch::stack_size("s"), 0u);
    EXPECT_EQ(scratch::pop("never"), std::nullopt);
    EXPECT_EQ(scratch::stack_size("never"), 0u);
  }).join();
}

TEST(ScratchStorage, EachThreadSeesOnlyItsOwnAndItsStateEndsWithIt) {
  constexpr int kThreads = 8;
  std::vector<std::weak_ptr<VLStringList>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &held] {
      const std::string mine = std::to_string(t);
      EXPECT_EQ(scratch::array_count(), 0u);
      EXPECT_EQ(scratch::variable("v"), "");
      EXPECT_EQ(scratch::stack_size("s"), 0u);
      auto list = std::make_shared<VLStringList>(mine, "\r");
      // A weak reference does not keep the list alive, so it can show after the join whether the
      // thread's storage let go of it.
      held[t] = list;
      for (int round = 0; round < 1000; ++round) {
        // The answer is 1 in each round because the round before deleted its only array.
        EXPECT_EQ(scratch::add_array(list), 1u);
        scratch::set_variable("v", mine);
        scratch::push("s", mine);
        EXPECT_EQ(scratch::array_at(0)->values[0], mine);
        EXPECT_EQ(scratch::variable("v"), mine);
        EXPECT_EQ(scratch::pop("s"), mine);
        scratch::delete_array(0);
      }
      // This array is not deleted, so the end of the thread has to release it.
      scratch::add_array(std::move(list));
    });
  }
  for (auto& thread : threads) thread.join();
  // The arrays went with their threads.
  for (const auto& list : held) EXPECT_TRUE(list.expired());
  EXPECT_EQ(scratch::array_count(), 0u);
  EXPECT_EQ(scratch::variable("v"), "");
}
