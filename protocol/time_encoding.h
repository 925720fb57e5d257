#pragma once
// An order time is a count of seconds from the local date-time
// 1970-01-01 16:00:00. Conversions are plain calendar arithmetic on local
// date-times, so they never depend on the machine's time zone rules.
#include <cstdint>
#include <string>

namespace proto {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

LocalDateTime timeFromCount(std::int64_t count);
std::int64_t countFromTime(const LocalDateTime& t);

// The machine's current local date-time, and its count.
LocalDateTime localNow();
std::int64_t countNow();

// "2012-01-03 09:05:07": year without padding, the rest two digits.
std::string formatStamp(const LocalDateTime& t);

}  // namespace proto
