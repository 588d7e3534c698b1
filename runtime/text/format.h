// Number and date text as the programs show and read it: one settings
// object for the decimal separator and the date and time formats, the
// general float text, display-format patterns, parsing of typed numbers and
// dates, and rounding.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt::text {

struct FormatSettings {
  char decimalSeparator = ',';
  // Written between groups of three digits by patterns with ','.
  std::string thousandSeparator = "\u00A0";
  // Date and time patterns (tokens below, at formatDateTime).
  std::string shortDateFormat = "dd.mm.yyyy";
  char dateSeparator = '.';
  std::string longTimeFormat = "h:nn:ss";
  char timeSeparator = ':';
};

// The settings of the running program; defaults as on the users' machines.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);

// A text that does not convert.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- numbers to text -------------------------------------------------------

// General form: at most 15 significant digits, no trailing zeros, fixed
// notation when the value is at least 0.00001 and has at most 15 integer
// digits, else exponent form ("1E20", "1,5E-7"). 3000 -> "3000",
// 0.1 -> "0,1". NaN and infinities give "NAN", "INF", "-INF".
std::string floatToStr(double value);
std::string floatToStr(double value, const FormatSettings& fs);

// Fixed form: the value rounded to at most `precision` significant digits
// and to `digits` decimals, written with exactly `digits` decimals
// (1234.5678 with 5 and 3 -> "1234,600", 0.0004 -> "0,000"); a value with
// more than `precision` digits before the decimal point is written in the
// exponent form of floatToStr on its rounded digits (123456.7 -> "1,2346E5").
std::string floatToStrFixed(double value, int precision, int digits);
std::string floatToStrFixed(double value, int precision, int digits, const FormatSettings& fs);

// Display-format pattern:
//   0  digit, shown always      #  digit, shown when significant
//   .  decimal separator (first one counts)
//   ,  anywhere: thousand separators between groups of three digits
//   E+ E- e+ e-  exponent form; the 0s after it give the least digits
//   'x' "x"  quoted literal text; any other character is literal
//   ;  sections: positive;negative;zero (an empty section means the first)
// With a negative section the value is written there without its sign.
// Rounding is half away from zero on the value's 18-digit decimal form, so
// 0.125 with "0.00" gives "0,13" but 1.005 (held as 1.00499...) gives
// "1,00". A value that rounds to zero is written without a minus sign and
// takes the zero section. An empty pattern, or more than 18 integer
// digits, gives floatToStr.
std::string formatFloat(std::string_view pattern, double value);
std::string formatFloat(std::string_view pattern, double value, const FormatSettings& fs);

// --- text to numbers -------------------------------------------------------

// Decimal number with the settings' decimal separator only: blanks around,
// an optional sign, digits with one separator, an optional exponent
// (E or e, optional sign, digits). No thousand separators.
std::optional<double> tryStrToFloat(std::string_view text);
std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs);
// The same; throws ConvertError ("'abc' is not a valid floating point value").
double strToFloat(std::string_view text);

// As typed by a user: every '.' and then every ',' is taken as the decimal
// separator, so "3,6" and "3.6" both read 3.6 and "1.234,5" does not convert.
std::optional<double> tryStrToFloatAnySeparator(std::string_view text);
double strToFloatAnySeparator(std::string_view text);

// Whole numbers: blanks around, optional sign, decimal digits, or hex after
// "$" or "0x". 32-bit range for the int forms.
std::optional<int> tryStrToInt(std::string_view text);
std::optional<int64_t> tryStrToInt64(std::string_view text);
// Throws ConvertError ("'abc' is not a valid integer value").
int strToInt(std::string_view text);
int strToIntDef(std::string_view text, int defaultValue);

// --- rounding --------------------------------------------------------------

// To the nearest whole number, a half to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);
// The same as a whole number; values beyond the 64-bit range saturate,
// NaN gives 0.
int64_t roundToInt64(double value);

// --- dates and times to text -------------------------------------------------

// Pattern tokens (letters without regard to case):
//   d dd   day (no leading zero / two digits)     m mm  month
//   yy yyyy year (two / four digits)              h hh  hour
//   n nn   minute (also m mm right after an hour) s ss  second
//   z zzz  milliseconds                           c     date, then time when not zero
//   /  the date separator    :  the time separator    'x' "x"  literal
std::string formatDateTime(std::string_view pattern, double dateTime);
std::string formatDateTime(std::string_view pattern, double dateTime, const FormatSettings& fs);

// Short date text of a date serial ("01.03.2025").
std::string dateToStr(int32_t serial);
std::string dateToStr(int32_t serial, const FormatSettings& fs);
// Long time text of the time of day.
std::string timeToStr(double dateTime);
// Date, then a blank and the long time when the time of day is not zero.
std::string dateTimeToStr(double dateTime);
std::string dateTimeToStr(double dateTime, const FormatSettings& fs);

// --- text to dates ---------------------------------------------------------

// A date typed in the order of the short date format (day, month, year for
// dd.mm.yyyy) with the date separator; blanks around are allowed. A year
// of one or two digits falls within 50 years of `currentYear` (the year of
// today when 0); a missing year is the current one.
std::optional<int32_t> tryStrToDate(std::string_view text);
std::optional<int32_t> tryStrToDate(std::string_view text, const FormatSettings& fs, int currentYear = 0);
// Throws ConvertError ("'abc' is not a valid date").
int32_t strToDate(std::string_view text);
// A date, optionally followed by a blank and a time h:n[:s].
std::optional<double> tryStrToDateTime(std::string_view text);
std::optional<double> tryStrToDateTime(std::string_view text, const FormatSettings& fs, int currentYear = 0);

}  // namespace rt::text
