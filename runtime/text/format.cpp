/*
 * Turns numbers, dates and times into text and back, following a FormatSettings that is either
 * passed in or the shared one held by settingsRef. Numbers going to text first become a Decimal, a
 * digit string with an exponent, so rounding is done on decimal digits rather than in binary.
 * Display patterns are split into sections, scanned for their placeholders, then filled in a
 * second pass that has to read the pattern the same way. Parsers return nullopt on bad input, and
 * the strTo... wrappers turn that into a ConvertError or a default.
 */
#include "runtime/text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::text {
namespace {

// formatSettings hands out a reference to this one object, so a reference a caller keeps sees
// later calls of setFormatSettings.
FormatSettings& settingsRef() {
  static FormatSettings s;
  return s;
}

// A decimal form of a double: value = 0.d1d2d3... * 10^exponent, digits
// without leading or trailing zeros; no digits means zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool zero() const { return digits.empty(); }
};

void stripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Zero has a single form, no digits and exponent 0, which lets callers compare the exponent
  // without testing for zero first.
  if (d.digits.empty()) d.exponent = 0;
}

// The value correctly rounded to 18 significant digits, the precision at
// which the platform's conversions work.
Decimal toDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  const double a = std::fabs(value);
  if (a == 0.0) {
    d.negative = false;
    return d;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  // d.ddddddddddddddddde[+-]xx
  const std::size_t e = s.find('e');
  d.digits += s[0];
  d.digits.append(s.substr(2, e - 2));
  int exp10 = 0;
  std::string_view es = s.substr(e + 1);
  // from_chars does not accept a leading '+'.
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp10);
  // The printed form has one digit before the point, Decimal has none, hence one more.
  d.exponent = exp10 + 1;
  stripTrailingZeros(d);
  return d;
}

// Keeps `keep` significant digits, a dropped half rounding away from zero.
void roundDigits(Decimal& d, int keep) {
  if (d.zero() || keep >= static_cast<int>(d.digits.size())) return;
  // The first dropped place lies above the leading digit, so the value is below half a unit: 0.05
  // to no decimals has exponent -1 and keep -1. The negative flag survives, so callers test zero()
  // before writing a minus.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.digits[static_cast<std::size_t>(k)] == '9') {
      d.digits[static_cast<std::size_t>(k)] = '0';
      --k;
    }
    // The carry ran out at the front: "9996" kept to 3 becomes "000", then "1000" with the
    // exponent one higher, and stripping leaves "1". With keep 0 the same branch turns 0.5 into 1.
    if (k < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      ++d.digits[static_cast<std::size_t>(k)];
    }
  }
  stripTrailingZeros(d);
}

const char* specialText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return nullptr;
}

// The exponent form of a decimal that is not zero: "-1,25E-7".
std::string exponentText(const Decimal& d, const FormatSettings& fs) {
  std::string out;
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += fs.decimalSeparator;
    out.append(d.digits, 1);
  }
  out += 'E';
  // The mantissa shows one digit before the separator, so 0.125 * 10^-6 is written with exponent
  // -7.
  out += std::to_string(d.exponent - 1);
  return out;
}

// --- display-format patterns ---

std::vector<std::string_view> splitSections(std::string_view pattern) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && out.size() < 2) {
      out.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(pattern.substr(start));
  return out;
}

struct SectionInfo {
  int intPlaces = 0;    // digit placeholders before the decimal point
  int fracPlaces = 0;   // after it
  int forcedInt = 0;    // integer digits always shown (from the first '0')
  int forcedFrac = 0;   // fraction digits always shown (to the last '0')
  bool thousands = false;
  bool scientific = false;
};

bool isExponentAt(std::string_view s, std::size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// First pass over a section: it counts placeholders so that formatSection knows how the digits
// line up before writing any. "#,##0.00" gives intPlaces 4, forcedInt 1, fracPlaces 2, forcedFrac
// 2 and thousands on.
SectionInfo scanSection(std::string_view s) {
  SectionInfo info;
  bool point = false;
  int firstZero = -1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = s.find(c, i + 1);
      // An unclosed quote runs to the end of the section, here and in formatSection alike.
      i = end == std::string_view::npos ? s.size() : end;
    } else if (c == '0' || c == '#') {
      if (!point) {
        if (c == '0' && firstZero < 0) firstZero = info.intPlaces;
        ++info.intPlaces;
      } else {
        ++info.fracPlaces;
        if (c == '0') info.forcedFrac = info.fracPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      info.thousands = true;
    } else if (!info.scientific && isExponentAt(s, i)) {
      info.scientific = true;
      i += 2;
      while (i < s.size() && s[i] == '0') ++i;
      // Steps back because the loop's own ++i moves on to the character after the exponent.
      --i;
    }
  }
  // Every integer place from the first '0' rightwards is forced, so "0##" forces three digits even
  // though two are '#'.
  if (firstZero >= 0) info.forcedInt = info.intPlaces - firstZero;
  return info;
}

