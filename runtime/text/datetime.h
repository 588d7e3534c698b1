// Calendar arithmetic on the desktop date serial: a date is the number of
// days since 1899-12-30 (day 0), a date-time a double whose fraction is the
// part of the day: the form of the table layer's date values and of the
// programs' date arithmetic.
#pragma once

#include <cstdint>
#include <optional>

namespace rt::text {

struct YMD {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const YMD&, const YMD&) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(int year, int month, int day);

// Serial day number of a valid date (1..9999 years); nullopt when invalid.
std::optional<int32_t> encodeDate(int year, int month, int day);
YMD decodeDate(int32_t serial);

// Milliseconds since midnight <-> fraction of a day.
double timeToFraction(int32_t msecs);
int32_t fractionToTime(double fraction);

// Today's date as a serial in the local time zone.
int32_t today();
// The current local date-time.
double now();

}  // namespace rt::text
