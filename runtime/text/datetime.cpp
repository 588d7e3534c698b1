/*
 * Converts between calendar dates and serial day numbers, and between milliseconds and fractions
 * of a day. Dates pass through a day count relative to 1970-01-01, which kEpochShift moves to the
 * serial's own day 0. encodeDate validates before it computes; decodeDate accepts any serial.
 */
#include "runtime/text/datetime.h"

#include <cmath>
#include <ctime>

namespace rt::text {
namespace {

// Days from the civil date to 1970-01-01 (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a year. 1970-01-01 becomes
  // year 1969, era 4, day-of-year 306, day-of-era 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

YMD civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far in the 400-year era, so that dividing by 365 gives the
  // exact year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return YMD{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr int64_t kEpochShift = 25569;  // 1970-01-01 is day 25569 of the serial

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::optional<int32_t> encodeDate(int year, int month, int day) {
  if (!isValidDate(year, month, day)) return std::nullopt;
  return static_cast<int32_t>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kEpochShift);
}

YMD decodeDate(int32_t serial) { return civilFromDays(static_cast<int64_t>(serial) - kEpochShift); }

double timeToFraction(int32_t msecs) { return static_cast<double>(msecs) / 86400000.0; }

int32_t fractionToTime(double fraction) {
  double f = std::fabs(fraction - std::trunc(fraction));
  auto ms = static_cast<int64_t>(std::llround(f * 86400000.0));
  // Rounding can reach a full day, for example from 0.9999999999; the clamp keeps the result
  // within the same day.
  if (ms >= 86400000) ms = 86399999;
  return static_cast<int32_t>(ms);
}

int32_t today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return *encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int32_t d = *encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return d + timeToFraction((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000);
}

}  // namespace rt::text
