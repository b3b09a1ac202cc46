/*
 * Turns time points and Unix times into the host's count and finds the local offset from UTC.
 */
#include "core/time_conversions.h"

#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

std::tm local_fields(std::time_t t) {
  std::tm fields{};
  if (localtime_r(&t, &fields) == nullptr) throw std::runtime_error("local time");
  return fields;
}

}  // namespace

int64_t ptime_to_milliseconds(const boost::posix_time::ptime& time) {
  static const boost::posix_time::ptime unix_epoch(boost::gregorian::date(1970, 1, 1));
  const int64_t microseconds = (time - unix_epoch).total_microseconds();
  return microseconds / 1000 + kHostEpochToUnixSeconds * 1000;
}

int64_t std_time_to_timestamp(std::time_t t) {
  std::tm fields = local_fields(t);
  // timegm reads the local fields as if they were UTC, which keeps the wall-clock reading in the
  // count.
  return static_cast<int64_t>(timegm(&fields)) + kHostEpochToUnixSeconds;
}

int64_t utc_offset_minutes(std::time_t t) {
  std::tm fields = local_fields(t);
  // Two hours ahead of UTC, t = 0 reads as 02:00, so 7200 seconds give 120.
  return (static_cast<int64_t>(timegm(&fields)) - static_cast<int64_t>(t)) / 60;
}
