/*
 * Pins the day serials to known dates, refuses impossible ones, and checks conversion in both
 * directions.
 */
#include <gtest/gtest.h>

#include "runtime/text/datetime.h"

using namespace rt::text;

TEST(DateSerial, KnownDays) {
  EXPECT_EQ(encodeDate(1899, 12, 30), 0);
  EXPECT_EQ(encodeDate(1900, 1, 1), 2);
  EXPECT_EQ(encodeDate(1970, 1, 1), 25569);
  EXPECT_EQ(encodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(encodeDate(1, 1, 1), -693593);
  EXPECT_FALSE(encodeDate(2023, 2, 29).has_value());
  EXPECT_FALSE(encodeDate(2023, 13, 1).has_value());
  EXPECT_FALSE(encodeDate(0, 1, 1).has_value());
}

TEST(DateSerial, RoundTripOverCenturies) {
  // Steps of 97 days end at 2958457, so the last day is checked separately below.
  for (int32_t s = -693593; s < 2958465; s += 97) {
    YMD d = decodeDate(s);
    ASSERT_EQ(encodeDate(d.year, d.month, d.day), s);
  }
  EXPECT_EQ(decodeDate(2958465), (YMD{9999, 12, 31}));
}

TEST(DateSerial, TimeFraction) {
  EXPECT_EQ(fractionToTime(0.5), 43200000);
  // Whole days are dropped: 0.75 of 86400000 milliseconds is 64800000.
  EXPECT_EQ(fractionToTime(36585.75), 64800000);
  EXPECT_DOUBLE_EQ(timeToFraction(21600000), 0.25);
}
