#include "protocol/time_encoding.h"

#include <cstdio>
#include <ctime>

namespace proto {

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kBaseOffset = 16 * 3600;  // the base is 16:00:00 of its day

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

LocalDateTime timeFromCount(std::int64_t count) {
  // Counts far outside any calendar are clamped so the arithmetic cannot overflow.
  constexpr std::int64_t kLimit = std::int64_t{1} << 50;
  if (count > kLimit) count = kLimit;
  if (count < -kLimit) count = -kLimit;
  const std::int64_t seconds = count + kBaseOffset;
  const std::int64_t days = floorDiv(seconds, kDay);
  const std::int64_t inDay = seconds - days * kDay;
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(inDay / 3600);
  t.minute = static_cast<int>(inDay / 60 % 60);
  t.second = static_cast<int>(inDay % 60);
  return t;
}

std::int64_t countFromTime(const LocalDateTime& t) {
  // Months outside 1..12 are carried into the year, like mktime does.
  std::int64_t month0 = static_cast<std::int64_t>(t.month) - 1;
  const std::int64_t year = t.year + floorDiv(month0, 12);
  month0 -= floorDiv(month0, 12) * 12;
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month0 + 1), 1) + (t.day - 1);
  return days * kDay + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second - kBaseOffset;
}

LocalDateTime localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t countNow() { return countFromTime(localNow()); }

std::string formatStamp(const LocalDateTime& t) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                              t.minute, t.second);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace proto
