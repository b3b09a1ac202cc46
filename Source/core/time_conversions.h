// The host counts time from 0001-01-01 00:00:00 (proleptic Gregorian).
#pragma once

#include <cstdint>
#include <ctime>

#include <boost/date_time/posix_time/ptime.hpp>

// Seconds from the host epoch to 1970-01-01 00:00:00.
constexpr int64_t kHostEpochToUnixSeconds = 62135596800;

// Milliseconds from the host epoch to the time point (truncated toward zero).
int64_t ptime_to_milliseconds(const boost::posix_time::ptime& time);
// Seconds since 1970 (UTC) as local wall-clock seconds since the host epoch.
int64_t std_time_to_timestamp(std::time_t t);
// Minutes local time is ahead of UTC at the moment t.
int64_t utc_offset_minutes(std::time_t t);
