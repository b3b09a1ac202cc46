/*
 * Answers the current time in milliseconds or the local offset from UTC, and pauses the calling
 * thread. Both external functions do their work inside run_external, and the clock readings pass
 * through the conversions of time_conversions before they become the result.
 */
#include "core/time_functions.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/time_conversions.h"

// Expects no negative count, since just the upper end is capped; VL_Pause calls it for positive
// values alone.
std::chrono::nanoseconds PauseDuration(int64_t milliseconds) {
  constexpr int64_t max_ns = std::numeric_limits<int64_t>::max();
  constexpr int64_t ns_per_ms = 1'000'000;
  // The largest count that can still be multiplied is 9223372036854.
  if (milliseconds > max_ns / ns_per_ms) return std::chrono::nanoseconds(max_ns);
  return std::chrono::nanoseconds(milliseconds * ns_per_ms);
}

VL_EXTERNAL_FUNCTION(VL_TimeFunctions) {
  return run_external([&] {
    switch (function_id) {
      case 220:
        SetResult(static_cast<double>(
                      ptime_to_milliseconds(boost::posix_time::microsec_clock::local_time())),
                  result);
        break;
      case 221:
        SetResult(static_cast<double>(
                      ptime_to_milliseconds(boost::posix_time::microsec_clock::universal_time())),
                  result);
        break;
      // 222 and every other number not handled above come here.
      default:
        SetResult(static_cast<double>(utc_offset_minutes(std::time(nullptr))), result);
        break;
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_Pause) {
  return run_external([&] {
    const int64_t milliseconds = ParameterAsLong(parameters, 0, 0);
    if (milliseconds > 0) std::this_thread::sleep_for(PauseDuration(milliseconds));
  });
}