// Expects d already rounded to the places of this section; the digits are then split at the
// decimal point and dealt out to the placeholders. The sign comes from minus alone, d.negative is
// not read.
std::string formatSection(std::string_view s, const SectionInfo& info, const Decimal& d, bool minus,
                          const FormatSettings& fs) {
  std::string intText;
  std::string fracText;
  int exp10 = 0;
  if (info.scientific) {
    if (!d.zero()) {
      // Shifts the point so that intPlaces digits stand before it. 1234.5 in "0.00E+00" arrives as
      // "123" with exponent 4, giving exp10 3, integer "1", fraction "23" and the text "1.23E+03".
      exp10 = d.exponent - info.intPlaces;
      std::string digits = d.digits;
      if (static_cast<int>(digits.size()) < info.intPlaces) digits.append(info.intPlaces - digits.size(), '0');
      intText = digits.substr(0, static_cast<std::size_t>(info.intPlaces));
      fracText = digits.substr(static_cast<std::size_t>(info.intPlaces));
    }
  } else if (!d.zero()) {
    if (d.exponent > 0) {
      std::string digits = d.digits;
      if (static_cast<int>(digits.size()) < d.exponent) digits.append(d.exponent - digits.size(), '0');
      intText = digits.substr(0, static_cast<std::size_t>(d.exponent));
      fracText = digits.substr(static_cast<std::size_t>(d.exponent));
    } else {
      // Below 1 the negative exponent becomes leading zeros: 0.05 has digits "5" and exponent -1,
      // so the fraction text is "05" and the integer text stays empty unless '0' places force
      // digits.
      fracText = std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
    }
  }
  if (static_cast<int>(intText.size()) < info.forcedInt) {
    intText.insert(0, static_cast<std::size_t>(info.forcedInt) - intText.size(), '0');
  }
  const int n = static_cast<int>(intText.size());
  // With "0.##" the value 5 has no fraction text and no forced places, so the separator is left
  // out too.
  const bool showFraction = !fracText.empty() || info.forcedFrac > 0;

  std::string out;
  if (minus) out += '-';
  auto putIntDigit = [&](int pos) {  // pos counts from the decimal point, 1 = units
    out += intText[static_cast<std::size_t>(n - pos)];
    // A separator follows the digits at positions 4, 7, 10 and so on, counted from the point. It
    // is written along with a digit, so it cannot appear before the first one.
    if (info.thousands && pos > 1 && (pos - 1) % 3 == 0) out += fs.thousandSeparator;
  };
  auto putExtraDigits = [&] {
    // Writes the digits that have no placeholder of their own. 1234567 in "#,##0" has 7 digits for
    // 4 places, so positions 7 to 5 are written ahead of the first placeholder and the result is
    // "1,234,567".
    for (int pos = n; pos > info.intPlaces; --pos) putIntDigit(pos);
  };

  bool point = false;
  bool expDone = false;
  int intIdx = 0;
  int fracIdx = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = s.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end;
      out.append(s.substr(i + 1, stop - i - 1));
      i = stop;
    } else if (c == '0' || c == '#') {
      if (!point) {
        if (intIdx == 0) putExtraDigits();
        const int pos = info.intPlaces - intIdx;
        // A '#' with no digit left for it writes nothing; '0' places were already filled by
        // padding intText.
        if (pos <= n) putIntDigit(pos);
        ++intIdx;
      } else {
        if (fracIdx < static_cast<int>(fracText.size())) {
          out += fracText[static_cast<std::size_t>(fracIdx)];
        } else if (fracIdx < info.forcedFrac) {
          out += '0';
        }
        ++fracIdx;
      }
    } else if (c == '.') {
      if (!point) {
        point = true;
        // A pattern such as ".00" has no integer placeholder to trigger the extra digits, so they
        // go out at the point: 12.5 gives "12.50".
        if (info.intPlaces == 0) putExtraDigits();
        if (showFraction) out += fs.decimalSeparator;
      }
    } else if (c == ',') {
      // Only switches thousand separators on.
    } else if (!expDone && info.scientific && isExponentAt(s, i)) {
      expDone = true;
      out += c;
      const char sign = s[i + 1];
      i += 2;
      int minDigits = 0;
      while (i < s.size() && s[i] == '0') {
        ++minDigits;
        ++i;
      }
      --i;
      if (minDigits > 4) minDigits = 4;
      if (exp10 < 0) {
        // A negative exponent shows its sign in either form; "E+" also marks the others with '+',
        // while "E-" leaves them bare.
        out += '-';
      } else if (sign == '+') {
        out += '+';
      }
      std::string e = std::to_string(exp10 < 0 ? -exp10 : exp10);
      if (static_cast<int>(e.size()) < minDigits) e.insert(0, static_cast<std::size_t>(minDigits) - e.size(), '0');
      out += e;
    } else {
      out += c;
    }
  }
  return out;
}

