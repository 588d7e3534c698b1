// Number and date text for fields: general float text, display-format
// patterns, parsing with the decimal separator, and case folding of UTF-8
// text for comparisons. A small local stand-in kept private to the data-set
// layer until the text layer offers the same routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt::data::fmt {

// The separators that field text uses (a program sets them once at start).
struct Settings {
  char decimalSeparator = ',';
  char thousandSeparator = ' ';
  char dateSeparator = '.';
};
Settings& settings();

// Shortest text up to 15 significant digits: 3000 -> "3000", 0.1 -> "0,1".
std::string floatToStr(double v);
// Pattern of '0', '#', '.', ',' and literal text; "pos;neg;zero" sections.
std::string formatFloat(std::string_view pattern, double v);
// Patterns of d dd m mm yyyy yy h hh n nn s ss and literals ('/' is the
// date separator, ':' the time separator).
std::string formatDateTime(std::string_view pattern, double days);
std::string dateToStr(int32_t serial);                     // dd.mm.yyyy
std::string timeToStr(int32_t msecs);                      // hh:mm:ss
std::string dateTimeToStr(double days);                    // date, then time when not midnight

// Parses a number written with the given decimal separator (blanks around
// it allowed); nullopt when the text is no number.
std::optional<double> parseFloat(std::string_view s, char decimalSeparator);
std::optional<int64_t> parseInteger(std::string_view s);
// dd.mm.yyyy (also d.m.yy); nullopt when invalid.
std::optional<int32_t> parseDate(std::string_view s);
// hh:mm[:ss]; nullopt when invalid.
std::optional<int32_t> parseTime(std::string_view s);
// A date, optionally followed by a blank and a time.
std::optional<double> parseDateTime(std::string_view s);

// Upper case of Latin and Cyrillic letters (the rest unchanged).
std::string upperCase(std::string_view s);
bool sameTextNoCase(std::string_view a, std::string_view b);
// Cuts UTF-8 text to at most n characters.
std::string cutToChars(std::string_view s, int n);

}  // namespace rt::data::fmt
