/*
 * Pins the exact text and values that number and date conversions give under one fixed set of
 * settings. The fixture stores comma decimals, a blank between thousands and dd.mm.yyyy dates in
 * shared settings before a test, and default settings after it. Calls without a settings argument
 * depend on that shared state, while calls given a FormatSettings copy show that the argument
 * wins. Formatting is checked mostly through tables of input and expected text, parsing through
 * both the optional-returning and the throwing functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/text/datetime.h"
#include "runtime/text/format.h"

using namespace rt::text;

namespace {

// Every test starts from the users' settings, set explicitly.
class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = " ";
    fs.shortDateFormat = "dd.mm.yyyy";
    fs.dateSeparator = '.';
    fs.longTimeFormat = "hh:nn:ss";
    fs.timeSeparator = ':';
    setFormatSettings(fs);
  }
  // Puts the defaults back, so that the comma and the date order set above do not leak into other
  // suites of the same test program.
  void TearDown() override { setFormatSettings(FormatSettings{}); }
};

struct FloatCase {
  double value;
  const char* text;
};

}  // namespace

// The general form keeps 15 significant digits, which is why 0.1 + 0.2 gives 0,3 and 2/3 ends in
// 7. The choice of exponent form follows the rounding: 999999999999999.9 rounds up to 16 integer
// digits and so becomes 1E15. On the small side 0.00001 is still written out, while 0.000001 turns
// into 1E-6. Negative zero loses its sign.
TEST_F(Format, FloatToStrGeneralForm) {
  const FloatCase cases[] = {
      {3000, "3000"},
      {0.1, "0,1"},
      {0.1 + 0.2, "0,3"},
      {-0.5, "-0,5"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {123456789012345.6, "123456789012346"},
      {999999999999999, "999999999999999"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {1.5e20, "1,5E20"},
      {0.00001, "0,00001"},
      {0.000012, "0,000012"},
      {0.000001, "1E-6"},
      {2.5e-11, "2,5E-11"},
      {-1.25e-7, "-1,25E-7"},
      {0, "0"},
      {-0.0, "0"},
      // 16 digits, the dropped half rounds away from zero (not to even).
      {1234567890123445.0, "1,23456789012345E15"},
  };
  for (const auto& c : cases) EXPECT_EQ(floatToStr(c.value), c.text) << c.value;
  // Values that are not finite give words instead of digits, and infinity keeps its sign.
  EXPECT_EQ(floatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(floatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST_F(Format, FloatToStrFixedRoundsOnceToTheFirstLimit) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1234.5678, "1234,600"},  // five significant digits first
      {12.3456789, "12,346"},   // then three decimals
      {0.0004, "0,000"},
      {0.0005, "0,001"},
      {0.12349996, "0,123"},  // one rounding, not 0,1235 then 0,124
      {99999.4, "99999,000"},
      {123456.7, "1,2346E5"},  // more integer digits than significant ones
      {0, "0,000"},
      {-2.5, "-2,500"},
      {-0.0001, "0,000"},
  };
  // Here 5 limits the significant digits and 3 sets the decimals. 1234.5678 is cut by the first
  // limit to 1234.6 and then padded with zeros to 1234,600. A negative value that rounds to zero
  // drops its minus.
  for (const auto& c : cases) EXPECT_EQ(floatToStrFixed(c.value, 5, 3), c.text) << c.value;
  // With no decimals the separator goes as well.
  EXPECT_EQ(floatToStrFixed(7, 5, 0), "7");
  // This is a copy, so the shared settings keep their comma and only the call given fs sees the
  // point.
  FormatSettings fs = formatSettings();
  fs.decimalSeparator = '.';
  EXPECT_EQ(floatToStrFixed(0.5, 5, 3, fs), "0.500");
}

// The separator passed in must reach both the plain and the exponent form, although the shared
// settings still hold a comma.
TEST_F(Format, FloatToStrUsesTheDecimalSeparator) {
  FormatSettings fs = formatSettings();
  fs.decimalSeparator = '.';
  EXPECT_EQ(floatToStr(3.6, fs), "3.6");
  EXPECT_EQ(floatToStr(1.5e-9, fs), "1.5E-9");
}

struct PatternCase {
  const char* pattern;
  double value;
  const char* text;
};

// A 0 in the pattern forces a digit and a # shows one only when needed, so "#" prints nothing for
// 0 and "#.##" prints ,5 for 0.5. Literals may stand between digits: "000-000" splits 123456 into
// 123-456. E+ writes the plus of the exponent and e- leaves it out. An empty pattern, or a value
// as large as 1e20, gives the general form.
TEST_F(Format, FormatFloatPatterns) {
  const PatternCase cases[] = {
      {"#0.###", 1.5, "1,5"},
      {"#0.###", 2, "2"},
      {"#0.###", 1.23456, "1,235"},
      {"#0.###", 0.0004, "0"},
      {"#0.###", 0.0005, "0,001"},
      {"#0.###", -1.5, "-1,5"},
      {"#0.000", 3, "3,000"},
      {"0.000", 1234.5678, "1234,568"},
      {"0.000", -0.0001, "0,000"},
      {"0.00", 0.125, "0,13"},   // an exact half rounds away from zero
      {"0.00", 1.005, "1,00"},   // 1.005 is held as 1.00499999...
      {"0.00", 2.675, "2,67"},
      {"0.0", 12345.67, "12345,7"},
      {"0.0", 0.05, "0,1"},
      {"00000", 1234, "01234"},
      {"00000", 123456, "123456"},
      {"00000", 0, "00000"},
      {"#,##0.00", 1234567.891, "1 234 567,89"},
      {"#,##0.00", 12.3, "12,30"},
      {"#,##0.00", 999.999, "1 000,00"},
      {"#,##0.00", -1234.5, "-1 234,50"},
      {"#,##0", 0.4, "0"},
      {"#,##0.00", 129809.495, "129 809,49"},  // held as 129809.49499999...
      {"#", 0, ""},
      {"#.##", 0.5, ",5"},
      {"#0.##########", 0.1, "0,1"},
      {"#0.##########", 2.5e-11, "0"},
      {"#0.##########", 1.23456789012345, "1,2345678901"},
      {"0.0##", 1, "1,0"},
      {"0.0##", 1.5, "1,5"},
      {"0.0##", 1.23456, "1,235"},
      {"0 'т'", 5, "5 т"},
      {"\"~\"0", 5, "~5"},
      {"000-000", 123456, "123-456"},
      {"0.00E+00", 12345, "1,23E+04"},
      {"0.00E+00", 0.00012345, "1,23E-04"},
      {"0.00E+00", 0, "0,00E+00"},
      {"0.0e-0", 12345, "1,2e4"},
      {"0", 1e20, "1E20"},
      {"", 0.1, "0,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

// Sections stand for positive, negative and zero values, in that order. The negative section gets
// the magnitude without a minus, so -1.5 prints as (1,50), and the zero section is chosen by the
// rounded value.
TEST_F(Format, FormatFloatSections) {
  const char* p = "0.00;(0.00);'нуль'";
  EXPECT_EQ(formatFloat(p, 1.5), "1,50");
  EXPECT_EQ(formatFloat(p, -1.5), "(1,50)");
  EXPECT_EQ(formatFloat(p, 0), "нуль");
  EXPECT_EQ(formatFloat(p, 0.001), "нуль");  // rounds to zero
  // An empty negative section falls back to the first, with the sign.
  EXPECT_EQ(formatFloat("0.0;;-", -2), "-2,0");
  EXPECT_EQ(formatFloat("0.0;;-", 0), "-");
  // A semicolon inside quotes is text and does not end the section.
  EXPECT_EQ(formatFloat("0;'a;b'", -3), "a;b");
}

// Only the configured separator is accepted, and blanks are allowed around the number but not
// inside it. A value too small for a double becomes 0, while one too large is refused.
TEST_F(Format, ParseNumbersWithTheSystemSeparator) {
  EXPECT_EQ(tryStrToFloat(",5"), 0.5);
  EXPECT_EQ(tryStrToFloat("1,"), 1.0);
  EXPECT_EQ(tryStrToFloat(" -3,25 "), -3.25);
  EXPECT_EQ(tryStrToFloat("+2"), 2.0);
  EXPECT_EQ(tryStrToFloat("1,5E3"), 1500.0);
  EXPECT_EQ(tryStrToFloat("2e-3"), 0.002);
  EXPECT_EQ(tryStrToFloat("1e-400"), 0.0);
  for (const char* bad : {"", " ", "3.6", "1,234,5", "1e", "abc", "1 000", ",", "-", "1e400", "1,5x"}) {
    EXPECT_FALSE(tryStrToFloat(bad).has_value()) << bad;
  }
  try {
    strToFloat("abc");
    // Reaching this line means nothing was thrown; without it the test would pass silently.
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}

TEST_F(Format, ParseTypedNumbersWithEitherSeparator) {
  // The result must not depend on the configured separator, so the same inputs run under both
  // settings. TearDown undoes the change to the shared state.
  for (char sep : {',', '.'}) {
    FormatSettings fs = formatSettings();
    fs.decimalSeparator = sep;
    setFormatSettings(fs);
    EXPECT_EQ(tryStrToFloatAnySeparator("3,6"), 3.6);
    EXPECT_EQ(tryStrToFloatAnySeparator("3.6"), 3.6);
    // A number with both signs is refused; neither is taken as a thousands mark.
    EXPECT_FALSE(tryStrToFloatAnySeparator("1.234,5").has_value());
    EXPECT_FALSE(tryStrToFloatAnySeparator("").has_value());
    EXPECT_THROW(strToFloatAnySeparator("x"), ConvertError);
  }
}

// Hexadecimal input may begin with $ or 0x, but a prefix or sign without digits is an error. The
// smallest int is accepted, and one above the largest is refused, not wrapped round.
TEST_F(Format, ParseWholeNumbers) {
  EXPECT_EQ(tryStrToInt("42"), 42);
  EXPECT_EQ(tryStrToInt(" -7 "), -7);
  EXPECT_EQ(tryStrToInt("$FF"), 255);
  EXPECT_EQ(tryStrToInt("0x10"), 16);
  EXPECT_EQ(tryStrToInt("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_FALSE(tryStrToInt("2147483648").has_value());
  EXPECT_EQ(tryStrToInt64("2147483648"), 2147483648LL);
  for (const char* bad : {"", "1.5", "1,5", "abc", "+", "12a", "$"}) EXPECT_FALSE(tryStrToInt(bad).has_value()) << bad;
  EXPECT_EQ(strToIntDef("x", 9), 9);
  try {
    strToInt("1.5");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
  }
}

TEST_F(Format, RoundHalfToEven) {
  const double in[] = {2.5, 3.5, -2.5, -3.5, 0.5, 1.5, 2.4999, 2.5001, -0.4, 7};
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The -0.0 entry compares equal
  // to 0, so the sign of that result is not checked.
  const double out[] = {2, 4, -2, -4, 0, 2, 2, 3, -0.0, 7};
  for (std::size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(roundHalfEven(in[i]), out[i]) << in[i];
  EXPECT_EQ(roundToInt64(4.5), 4);
  // Values outside the range stop at its limit, and not-a-number becomes 0.
  EXPECT_EQ(roundToInt64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(roundToInt64(std::nan("")), 0);
}

TEST_F(Format, DateAndTimeText) {
  const int32_t d = *encodeDate(2025, 3, 1);
  EXPECT_EQ(dateToStr(d), "01.03.2025");
  // A moment is a day number plus a fraction of the day. 14:05:09 is 50709 seconds, passed as
  // 50709000 milliseconds, or about 0.5869 of a day.
  const double t = d + timeToFraction((14 * 3600 + 5 * 60 + 9) * 1000);
  EXPECT_EQ(dateTimeToStr(t), "01.03.2025 14:05:09");
  // A whole number is midnight, and its time part is left out.
  EXPECT_EQ(dateTimeToStr(d), "01.03.2025");
  EXPECT_EQ(timeToStr(t), "14:05:09");
  // The meaning of mm depends on its place: the month after yyyy, the minutes after h.
  EXPECT_EQ(formatDateTime("yyyy-mm-dd h:mm", t), "2025-03-01 14:05");
  // A slash in the pattern stands for the date separator of the settings, here a point.
  EXPECT_EQ(formatDateTime("d/m/yy 'о' hh:nn:ss.zzz", t), "1.3.25 о 14:05:09.000");
  FormatSettings fs = formatSettings();
  fs.shortDateFormat = "d/m/yy";
  fs.dateSeparator = '-';
  EXPECT_EQ(dateToStr(d, fs), "1-3-25");
}

TEST_F(Format, ParseDates) {
  const FormatSettings& fs = formatSettings();
  // The last argument is the current year, passed in so that results do not depend on the clock.
  // It completes "1.3" and places two-digit years in the hundred years from 50 before it: with
  // 2026, 76 means 1976 and 75 means 2075.
  EXPECT_EQ(tryStrToDate("01.03.2025", fs, 2026), encodeDate(2025, 3, 1));
  EXPECT_EQ(tryStrToDate(" 1.3.2025 ", fs, 2026), encodeDate(2025, 3, 1));
  EXPECT_EQ(tryStrToDate("1.3.25", fs, 2026), encodeDate(2025, 3, 1));
  EXPECT_EQ(tryStrToDate("1.3.80", fs, 2026), encodeDate(1980, 3, 1));
  EXPECT_EQ(tryStrToDate("1.3.76", fs, 2026), encodeDate(1976, 3, 1));
  EXPECT_EQ(tryStrToDate("1.3.75", fs, 2026), encodeDate(2075, 3, 1));
  EXPECT_EQ(tryStrToDate("1.3", fs, 2026), encodeDate(2026, 3, 1));
  for (const char* bad : {"", "31.02.2025", "2025-03-01", "1.3.2025.1", "a.b.c", "1.13.2025", "1..2025"}) {
    EXPECT_FALSE(tryStrToDate(bad, fs, 2026).has_value()) << bad;
  }
  // The order of day and month comes from shortDateFormat, so 03/01/2025 is the first of March
  // here.
  FormatSettings us = fs;
  us.shortDateFormat = "mm/dd/yyyy";
  us.dateSeparator = '/';
  EXPECT_EQ(tryStrToDate("03/01/2025", us, 2026), encodeDate(2025, 3, 1));
  EXPECT_THROW(strToDate("x"), ConvertError);

  auto dt = tryStrToDateTime("01.03.2025 14:05:09", fs, 2026);
  // Stops the test before an empty result could be dereferenced below.
  ASSERT_TRUE(dt.has_value());
  EXPECT_EQ(dateTimeToStr(*dt), "01.03.2025 14:05:09");
  EXPECT_FALSE(tryStrToDateTime("01.03.2025 25:00", fs, 2026).has_value());
}