bool isAllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A currentYear of 0 or less means the year of today's local date.
int currentYearOrToday(int currentYear) { return currentYear > 0 ? currentYear : decodeDate(today()).year; }

}  // namespace

const FormatSettings& formatSettings() { return settingsRef(); }
void setFormatSettings(const FormatSettings& settings) { settingsRef() = settings; }

// --- numbers to text ---

std::string floatToStr(double value) { return floatToStr(value, formatSettings()); }

std::string floatToStr(double value, const FormatSettings& fs) {
  if (const char* sp = specialText(value)) return sp;
  Decimal d = toDecimal(value);
  // Fifteen digits hide binary noise: 0.1 + 0.2 comes out as 0.3.
  roundDigits(d, 15);
  if (d.zero()) return "0";
  // Plain notation covers 0.00001 (exponent -4) up to 15 integer digits. 0.000001 becomes "1E-6"
  // and 10^15, with exponent 16, becomes "1E15".
  if (d.exponent > 15 || d.exponent < -4) return exponentText(d, fs);
  std::string out;
  if (d.negative) out += '-';
  const int nd = static_cast<int>(d.digits.size());
  if (d.exponent <= 0) {
    out += '0';
    out += fs.decimalSeparator;
    out.append(static_cast<std::size_t>(-d.exponent), '0');
    out += d.digits;
  } else {
    if (nd <= d.exponent) {
      out += d.digits;
      out.append(static_cast<std::size_t>(d.exponent - nd), '0');
    } else {
      out.append(d.digits, 0, static_cast<std::size_t>(d.exponent));
      out += fs.decimalSeparator;
      out.append(d.digits, static_cast<std::size_t>(d.exponent));
    }
  }
  return out;
}

std::string floatToStrFixed(double value, int precision, int digits) {
  return floatToStrFixed(value, precision, digits, formatSettings());
}

std::string floatToStrFixed(double value, int precision, int digits, const FormatSettings& fs) {
  if (const char* sp = specialText(value)) return sp;
  Decimal d = toDecimal(value);
  // More integer digits than the precision can vouch for switch to exponent form, in which digits
  // plays no part. Zero cannot get here with a precision of 0 or more, as its exponent is 0, so
  // exponentText has a first digit to read.
  if (d.exponent > precision) {
    roundDigits(d, precision);
    return exponentText(d, fs);
  }
  // One rounding, at whichever of the two limits comes first.
  roundDigits(d, std::min(precision, d.exponent + digits));
  std::string out;
  if (d.negative && !d.zero()) out += '-';
  const int nd = static_cast<int>(d.digits.size());
  // Positions outside the digit string read as '0', which supplies both the zeros after the point
  // in 0.05 (index -1) and the padding behind the last digit.
  const auto digitAt = [&](int i) { return i >= 0 && i < nd ? d.digits[static_cast<std::size_t>(i)] : '0'; };
  if (d.exponent <= 0 || d.zero()) {
    out += '0';
  } else {
    for (int i = 0; i < d.exponent; ++i) out += digitAt(i);
  }
  if (digits > 0) {
    out += fs.decimalSeparator;
    for (int i = 0; i < digits; ++i) out += d.zero() ? '0' : digitAt(d.exponent + i);
  }
  return out;
}

std::string formatFloat(std::string_view pattern, double value) {
  return formatFloat(pattern, value, formatSettings());
}

