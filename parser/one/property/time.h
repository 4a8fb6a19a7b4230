#pragma once
// Stored OneNote times turned into calendar date-times (proleptic Gregorian, no time zone).

#include <cstdint>
#include <string>

#include "parser/errors.h"

namespace tovrin::parser {

struct DateTime {
  std::int64_t year = 1601;
  std::uint32_t month = 1;  // 1 to 12
  std::uint32_t day = 1;    // 1 to 31
  std::uint32_t seconds_of_day = 0;
  std::uint32_t nanosecond = 0;

  // "2024-03-05 14:07:09", with ".123" when there is a fractional part.
  std::string text() const;
  bool operator==(const DateTime&) const = default;
};

// Seconds since 1980-01-01 00:00:00.
DateTime time32_to_datetime(std::uint32_t time);
// 100-nanosecond units since 1601-01-01 00:00:00, cut to whole milliseconds.
ErrorOr<DateTime> timestamp_to_datetime(std::uint64_t timestamp);

}  // namespace tovrin::parser
