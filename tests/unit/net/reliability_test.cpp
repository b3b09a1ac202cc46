/*
 * Checks that a failed transfer leaves nothing behind that harms the next one, and that transfers
 * on several threads do not mix. The first test lets a local origin break off, stall and be
 * absent, and follows each failure with a plain echo request that must succeed. The second runs
 * eight threads against one origin, each marking its requests with its own name, and looks for
 * foreign names in the replies, response headers, codes and traces. Options and headers set by a
 * call stay in force for later calls of that thread, so the order of calls matters.
 */
#include <thread>

#include "net_test_support.h"

using vltest::call;
using vltest::number;
using vltest::text;
using namespace vltest_net;

TEST(TransferReliability, BrokenStalledAndAbsentServersAnswerTheirCodeAndTheNextCallWorks) {
  clear_transfer_state();
  HttpOrigin origin;
  const auto closed = call(VL_HTTP_GET, 152, {text(origin.url("/close-mid"))});
  EXPECT_EQ(closed.last_error, CURLE_PARTIAL_FILE);
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(origin.url("/echo/after-close"))}).code, 0);

  // The limit of 300 ms also covers the echo request after the stall, which therefore has to
  // finish within it.
  call(VL_CurlSetOption, 187, {"CURLOPT_TIMEOUT_MS", number(300)});
  const auto stalled = call(VL_HTTP_GET, 152, {text(origin.url("/stall"))});
  EXPECT_EQ(stalled.last_error, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(origin.url("/echo/after-stall"))}).code, 0);
  call(VL_CurlSetOption, 187);

  const auto absent =
      call(VL_HTTP_GET, 152, {text("http://127.0.0.1:" + std::to_string(free_port()) + "/")});
  EXPECT_EQ(absent.last_error, CURLE_COULDNT_CONNECT);
  const auto after = call(VL_HTTP_GET, 152, {text(origin.url("/echo/after-absent"))});
  EXPECT_EQ(after.code, 0);
  EXPECT_TRUE(contains(after.text, "after-absent"));
}

TEST(TransferReliability, ThreadsSeeOnlyTheirOwnHeadersCodesAndTraces) {
  HttpOrigin origin;
  constexpr int kThreads = 8;
  constexpr int kTransfers = 100;
  // Each thread writes its own element and the main thread reads them after the joins, so no lock
  // is needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; what is
    // captured by reference outlives the joins below.
    threads.emplace_back([&, t] {
      const std::string mine = "thread-" + std::to_string(t);
      call(VL_CurlSetOption, 187, {"CURLOPT_USERAGENT", text("agent-" + mine)});
      for (int i = 0; i < kTransfers; ++i) {
        const std::string tag = mine + "-" + std::to_string(i);
        call(VL_Net_Set_Header, 183, {"X-Echo-Back", text(tag)});
        // Even threads expect 201 and odd ones 200, so a code leaking between threads 2 and 3
        // would show. Every fourth transfer, starting with the first, asks for this status.
        const std::string status = std::to_string(t % 2 ? 200 : 201);
        const auto got = call(VL_HTTP_GET, 152, {text(origin.url(i % 4 ? "/echo/" + tag : "/status/" + status))});
        bool ok = got.code == 0;
        if (i % 4) {
          // The line end belongs to the match: without it the tag thread-3-1 would also be found
          // in thread-3-17.
          ok = ok && contains(got.text, "X-Echo-Back: " + tag + "\n") &&
               contains(got.text, "User-Agent: agent-" + mine + "\n") &&
               call(VL_HTTP_ResponseHeaders, 182, {"X-Echo"}).text == tag &&
               call(VL_HTTP_ResponseCode, 181).number == 200;
        } else {
          ok = ok && call(VL_HTTP_ResponseCode, 181).number == std::stoi(status);
        }
        const std::string trace = call(VL_CurlTrace, 190).text;
        ok = ok && contains(trace, "X-Echo-Back: " + tag + "\r");
        // Visits each thread name in the trace and stops at the first that is not this thread's.
        // For thread 3 the eight characters "thread-3" are compared.
        for (size_t at = trace.find("thread-"); ok && at != std::string::npos;
             at = trace.find("thread-", at + 1))
          ok = trace.compare(at, mine.size(), mine) == 0;  // one-digit thread numbers
        if (!ok) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
