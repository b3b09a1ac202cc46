// The current time in the host's terms, and a pause.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/external_function.h"

// Milliseconds as nanoseconds, capped at the largest count (about 292 years) before
// multiplying, so the conversion cannot overflow.
std::chrono::nanoseconds PauseDuration(int64_t milliseconds);

// 220: local time, 221: UTC, both in milliseconds since the host epoch; 222: the local
// offset from UTC in minutes.
VL_EXTERNAL_FUNCTION(VL_TimeFunctions);
// Sleeps the first parameter's milliseconds (nothing for 0 or less).
VL_EXTERNAL_FUNCTION(VL_Pause);
