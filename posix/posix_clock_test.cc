#include "posix/posix_clock.h"

#include <time.h>

#include <ctime>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

// The clock reads the wall clock in the process's time zone (TZ, which a
// process reads once: tzset() here reads each case's again), with the zone's
// offset; now() is the same moment cut to what a caller's record keeps.
TEST(PosixClock, GivesTheLocalTimeOfTheTimeZoneWithItsOffset) {
  struct Case {
    const char* Zone;
    int OffsetMinutes;
  };
  const Case cases[] = {{"UTC0", 0}, {"CET-1", 60}, {"NST3:30", -210}};
  for (const Case& c : cases) {
    testing::ScopedEnvironment scoped;
    SCOPED_TRACE(c.Zone);
    scoped.set("TZ", c.Zone);
    ::tzset();
    PosixClock clock;
    // Read again where a second passed between the clock and the check.
    LocalMoment moment;
    LocalTime now;
    std::time_t seconds;
    do {
      seconds = std::time(nullptr);
      moment = clock.moment();
      now = clock.now();
    } while (seconds != std::time(nullptr));
    std::tm utc{};
    ASSERT_NE(nullptr, ::gmtime_r(&seconds, &utc));
    const std::time_t local_seconds = seconds + c.OffsetMinutes * 60;
    std::tm expected{};
    ASSERT_NE(nullptr, ::gmtime_r(&local_seconds, &expected));
    EXPECT_EQ((LocalMoment{expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                           expected.tm_hour, expected.tm_min, expected.tm_sec, c.OffsetMinutes}),
              moment);
    EXPECT_EQ(moment.Month, now.Month);
    EXPECT_EQ(moment.Day, now.Day);
    EXPECT_EQ(moment.Hour, now.Hour);
    EXPECT_EQ(moment.Minute, now.Minute);
  }
  ::tzset();  // the zone of the environment again, for the tests after this one
}

}  // namespace
}  // namespace mirvando
