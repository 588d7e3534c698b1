/*
 * Gives the data layer its number and date text by passing calls on to the text layer, whose
 * shared format settings decide the forms. Only the time-of-day parser does its own scanning.
 */
#include "runtime/data/textfmt.h"

#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace rt::data::fmt {

char decimalSeparator() { return text::formatSettings().decimalSeparator; }

std::string floatToStr(double v) { return text::floatToStr(v); }
std::string formatFloat(std::string_view pattern, double v) { return text::formatFloat(pattern, v); }
std::string formatDateTime(std::string_view pattern, double days) { return text::formatDateTime(pattern, days); }
std::string dateToStr(int32_t serial) { return text::dateToStr(serial); }
std::string timeToStr(int32_t msecs) { return text::timeToStr(text::timeToFraction(msecs)); }
std::string dateTimeToStr(double days) { return text::dateTimeToStr(days); }

std::optional<double> parseFloat(std::string_view s, char sep) {
  // The separator is changed in a copy, so the shared settings stay as they are for other callers.
  text::FormatSettings fs = text::formatSettings();
  fs.decimalSeparator = sep;
  return text::tryStrToFloat(s, fs);
}

std::optional<int64_t> parseInteger(std::string_view s) { return text::tryStrToInt64(s); }
std::optional<int32_t> parseDate(std::string_view s) { return text::tryStrToDate(s); }
std::optional<double> parseDateTime(std::string_view s) { return text::tryStrToDateTime(s); }

// Returns milliseconds since midnight: "9:05" gives (9 * 60 + 5) * 60 * 1000 = 32700000. Seconds
// may be left out, but a second colon must be followed by digits.
std::optional<int32_t> parseTime(std::string_view s) {
  std::string t = text::trim(s);
  // Takes at most two digits, so "123:00" stops before the 3 and fails for want of a colon there.
  auto part = [&](size_t& i, int& out) {
    size_t start = i;
    out = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 2) out = out * 10 + (t[i++] - '0');
    return i > start;
  };
  size_t i = 0;
  int h = 0, n = 0, sec = 0;
  if (!part(i, h) || i >= t.size() || t[i++] != ':' || !part(i, n)) return std::nullopt;
  if (i < t.size() && (t[i++] != ':' || !part(i, sec))) return std::nullopt;
  if (i != t.size() || h > 23 || n > 59 || sec > 59) return std::nullopt;
  return ((h * 60 + n) * 60 + sec) * 1000;
}

std::string cutToChars(std::string_view s, int n) {
  // Zero or a negative count means no limit, not an empty result.
  if (n <= 0) return std::string(s);
  return text::utf8Left(s, static_cast<size_t>(n));
}

}  // namespace rt::data::fmt