std::string formatFloat(std::string_view pattern, double value, const FormatSettings& fs) {
  if (pattern.empty()) return floatToStr(value, fs);
  if (const char* sp = specialText(value)) return sp;
  const std::vector<std::string_view> sections = splitSections(pattern);
  const Decimal exact = toDecimal(value);

  std::size_t idx = 0;
  // A negative value uses the second section without an automatic minus: -1.5 in "0.00;(0.00)"
  // gives "(1.50)". An empty second section falls back to the first one.
  if (exact.negative && sections.size() >= 2 && !sections[1].empty()) idx = 1;
  SectionInfo info = scanSection(sections[idx]);
  auto rounded = [&](const SectionInfo& si) {
    Decimal d = exact;
    if (si.scientific) {
      roundDigits(d, si.intPlaces + si.fracPlaces);
    } else {
      // The exponent equals the number of integer digits, so adding fracPlaces gives the
      // significant digits to keep; 1234.567 with two places keeps 6.
      roundDigits(d, d.exponent + si.fracPlaces);
    }
    return d;
  };
  Decimal d = rounded(info);
  // The zero section is chosen by the rounded value, so 0.001 in a "0.00" section counts as zero.
  // The exact value is then rounded again to the places of the third section.
  if (d.zero() && sections.size() >= 3 && !sections[2].empty()) {
    idx = 2;
    info = scanSection(sections[idx]);
    d = rounded(info);
  }
  // Beyond 18 integer digits the Decimal has no more real digits to show, so the pattern is given
  // up for the general form.
  if (!info.scientific && d.exponent > 18) return floatToStr(value, fs);
  // Testing the rounded value avoids a minus before zero: -0.001 in "0.00" gives "0.00".
  const bool minus = idx == 0 && exact.negative && !d.zero();
  return formatSection(sections[idx], info, d, minus, fs);
}

// --- text to numbers ---

std::optional<double> tryStrToFloat(std::string_view text) { return tryStrToFloat(text, formatSettings()); }

