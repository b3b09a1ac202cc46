// Many host threads at once: each sees only its own last error and text encoding.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/not_implemented.h"
#include "core/thread_state.h"
#include "core/version_functions.h"
#include "files/text_file_functions.h"
#include "support/plugin_call.h"

TEST(ThreadIsolation, SixteenThreadsNeverSeeEachOthersState) {
  vltest::PluginSession session;
  const char* const encodings[] = {"UTF-8",      "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",
                                   "ISO-8859-4", "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",
                                   "ISO-8859-8", "ISO-8859-9",  "ISO-8859-13", "ISO-8859-15",
                                   "CP1250",     "CP1251",      "CP1252",      "UTF-16LE"};
  // Must not exceed the number of encodings, since each thread uses its number as an index into
  // that array.
  constexpr int kThreads = 16;
  constexpr int kCalls = 10000;
  // The threads only count mismatches, and the main thread checks the total once after joining
  // them.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; the captured references stay valid since
    // all threads are joined before the test ends.
    threads.emplace_back([t, &encodings, &mismatches] {
      const std::string encoding = encodings[t];
      const std::string other = encodings[(t + 1) % kThreads];
      for (int i = 0; i < kCalls; ++i) {
        // A code of this thread's own, set by hand or by a failing call.
        const auto code = static_cast<fmx::errcode>(1000 * (t + 1) + i % 1000);
        // The code ranges of the threads do not overlap: thread 0 uses 1000 to 1999, thread 15
        // uses 16000 to 16999, which still fits 16 bits.
        if (i % 3 == 0) {
          if (vltest::call(VL_NotImplemented, 137).last_error != 3) ++mismatches;
        } else {
          MapError(code, true);
        }
        // Read before the calls below, which reset the last error.
        const auto last = vltest::call(VL_GetLastError, 153);
        if (last.number != (i % 3 == 0 ? 3 : code)) ++mismatches;

        // Switching on every pass makes each call a real change of encoding, and every encoding is
        // shared with a neighbouring thread.
        const std::string& chosen = i % 2 ? encoding : other;
        if (vltest::call(VL_SetTextEncoding, 174, {vltest::text(chosen)}).code != 0) ++mismatches;
        if (vltest::call(VL_NumericConstants, 4002).last_error != 0) ++mismatches;
        if (g_text_encoding != chosen) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(g_text_encoding, "UTF-8");  // the main thread's own, untouched
}
