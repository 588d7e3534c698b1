/*
 * Folds, compares, searches, trims and cuts UTF-8 text held in ordinary strings. The two code
 * point maps hold the case rules: mapCase runs them over whole texts, while nextFolded applies the
 * lower-case one during comparison. Search is built on the prefix test, and replacement without
 * letter case is built on search. Positions are byte offsets, moved by nextCodePoint wherever
 * whole characters matter. No state is kept between calls.
 */
#include "runtime/text/strings.h"

#include "runtime/text/codepage.h"

namespace rt::text {

char32_t toUpper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  // Subtracting 0x20 from the division sign 0xF7 would give the multiplication sign 0xD7, so it is
  // left out; toLower skips 0xD7 for the same reason.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  // The capital of ÿ lies outside Latin-1, but both take two bytes in UTF-8, which the length test
  // in equalsNoCase depends on.
  if (c == 0xFF) return 0x178;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // These letters sit 0x50 above their capitals: ё U+0451 gives Ё U+0401.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c == 0x491) return 0x490;
  return c;
}

char32_t toLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x490) return 0x491;
  return c;
}

namespace {

template <typename Map>
std::string mapCase(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(map(b));
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = nextCodePoint(s, i);
    const char32_t m = map(c);
    if (m == c) {
      out.append(s.substr(start, i - start));  // keeps broken bytes as they are
    } else {
      appendUtf8(out, m);
    }
  }
  return out;
}

// Next code point folded to lower case; broken bytes stand for themselves
// (offset past U+10FFFF so that they never equal a real character).
char32_t nextFolded(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b >= 'A' && b <= 'Z' ? b + 0x20u : b;
  }
  const std::size_t start = i;
  const char32_t c = nextCodePoint(s, i);
  // A real U+FFFD takes three bytes, so a length of one marks a broken byte. Byte 0xC3 then
  // becomes 0x1100C3, which sorts after every real character.
  if (c == 0xFFFD && i - start == 1) return 0x110000u + b;
  return toLower(c);
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and trimming would
// eat the ends of Cyrillic words.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string toUpper(std::string_view s) {
  return mapCase(s, [](char32_t c) { return toUpper(c); });
}

std::string toLower(std::string_view s) {
  return mapCase(s, [](char32_t c) { return toLower(c); });
}

// The first differing folded character decides. If one text runs out first, it is the smaller:
// "ab" against "ABC" gives -1.
int compareNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = nextFolded(a, i);
    const char32_t y = nextFolded(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // A letter and its other case take the same number of bytes, and a broken
  // byte equals only itself: texts of different lengths always differ.
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  return compareNoCase(a, b) == 0;
}

// The two offsets advance separately, one character at a time. An empty prefix matches any text.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (j < prefix.size()) {
    if (i >= s.size()) return false;
    if (nextFolded(s, i) != nextFolded(prefix, j)) return false;
  }
  return true;
}

std::size_t findNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  std::size_t pos = 0;
  while (pos < haystack.size()) {
    if (startsWithNoCase(haystack.substr(pos), needle)) return pos;
    // Step over one whole character.
    std::size_t next = pos;
    // Moving by characters keeps a match from starting inside a multi-byte letter.
    nextCodePoint(haystack, next);
    pos = next;
  }
  return std::string_view::npos;
}

std::string trimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && isBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string trim(std::string_view s) {
  std::size_t b = 0;
  // The second loop stops at b, so a text of blanks alone leaves b equal to e and gives an empty
  // result.
  std::size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string replaceAllNoCase(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = findNoCase(s.substr(pos), from);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit));
    out.append(to);
    // The hit is relative to pos. Skipping from.size() bytes is right only because a match has the
    // same length as `from`, whatever its case.
    pos += hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::size_t replaceAllInPlace(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty() || s.find(from) == std::string::npos) return 0;
  std::size_t count = 0;
  std::size_t pos = 0;
  // Counts matches without overlap, as replaceAll does: "aa" occurs once in "aaa". The text is not
  // changed until the full result has been built.
  while ((pos = s.find(from, pos)) != std::string::npos) {
    ++count;
    pos += from.size();
  }
  s = replaceAll(s, from, to);
  return count;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    // After trailing blanks both offsets stand at the end, and this test keeps an empty word out.
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = s.find(separator, pos);
    // The rest is added even when empty, so "a;" gives "a" and an empty part.
    if (hit == std::string_view::npos) {
      parts.emplace_back(s.substr(pos));
      return parts;
    }
    parts.emplace_back(s.substr(pos, hit - pos));
    pos = hit + 1;
  }
}

std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    nextCodePoint(s, i);
    ++n;
  }
  return n;
}

std::string utf8Left(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  // The offset moves by whole characters only; a count beyond the end returns the full text.
  for (std::size_t n = 0; n < count && i < s.size(); ++n) nextCodePoint(s, i);
  return std::string(s.substr(0, i));
}

}  // namespace rt::text