// Checks the syntax by hand and builds norm with '.' as separator, because from_chars knows no
// other and takes no leading '+'. With ',' as separator, "1,5" becomes "1.5". Digits may be absent
// on one side of the separator but not on both.
std::optional<double> tryStrToFloat(std::string_view text, const FormatSettings& fs) {
  const std::string t = trim(text);
  std::string norm;
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  int mantissaDigits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    norm += t[i++];
    ++mantissaDigits;
  }
  if (i < t.size() && t[i] == fs.decimalSeparator) {
    norm += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      norm += t[i++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  bool negativeExponent = false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      negativeExponent = t[i] == '-';
      if (negativeExponent) norm += '-';
      ++i;
    }
    int expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      norm += t[i++];
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over, such as a second separator or a thousand separator, makes the whole text
  // invalid.
  if (i != t.size()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // An out-of-range result is either too large or too small: "1e400" is refused, while "1e-400"
    // is accepted as zero.
    if (!negativeExponent) return std::nullopt;
    v = 0;  // too small to hold: zero
  } else if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

double strToFloat(std::string_view text) {
  if (auto v = tryStrToFloat(text)) return *v;
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

std::optional<double> tryStrToFloatAnySeparator(std::string_view text) {
  const FormatSettings& fs = formatSettings();
  std::string t(text);
  // Both characters end up as the configured separator, whichever it is, so "1.5" and "1,5" read
  // alike. "1.234,5" then holds two separators and is refused.
  for (char& c : t) {
    if (c == '.') c = fs.decimalSeparator;
  }
  for (char& c : t) {
    if (c == ',') c = fs.decimalSeparator;
  }
  return tryStrToFloat(t, fs);
}

double strToFloatAnySeparator(std::string_view text) {
  if (auto v = tryStrToFloatAnySeparator(text)) return *v;
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Takes an optional sign, then decimal digits or hexadecimal ones after "$" or "0x": "$1F" and
// "0x1F" both give 31. The prefix is skipped by hand because from_chars does not recognise it.
std::optional<int64_t> tryStrToInt64(std::string_view text) {
  const std::string t = trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return std::nullopt;
  // Parsing the magnitude as unsigned rejects a second sign and leaves room for 2^63, the
  // magnitude of the smallest int64_t.
  uint64_t mag = 0;
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), mag, base);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (negative) {
    if (mag > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    // The unsigned subtraction wraps to the two's complement pattern, so even 2^63 is negated
    // without signed overflow.
    return static_cast<int64_t>(0 - mag);
  }
  if (mag > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(mag);
}

std::optional<int> tryStrToInt(std::string_view text) {
  auto v = tryStrToInt64(text);
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*v);
}

int strToInt(std::string_view text) {
  if (auto v = tryStrToInt(text)) return *v;
  throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int strToIntDef(std::string_view text, int defaultValue) { return tryStrToInt(text).value_or(defaultValue); }

// --- rounding ---

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double f = std::floor(value);
  const double diff = value - f;
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1;
  // On an exact half the even neighbour wins: 2.5 gives 2, 3.5 gives 4, and -2.5, with floor -3,
  // gives -2.
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

int64_t roundToInt64(double value) {
  if (std::isnan(value)) return 0;
  const double r = roundHalfEven(value);
  // As a double this literal is 2^63, one above the largest int64_t, so >= stops every value the
  // cast could not hold. Infinities end at the limits as well.
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// --- dates and times to text ---

std::string formatDateTime(std::string_view pattern, double dateTime) {
  return formatDateTime(pattern, dateTime, formatSettings());
}

std::string formatDateTime(std::string_view pattern, double dateTime, const FormatSettings& fs) {
  if (!std::isfinite(dateTime)) return {};
  // Truncation goes towards zero and fractionToTime drops the sign, so the fraction counts forward
  // in the day even for negative serials: -1.25 is day -1 at 06:00.
  const double whole = std::trunc(dateTime);
  const YMD ymd = decodeDate(static_cast<int32_t>(whole));
  const int32_t ms = fractionToTime(dateTime - whole);
  const int hour = ms / 3600000;
  const int minute = ms / 60000 % 60;
  const int second = ms / 1000 % 60;
  const int milli = ms % 1000;

  auto two = [](int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
  };
  std::string out;
  char lastLetter = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    // Letters work in either case, and a run of the same letter forms one field whose length
    // selects the padding.
    const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
    std::size_t run = 1;
    while (i + run < pattern.size() && (pattern[i + run] | 0x20) == lc && lc >= 'a' && lc <= 'z') ++run;
    switch (lc) {
      case '\'':
      case '"': {
        const std::size_t end = pattern.find(c, i + 1);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
        out.append(pattern.substr(i + 1, stop - i - 1));
        i = stop + 1;
        continue;
      }
      case 'c':
        // The settings' formats are expanded by this same function, so shortDateFormat must not
        // itself contain 'c' or a run of five 'd', nor longTimeFormat a 'c'.
        out += formatDateTime(fs.shortDateFormat, whole, fs);
        // At exactly midnight only the date is written, which carries over to dateTimeToStr.
        if (ms != 0) {
          out += ' ';
          out += formatDateTime(fs.longTimeFormat, dateTime, fs);
        }
        // Each 'c' stands for itself, so the rest of a run is handled by the next rounds.
        run = 1;
        break;
      case 'd':
        if (run >= 5) {
          out += formatDateTime(fs.shortDateFormat, whole, fs);
        } else {
          out += run == 1 ? std::to_string(ymd.day) : two(ymd.day);
        }
        break;
      case 'm':
        // 'm' means minutes when the last pattern letter before it was 'h', and the month
        // otherwise. Punctuation and quoted text leave lastLetter alone, so "dd.mm.yyyy hh:mm"
        // uses both meanings.
        if (lastLetter == 'h') {
          out += run == 1 ? std::to_string(minute) : two(minute);
        } else {
          out += run == 1 ? std::to_string(ymd.month) : two(ymd.month);
        }
        break;
      case 'y': {
        std::string y = std::to_string(ymd.year);
        if (run <= 2) {
          out += two(ymd.year % 100);
        } else {
          if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
          out += y;
        }
        break;
      }
      case 'h':
        out += run == 1 ? std::to_string(hour) : two(hour);
        break;
      case 'n':
        out += run == 1 ? std::to_string(minute) : two(minute);
        break;
      case 's':
        out += run == 1 ? std::to_string(second) : two(second);
        break;
      case 'z': {
        std::string z = std::to_string(milli);
        // "zzz" pads 7 milliseconds to "007"; shorter runs write "7".
        if (run >= 3) z.insert(0, 3 - z.size(), '0');
        out += z;
        break;
      }
      case '/':
        out += fs.dateSeparator;
        break;
      case ':':
        out += fs.timeSeparator;
        break;
      default:
        out.append(pattern.substr(i, run));
        break;
    }
    if (lc >= 'a' && lc <= 'z') lastLetter = lc;
    i += run;
  }
  return out;
}

std::string dateToStr(int32_t serial) { return dateToStr(serial, formatSettings()); }
std::string dateToStr(int32_t serial, const FormatSettings& fs) {
  return formatDateTime(fs.shortDateFormat, serial, fs);
}

std::string timeToStr(double dateTime) { return formatDateTime(formatSettings().longTimeFormat, dateTime); }

std::string dateTimeToStr(double dateTime) { return dateTimeToStr(dateTime, formatSettings()); }
std::string dateTimeToStr(double dateTime, const FormatSettings& fs) { return formatDateTime("c", dateTime, fs); }

// --- text to dates ---

std::optional<int32_t> tryStrToDate(std::string_view text) { return tryStrToDate(text, formatSettings(), 0); }

std::optional<int32_t> tryStrToDate(std::string_view text, const FormatSettings& fs, int currentYear) {
  // The order of day, month and year comes from the first appearance of each letter in
  // shortDateFormat: "M/d/yyyy" gives "mdy".
  std::string order;
  for (char c : fs.shortDateFormat) {
    const char lc = static_cast<char>(c | 0x20);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos) order += lc;
  }
  // A format lacking one of the letters falls back to day, month, year. This also guarantees that
  // the 'y' removed below for two-part dates is present.
  if (order.size() != 3) order = "dmy";
  std::vector<std::string> parts = split(trim(text), fs.dateSeparator);
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  for (auto& p : parts) {
    p = trim(p);
    // At most four digits per part keeps std::stoi from throwing.
    if (!isAllDigits(p) || p.size() > 4) return std::nullopt;
  }
  if (parts.size() == 2) {
    // No year: the two parts keep their order without it.
    order.erase(order.find('y'), 1);
  }
  int day = 0;
  int month = 0;
  int year = 0;
  bool haveYear = false;
  bool shortYear = false;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const int v = std::stoi(parts[k]);
    switch (order[k]) {
      case 'd': day = v; break;
      case 'm': month = v; break;
      default:
        year = v;
        haveYear = true;
        shortYear = parts[k].size() <= 2;
        break;
    }
  }
  if (!haveYear) {
    year = currentYearOrToday(currentYear);
  } else if (shortYear) {
    // Places a short year in the 100 years that begin 50 years before the current one. With 2024
    // the pivot is 1974: 80 becomes 1980, while 73 first becomes 1973, lies below the pivot and
    // moves to 2073.
    const int pivot = currentYearOrToday(currentYear) - 50;
    year += pivot / 100 * 100;
    if (year < pivot) year += 100;
  }
  // The range check is left to encodeDate, so a day such as 31 February ends as nullopt here.
  return encodeDate(year, month, day);
}

int32_t strToDate(std::string_view text) {
  if (auto v = tryStrToDate(text)) return *v;
  throw ConvertError("'" + std::string(text) + "' is not a valid date");
}

std::optional<double> tryStrToDateTime(std::string_view text) { return tryStrToDateTime(text, formatSettings(), 0); }

std::optional<double> tryStrToDateTime(std::string_view text, const FormatSettings& fs, int currentYear) {
  const std::string t = trim(text);
  const std::size_t blank = t.find(' ');
  // Without a blank the position is npos and substr takes the whole text, so a bare date is
  // accepted and means midnight.
  auto date = tryStrToDate(std::string_view(t).substr(0, blank), fs, currentYear);
  if (!date) return std::nullopt;
  if (blank == std::string::npos) return static_cast<double>(*date);
  std::vector<std::string> parts = split(trim(std::string_view(t).substr(blank + 1)), fs.timeSeparator);
  // Hours and minutes are required, seconds default to 0. The parts are not trimmed, so a blank
  // around the time separator is refused.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int v[3] = {0, 0, 0};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (!isAllDigits(parts[k]) || parts[k].size() > 2) return std::nullopt;
    v[k] = std::stoi(parts[k]);
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  // 06:00 is 21600000 ms, or 0.25 of a day, so with serial 2 (1900-01-01) the result is 2.25. The
  // largest time, 86399000 ms, fits an int.
  const double frac = timeToFraction((v[0] * 3600 + v[1] * 60 + v[2]) * 1000);
  return *date + frac;
}

}  // namespace rt::text
