/*
 * Calls the core external functions through vltest::call and checks the answer, its native type
 * and the last error afterwards. A PluginSession lives for the length of each test. Several tests
 * first plant an error with MapError, because only a code already in place can tell a function
 * that keeps the last error from one that clears it. The time and pause tests compare against the
 * standard clocks as well as fixed values.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/not_implemented.h"
#include "core/thread_state.h"
#include "core/time_conversions.h"
#include "core/time_functions.h"
#include "core/version_functions.h"
#include "support/plugin_call.h"

using vltest::call;

namespace {

class CoreFunctions : public testing::Test {
 protected:
  vltest::PluginSession session;
};

// Shifts the Unix clock by the host epoch offset, so the result is on the same scale as function
// 221.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
         kHostEpochToUnixSeconds * 1000;
}

}  // namespace

TEST_F(CoreFunctions, VersionTextsLeaveTheLastErrorAlone) {
  MapError(10, true);
  auto version = call(VL_Version, 102);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.native_type, 1);
  EXPECT_EQ(version.text, "4.1.4");
  EXPECT_EQ(version.last_error, 10);
  auto update = call(VL_VersionAutoUpdate, 103);
  EXPECT_EQ(update.text, "04010404");
  EXPECT_EQ(update.last_error, 10);
}

TEST_F(CoreFunctions, GetLastErrorReadsWithoutClearing) {
  MapError(10100, true);
  g_last_ddl_error = 42;
  // The second pass would read 0 if the first read had cleared either code.
  for (int i = 0; i < 2; ++i) {
    auto last = call(VL_GetLastError, 153);
    EXPECT_EQ(last.code, 0);
    EXPECT_EQ(last.native_type, 2);
    EXPECT_EQ(last.number, 10100);
    EXPECT_EQ(call(VL_GetLastError, 155).number, 42);
  }
  // Any other external function clears both.
  EXPECT_EQ(call(VL_NumericConstants, 3001).code, 0);
  EXPECT_EQ(call(VL_GetLastError, 153).number, 0);
  EXPECT_EQ(call(VL_GetLastError, 155).number, 0);
}

TEST_F(CoreFunctions, NumericConstantsAnswerTheirNumberModulo1000) {
  for (int16_t n : {3000, 3001, 3002, 1001, 1002, 1003, 2001, 2002, 2004, 2006, 2007, 2008, 2009,
                    2010, 4001, 4002}) {
    MapError(5, true);
    auto r = call(VL_NumericConstants, n);
    EXPECT_EQ(r.code, 0) << n;
    EXPECT_EQ(r.number, n % 1000) << n;
    EXPECT_EQ(r.last_error, 0) << n;
  }
}

TEST_F(CoreFunctions, NotImplementedRecordsThreeUnlessACodeIsAlreadyThere) {
  // Clears the last error, so the next call starts from 0 and has to record 3 itself.
  call(VL_NumericConstants, 3000);
  auto fresh = call(VL_NotImplemented, 137);
  EXPECT_EQ(fresh.code, -1);
  EXPECT_EQ(fresh.last_error, 3);
  MapError(10, true);
  auto kept = call(VL_NotImplemented, 850);
  EXPECT_EQ(kept.code, -1);
  EXPECT_EQ(kept.last_error, 10);
}

TEST_F(CoreFunctions, TimeFunctionsGiveMillisecondsSinceYearOneAndTheZoneOffset) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  // POSIX offsets count westward, so -5:45 lies east of UTC: 5 * 60 + 45 = 345 minutes.
  setenv("TZ", "<+0545>-5:45", 1);
  tzset();

  const int64_t before = now_ms();
  auto utc = call(VL_TimeFunctions, 221);
  auto local = call(VL_TimeFunctions, 220);
  const int64_t after = now_ms();
  auto offset = call(VL_TimeFunctions, 222);

  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  EXPECT_EQ(utc.code, 0);
  EXPECT_GE(static_cast<int64_t>(utc.number), before);
  EXPECT_LE(static_cast<int64_t>(utc.number), after);
  EXPECT_EQ(offset.number, 345);
  // 345 minutes are 20,700,000 ms; the second of tolerance covers the time between the two calls.
  EXPECT_NEAR(local.number - utc.number, 345 * 60000.0, 1000.0);
}

TEST_F(CoreFunctions, PauseSleepsOnlyForPositiveMilliseconds) {
  using clock = std::chrono::steady_clock;
  for (auto args : std::vector<std::vector<vltest::Arg>>{{}, {vltest::number(0)},
                                                         {vltest::number(-5)}}) {
    const auto start = clock::now();
    EXPECT_EQ(call(VL_Pause, 159, args).code, 0);
    EXPECT_LT(clock::now() - start, std::chrono::seconds(1));
  }
  const auto start = clock::now();
  EXPECT_EQ(call(VL_Pause, 159, {vltest::number(150)}).code, 0);
  EXPECT_GE(clock::now() - start, std::chrono::milliseconds(150));

  // max_ns / 1'000'000 is 9223372036854 ms, the largest whole count whose nanoseconds fit in
  // int64_t. One more would overflow when multiplied, so the duration is held at max_ns.
  constexpr int64_t max_ns = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(PauseDuration(1500).count(), 1'500'000'000);
  EXPECT_EQ(PauseDuration(max_ns / 1'000'000).count(), max_ns / 1'000'000 * 1'000'000);
  EXPECT_EQ(PauseDuration(max_ns / 1'000'000 + 1).count(), max_ns);
  EXPECT_EQ(PauseDuration(std::numeric_limits<int64_t>::max()).count(), max_ns);
}
