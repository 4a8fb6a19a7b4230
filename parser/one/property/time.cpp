/*
 * Turns raw time counts into calendar fields and prints them. Both converters split their count
 * into whole days and a remainder within the day, move the day number to the 1970 epoch, and hand
 * the result to one shared day-to-date routine, so leap years are handled in a single place.
 */
#include "parser/one/property/time.h"

#include <fmt/format.h>

namespace tovrin::parser {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), valid far beyond year 60056.
DateTime from_days_and_seconds(std::int64_t days, std::uint32_t seconds_of_day, std::uint32_t nanosecond) {
  // Moves the origin to 0000-03-01, so that a leap day falls at the end of the counted year.
  std::int64_t z = days + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<std::uint64_t>(z - era * 146097);
  std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400;
  std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::uint64_t mp = (5 * doy + 2) / 153;
  auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  // Counted months start at March, so 10 and 11 are January and February of the next civil year.
  // For time 0, day 3652 gives year 1979, mp 10, and so 1980-01-01.
  auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  if (month <= 2) ++year;
  return DateTime{year, month, day, seconds_of_day, nanosecond};
}

constexpr std::int64_t kDays1601To1970 = 134774;
constexpr std::int64_t kDays1970To1980 = 3652;

}  // namespace

std::string DateTime::text() const {
  std::string out = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, seconds_of_day / 3600,
                                (seconds_of_day / 60) % 60, seconds_of_day % 60);
  if (nanosecond != 0) {
    // Whole milliseconds print as three digits, other fractions as nine.
    if (nanosecond % 1000000 == 0) out += fmt::format(".{:03}", nanosecond / 1000000);
    else out += fmt::format(".{:09}", nanosecond);
  }
  return out;
}

DateTime time32_to_datetime(std::uint32_t time) {
  std::int64_t days = kDays1970To1980 + time / 86400;
  return from_days_and_seconds(days, time % 86400, 0);
}

ErrorOr<DateTime> timestamp_to_datetime(std::uint64_t timestamp) {
  std::uint64_t seconds = timestamp / 10000000;
  // Dividing by 10000 gives milliseconds; the modulo keeps those within the second. 12345678 units
  // become 1 second and 234000000 nanoseconds.
  auto nanosecond = static_cast<std::uint32_t>(((timestamp / 10000) % 1000) * 1000000);
  // Every 64-bit value lies within the years this type holds, so no value is out of range.
  auto days = static_cast<std::int64_t>(seconds / 86400) - kDays1601To1970;
  return from_days_and_seconds(days, static_cast<std::uint32_t>(seconds % 86400), nanosecond);
}

}  // namespace tovrin::parser
