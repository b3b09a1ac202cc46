/*
 * Checks conversions from Boost times and Unix seconds to a count in which 1970-01-01 stands at
 * 62135596800 seconds, and the offset of the local zone from UTC. Tests that depend on the zone
 * hold a LocalZone while they convert.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "core/time_conversions.h"

namespace {

// Sets TZ for one test and restores it afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // Copies the old value, since the pointer from getenv may not survive the setenv below.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ.
    tzset();
  }
  ~LocalZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set, so the destructor unsets it instead of leaving an empty value.
  std::optional<std::string> saved_;
};

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

}  // namespace

TEST(TimeConversions, MillisecondsSinceTheHostEpoch) {
  EXPECT_EQ(ptime_to_milliseconds(time_from_string("1970-01-01 00:00:00")), 62135596800000);
  EXPECT_EQ(ptime_to_milliseconds(time_from_string("2000-01-01 00:00:00")),
            (62135596800 + 946684800) * 1000);
  // Ten hours are 36000 seconds, and .123999 is cut to 123 milliseconds, not rounded to 124.
  EXPECT_EQ(ptime_to_milliseconds(time_from_string("1970-01-01 10:00:00.123999")),
            62135596800000 + 36000123);
  // Truncation toward zero before the Unix epoch.
  EXPECT_EQ(ptime_to_milliseconds(time_from_string("1969-12-31 23:59:59.999500")),
            62135596800000);
  EXPECT_EQ(ptime_to_milliseconds(time_from_string("1969-12-31 23:59:59.998000")),
            62135596799998);
}

TEST(TimeConversions, LocalWallClockSecondsAndOffsets) {
  {
    LocalZone zone("UTC-1");  // POSIX sign: one hour east of UTC
    EXPECT_EQ(std_time_to_timestamp(0), 62135596800 + 3600);
  }
  struct Case {
    const char* zone;
    int64_t minutes;
  };
  // POSIX zones count west as positive, so UTC-10 is +600 minutes and EST5 is -300; 5:45 east is 5
  // * 60 + 45 = 345.
  for (const Case& c : {Case{"UTC0", 0}, Case{"UTC-10", 600}, Case{"EST5", -300},
                        Case{"<+0545>-5:45", 345}}) {
    LocalZone zone(c.zone);
    EXPECT_EQ(utc_offset_minutes(0), c.minutes) << c.zone;
    EXPECT_EQ(std_time_to_timestamp(0), 62135596800 + 60 * c.minutes) << c.zone;
  }
  {
    // Daylight saving time: Central European zone, January and July.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(utc_offset_minutes(1704067200), 60);   // 2024-01-01
    EXPECT_EQ(utc_offset_minutes(1719792000), 120);  // 2024-07-01
  }
}
