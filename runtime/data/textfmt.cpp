#include "runtime/data/textfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/text/codepage.h"
#include "runtime/text/datetime.h"

namespace rt::data::fmt {

Settings& settings() {
  static Settings s;
  return s;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decimal digits of |v| rounded half away from zero at `decimals` places,
// after taking 15 significant digits (so 2.675 rounds to 2.68).
void decimalParts(double a, int decimals, std::string& intPart, std::string& fracPart) {
  intPart.clear();
  fracPart.clear();
  std::string digits;
  int exp = 0;
  if (a != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", a);
    digits.push_back(buf[0]);
    for (int i = 2; i < 16; ++i) digits.push_back(buf[i]);
    exp = std::atoi(buf + 17);
  } else {
    digits = std::string(15, '0');
  }
  // value = 0.d1d2... * 10^(exp+1)
  int point = exp + 1;  // digits before the decimal point
  int keep = point + decimals;
  if (keep < 0) {
    digits = "0";
    point = 1;
  } else {
    if (keep < static_cast<int>(digits.size())) {
      bool up = digits[static_cast<size_t>(keep)] >= '5';
      digits.resize(static_cast<size_t>(keep));
      if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
          ++digits[static_cast<size_t>(i)];
        } else {
          digits.insert(digits.begin(), '1');
          ++point;
        }
      }
    }
    while (static_cast<int>(digits.size()) < point + decimals) digits.push_back('0');
  }
  if (point <= 0) {
    intPart = "0";
    fracPart = std::string(static_cast<size_t>(-point), '0') + digits;
  } else {
    intPart = digits.substr(0, static_cast<size_t>(point));
    fracPart = digits.substr(static_cast<size_t>(point));
  }
  fracPart.resize(static_cast<size_t>(decimals), '0');
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "" : intPart.substr(nz);
}

std::vector<std::string> splitSections(std::string_view p) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : p) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back().push_back(c);
  }
  return out;
}

std::string literalText(std::string_view s) {
  std::string out;
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string formatSection(std::string_view sec, double a, bool withSign) {
  size_t first = std::string_view::npos, last = 0;
  char quote = 0;
  int intZeros = 0, fracZeros = 0, fracAll = 0;
  bool thousands = false, point = false;
  for (size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '0' || c == '#' || c == '.' || c == ',') {
      if (first == std::string_view::npos) first = i;
      last = i;
      if (c == '.') {
        point = true;
      } else if (c == ',') {
        if (!point) thousands = true;
      } else if (point) {
        ++fracAll;
        if (c == '0') fracZeros = fracAll;
      } else if (c == '0') {
        ++intZeros;
      }
    }
  }
  if (first == std::string_view::npos) return literalText(sec);
  std::string ip, fp;
  decimalParts(a, fracAll, ip, fp);
  while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
  while (static_cast<int>(ip.size()) < intZeros) ip.insert(ip.begin(), '0');
  if (thousands && ip.size() > 3) {
    std::string t;
    int n = static_cast<int>(ip.size());
    for (int i = 0; i < n; ++i) {
      t.push_back(ip[static_cast<size_t>(i)]);
      int rest = n - i - 1;
      if (rest > 0 && rest % 3 == 0) t.push_back(settings().thousandSeparator);
    }
    ip = t;
  }
  std::string out = literalText(sec.substr(0, first));
  bool nonZero = ip.find_first_not_of('0') != std::string::npos || fp.find_first_not_of('0') != std::string::npos;
  if (withSign && nonZero) out.push_back('-');
  out += ip;
  if (!fp.empty()) {
    out.push_back(settings().decimalSeparator);
    out += fp;
  }
  out += literalText(sec.substr(last + 1));
  return out;
}

std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

std::string floatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  std::string out;
  size_t e = s.find('e');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  for (char& c : mant)
    if (c == '.') c = settings().decimalSeparator;
  out = mant;
  if (e != std::string::npos) {
    int ex = std::atoi(s.c_str() + e + 1);
    out += "E" + std::to_string(ex);
  }
  if (out == "-0") out = "0";
  return out;
}

std::string formatFloat(std::string_view pattern, double v) {
  if (pattern.empty()) return floatToStr(v);
  auto secs = splitSections(pattern);
  if (v < 0 && secs.size() >= 2 && !secs[1].empty()) return formatSection(secs[1], -v, false);
  if (v == 0 && secs.size() >= 3 && !secs[2].empty()) return formatSection(secs[2], 0, false);
  return formatSection(secs[0], std::fabs(v), v < 0);
}

