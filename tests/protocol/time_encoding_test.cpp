/*
 * Checks the conversion between a count of seconds and a local date and time. Count 0 stands for
 * 1970-01-01 16:00:00, so a count is the Unix time of the same date-time read as UTC, less 57600.
 * The machine's zone plays no part in the conversion, only in reading the current time.
 */
#include "protocol/time_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace proto;

namespace {

TEST(TimeEncoding, CountsFromTheLocalBase) {
  // Midnight of 2 January 1970 is 86400 - 57600 = 28800. The year 2000 has a 29 February and 2100
  // has none, so there two successive counts step from 28 February to 1 March.
  const struct {
    std::int64_t count;
    LocalDateTime time;
  } cases[] = {
      {0, {1970, 1, 1, 16, 0, 0}},
      {-57600, {1970, 1, 1, 0, 0, 0}},
      {-57601, {1969, 12, 31, 23, 59, 59}},
      {28799, {1970, 1, 1, 23, 59, 59}},
      {28800, {1970, 1, 2, 0, 0, 0}},
      // 2012-01-03 09:05:07 local: the Unix time of that UTC date-time less 16 h.
      {1325581507 - 57600, {2012, 1, 3, 9, 5, 7}},
      {951782400 - 57600, {2000, 2, 29, 0, 0, 0}},
      {4107542399 - 57600, {2100, 2, 28, 23, 59, 59}},
      {4107542400 - 57600, {2100, 3, 1, 0, 0, 0}},
      {4102444799 - 57600, {2099, 12, 31, 23, 59, 59}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(timeFromCount(c.count), c.time);
    EXPECT_EQ(countFromTime(c.time), c.count);
  }
}

TEST(TimeEncoding, RoundTripAcrossYears) {
  // The step is 13 days, 1 hour and 7 seconds, so the time of day shifts along with the date. The
  // LL suffix matters: the bounds do not fit in 32 bits.
  for (std::int64_t count = -100LL * 86400 * 365; count < 200LL * 86400 * 365; count += 86400 * 13 + 3607)
    ASSERT_EQ(countFromTime(timeFromCount(count)), count) << count;
}

TEST(TimeEncoding, RangeBoundsOfADay) {
  const std::int64_t first = countFromTime({2012, 1, 3, 0, 0, 0});
  const std::int64_t last = countFromTime({2012, 1, 3, 23, 59, 59});
  EXPECT_EQ(last - first, 86399);
  EXPECT_EQ(countFromTime({2012, 1, 4, 0, 0, 0}) - first, 86400);
  // A month past December carries into the year.
  EXPECT_EQ(countFromTime({2011, 13, 3, 0, 0, 0}), first);
}

TEST(TimeEncoding, DoesNotDependOnTheZone) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer; afterwards "old" only tells
  // whether TZ was set.
  const std::string saved = old ? old : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  EXPECT_EQ(timeFromCount(0), (LocalDateTime{1970, 1, 1, 16, 0, 0}));
  // New York changes to summer time between these dates, so a conversion using the zone would miss
  // 182 whole days by an hour.
  EXPECT_EQ(countFromTime({2012, 7, 1, 12, 0, 0}) - countFromTime({2012, 1, 1, 12, 0, 0}), 182LL * 86400);
  // TZ belongs to the whole process and must be restored for later tests.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(TimeEncoding, NowIsLocalTime) {
  const LocalDateTime now = localNow();
  EXPECT_GE(now.year, 2020);
  // The clock is read twice, so a second may pass in between.
  EXPECT_LE(std::llabs(countNow() - countFromTime(now)), 2);
}

TEST(TimeEncoding, Stamp) {
  EXPECT_EQ(formatStamp({2012, 1, 3, 9, 5, 7}), "2012-01-03 09:05:07");
  EXPECT_EQ(formatStamp({2026, 12, 31, 23, 59, 59}), "2026-12-31 23:59:59");
  EXPECT_EQ(formatStamp(timeFromCount(0)), "1970-01-01 16:00:00");
  // The date and its space take 11 characters, leaving the time of day.
  EXPECT_EQ(formatStamp({2012, 1, 3, 9, 5, 7}).substr(11), "09:05:07");
}

}  // namespace
