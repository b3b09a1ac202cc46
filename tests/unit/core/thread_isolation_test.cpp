// Many host threads at once: each sees only its own last error and text encoding.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/thread_state.h"
#include "core/version_functions.h"
#include "support/plugin_call.h"

TEST(ThreadIsolation, SixteenThreadsNeverSeeEachOthersState) {
  vltest::PluginSession session;
  constexpr int kThreads = 16;
  constexpr int kCalls = 10000;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      const std::string encoding = "ENCODING-" + std::to_string(t);
      for (int i = 0; i < kCalls; ++i) {
        const auto code = static_cast<fmx::errcode>(1000 * (t + 1) + i % 1000);
        MapError(code, true);
        if (i % 2 == 0) g_text_encoding = encoding + "-" + std::to_string(i);
        const auto last = vltest::call(VL_GetLastError, 153);
        const std::string expected_encoding = encoding + "-" + std::to_string(i - i % 2);
        if (last.number != code || g_text_encoding != expected_encoding) ++mismatches;
        // A call that succeeds clears only this thread's error.
        if (vltest::call(VL_NumericConstants, 4002).last_error != 0) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}