std::string formatDateTime(std::string_view p, double days) {
  int32_t serial = static_cast<int32_t>(std::floor(days));
  text::YMD d = text::decodeDate(serial);
  int32_t ms = text::fractionToTime(days - serial);
  int hh = ms / 3600000, nn = ms / 60000 % 60, ss = ms / 1000 % 60;
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < p.size() && (p[i + n] == c || p[i + n] == c - 'a' + 'A')) ++n;
    return n;
  };
  while (i < p.size()) {
    char c = p[i];
    char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (c == '"' || c == '\'') {
      size_t j = p.find(c, i + 1);
      if (j == std::string_view::npos) j = p.size();
      out.append(p.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's') {
      size_t n = run(lc);
      if (lc == 'd') out += n >= 2 ? two(d.day) : std::to_string(d.day);
      if (lc == 'm' && afterHour) lc = 'n';
      if (lc == 'm') out += n >= 2 ? two(d.month) : std::to_string(d.month);
      if (lc == 'y') out += n <= 2 ? two(d.year % 100) : std::to_string(d.year);
      if (lc == 'h') out += n >= 2 ? two(hh) : std::to_string(hh);
      if (lc == 'n') out += n >= 2 ? two(nn) : std::to_string(nn);
      if (lc == 's') out += n >= 2 ? two(ss) : std::to_string(ss);
      afterHour = lc == 'h';
      i += n;
      continue;
    }
    out.push_back(c == '/' ? settings().dateSeparator : c);
    ++i;
  }
  return out;
}

std::string dateToStr(int32_t serial) { return formatDateTime("dd/mm/yyyy", serial); }

std::string timeToStr(int32_t msecs) { return formatDateTime("hh:nn:ss", text::timeToFraction(msecs)); }

std::string dateTimeToStr(double days) {
  int32_t serial = static_cast<int32_t>(std::floor(days));
  std::string s = dateToStr(serial);
  int32_t ms = text::fractionToTime(days - serial);
  if (ms != 0) s += " " + timeToStr(ms);
  return s;
}

std::optional<double> parseFloat(std::string_view s, char sep) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  std::string t;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') t.push_back(s[i++]);
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      t.push_back(c);
      digits = true;
    } else if (c == sep && !point) {
      t.push_back('.');
      point = true;
    } else if ((c == 'e' || c == 'E') && digits) {
      t.push_back('e');
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
      bool ed = false;
      for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        t.push_back(s[i]);
        ed = true;
      }
      if (!ed) return std::nullopt;
      break;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return std::strtod(t.c_str(), nullptr);
}

std::optional<int64_t> parseInteger(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') neg = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

namespace {
bool readNum(std::string_view s, size_t& i, int& out, size_t maxDigits) {
  size_t start = i;
  out = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < maxDigits) out = out * 10 + (s[i++] - '0');
  return i > start;
}
}  // namespace

std::optional<int32_t> parseDate(std::string_view s) {
  s = trim(s);
  size_t i = 0;
  int d, m, y;
  char sep = settings().dateSeparator;
  auto isSep = [&](char c) { return c == sep || c == '.' || c == '/' || c == '-'; };
  if (!readNum(s, i, d, 2) || i >= s.size() || !isSep(s[i++])) return std::nullopt;
  if (!readNum(s, i, m, 2) || i >= s.size() || !isSep(s[i++])) return std::nullopt;
  size_t ys = i;
  if (!readNum(s, i, y, 4) || i != s.size()) return std::nullopt;
  if (i - ys <= 2) y += y < 50 ? 2000 : 1900;
  return text::encodeDate(y, m, d);
}

std::optional<int32_t> parseTime(std::string_view s) {
  s = trim(s);
  size_t i = 0;
  int h, n, sec = 0;
  if (!readNum(s, i, h, 2) || i >= s.size() || s[i++] != ':') return std::nullopt;
  if (!readNum(s, i, n, 2)) return std::nullopt;
  if (i < s.size()) {
    if (s[i++] != ':' || !readNum(s, i, sec, 2)) return std::nullopt;
  }
  if (i != s.size() || h > 23 || n > 59 || sec > 59) return std::nullopt;
  return ((h * 60 + n) * 60 + sec) * 1000;
}

std::optional<double> parseDateTime(std::string_view s) {
  s = trim(s);
  size_t blank = s.find(' ');
  auto d = parseDate(s.substr(0, blank));
  if (!d) return std::nullopt;
  if (blank == std::string_view::npos) return static_cast<double>(*d);
  auto t = parseTime(s.substr(blank + 1));
  if (!t) return std::nullopt;
  return *d + text::timeToFraction(*t);
}

namespace {
char32_t upperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF)) && (c & 1)) return c - 1;
  if (c >= 0x4C1 && c <= 0x4CE && !(c & 1)) return c - 1;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}
}  // namespace

std::string upperCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b));
      ++i;
      continue;
    }
    text::appendUtf8(out, upperCp(text::nextCodePoint(s, i)));
  }
  return out;
}

bool sameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool ascii = true, same = true;
    for (size_t i = 0; i < a.size(); ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if ((x | y) & 0x80) {
        ascii = false;
        break;
      }
      if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
      if (x != y) same = false;
    }
    if (ascii) return same;
  }
  return upperCase(a) == upperCase(b);
}

std::string cutToChars(std::string_view s, int n) {
  if (n <= 0 || static_cast<int>(s.size()) <= n) return std::string(s);
  size_t i = 0;
  int count = 0;
  while (i < s.size() && count < n) {
    text::nextCodePoint(s, i);
    ++count;
  }
  return std::string(s.substr(0, i));
}

}  // namespace rt::data::fmt
