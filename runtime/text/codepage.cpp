/*
 * Converts text between three single-byte code pages and UTF-8. Decoding looks bytes up in
 * per-page tables of ready UTF-8, encoding uses per-page maps from code point to byte. Both are
 * built on first use from the same 16-bit arrays, where an entry of 0 stands for the code point
 * equal to the byte, so the two directions agree. UTF-8 input is taken apart by nextCodePoint, and
 * its callers have to tell a U+FFFD that reports a broken sequence from one really present in the
 * text.
 */
#include "runtime/text/codepage.h"

#include <array>
#include <unordered_map>

#include "runtime/text/codepage_tables.h"

namespace rt::text {
namespace {

const char16_t* tableOf(CodePage cp) {
  switch (cp) {
    case CodePage::CP1251: return detail::kCP1251;
    case CodePage::CP866: return detail::kCP866;
    case CodePage::CP1252: return detail::kCP1252;
  }
  return detail::kCP1252;
}

struct Reverse {
  std::unordered_map<char32_t, unsigned char> map;
  explicit Reverse(CodePage cp) {
    const char16_t* t = tableOf(cp);
    for (int b = 0; b < 256; ++b) {
      // If entry 0x98 were 0, U+0098 would map back to byte 0x98, mirroring byteToCodePoint.
      // emplace keeps the first entry, so when two bytes share a code point the lower byte wins.
      char32_t c = t[b] ? t[b] : static_cast<char32_t>(b);
      map.emplace(c, static_cast<unsigned char>(b));
    }
  }
};

const Reverse& reverseOf(CodePage cp) {
  // The first call builds all three maps, whichever page is asked for. Function-local statics are
  // initialised once even under concurrent calls, and the references handed out stay valid until
  // the program ends.
  static const Reverse r1251(CodePage::CP1251);
  static const Reverse r866(CodePage::CP866);
  static const Reverse r1252(CodePage::CP1252);
  switch (cp) {
    case CodePage::CP1251: return r1251;
    case CodePage::CP866: return r866;
    case CodePage::CP1252: return r1252;
  }
  return r1252;
}

// Per code page, the UTF-8 bytes of each of the 256 code points, so that
// decoding is one table look-up per byte.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> len{};
  explicit Utf8Table(CodePage cp) {
    for (int b = 0; b < 256; ++b) {
      std::string s;
      appendUtf8(s, byteToCodePoint(static_cast<unsigned char>(b), cp));
      len[b] = static_cast<unsigned char>(s.size());
      // Four slots are enough: table entries are 16-bit units, which appendUtf8 writes in at most
      // three bytes.
      for (std::size_t i = 0; i < s.size(); ++i) bytes[b][i] = s[i];
    }
  }
};

const Utf8Table& utf8TableOf(CodePage cp) {
  static const Utf8Table t1251(CodePage::CP1251);
  static const Utf8Table t866(CodePage::CP866);
  static const Utf8Table t1252(CodePage::CP1252);
  switch (cp) {
    case CodePage::CP1251: return t1251;
    case CodePage::CP866: return t866;
    case CodePage::CP1252: return t1252;
  }
  return t1252;
}

}  // namespace

const char* codePageName(CodePage cp) {
  switch (cp) {
    case CodePage::CP1251: return "cp1251";
    case CodePage::CP866: return "cp866";
    case CodePage::CP1252: return "cp1252";
  }
  return "cp1252";
}

std::optional<CodePage> codePageFromName(std::string_view name) {
  std::string n;
  // Lower-cases ASCII letters only, independent of the locale, so "Windows-1251" matches. Blanks
  // are not trimmed and make the name unknown.
  for (char ch : name) n += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  if (n == "cp1251" || n == "windows-1251" || n == "1251") return CodePage::CP1251;
  if (n == "cp866" || n == "ibm866" || n == "866") return CodePage::CP866;
  if (n == "cp1252" || n == "windows-1252" || n == "1252") return CodePage::CP1252;
  return std::nullopt;
}

std::optional<CodePage> codePageFromNumber(int number) {
  switch (number) {
    case 1251: return CodePage::CP1251;
    case 866: return CodePage::CP866;
    case 1252: return CodePage::CP1252;
    default: return std::nullopt;
  }
}

int codePageNumber(CodePage cp) {
  switch (cp) {
    case CodePage::CP1251: return 1251;
    case CodePage::CP866: return 866;
    case CodePage::CP1252: return 1252;
  }
  return 1252;
}

char32_t byteToCodePoint(unsigned char b, CodePage cp) {
  char16_t c = tableOf(cp)[b];
  return c ? static_cast<char32_t>(c) : static_cast<char32_t>(b);
}

int codePointToByte(char32_t c, CodePage cp) {
  // ASCII is taken to be the same in all three pages, as toUtf8 and fromUtf8 also do, which saves
  // the hash look-up.
  if (c < 0x80) return static_cast<int>(c);
  const auto& m = reverseOf(cp).map;
  auto it = m.find(c);
  return it == m.end() ? -1 : it->second;
}

// The lead byte carries the length and the top bits, each following byte six more bits. U+0416
// gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96. The value is not checked, so c must be a real
// code point.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs i < s.size(). Each failure advances i by one byte only, so decoding picks up again at the
// very next byte: for D0 41 it returns U+FFFD, and the next call still reads 'A'.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Reject overlong forms and surrogates.
  if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(len);
  return c;
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    char32_t c = nextCodePoint(s, i);
    // A U+FFFD that consumed three bytes spelling EF BF BD is a genuine character; any other one
    // marks a broken sequence. Empty text is valid.
    if (c == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::string toUtf8(std::string_view bytes, CodePage cp) {
  const Utf8Table& t = utf8TableOf(cp);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out.append(t.bytes[b].data(), t.len[b]);
    }
  }
  return out;
}

std::string fromUtf8(std::string_view utf8, CodePage cp, std::size_t* unmappable) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t bad = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    const std::size_t start = i;
    char32_t c = nextCodePoint(utf8, i);
    int b = -1;
    // b stays -1 for a broken sequence, so it takes the same '?' path as a character the page
    // lacks. As broken input is consumed one byte at a time, each such byte adds its own '?' and
    // count.
    if (!(c == 0xFFFD && utf8.substr(start, i - start) != "\xEF\xBF\xBD")) b = codePointToByte(c, cp);
    if (b < 0) {
      out += '?';
      ++bad;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (unmappable) *unmappable = bad;
  return out;
}

std::string fromUtf8BestFit(std::string_view utf8, CodePage cp, std::size_t* unmappable) {
  std::size_t bad = 0;
  std::string out = fromUtf8(utf8, cp, &bad);
  if (bad == 0) {
    if (unmappable) *unmappable = 0;
    return out;
  }
  // Only some characters are missing: go again, character by character.
  auto standIn = [](char32_t c) -> const char* {
    switch (c) {
      case U'«': case U'»': case U'„': case U'“': case U'”': case U'‟': case U'″': return "\"";
      case U'‘': case U'’': case U'‚': case U'‛': case U'′': return "'";
      case U'‐': case U'‑': case U'‒': case U'–': case U'—': case U'―': return "-";
      case U'…': return "...";
      case U'\u00A0': return " ";
      case U'Ґ': return "Г";
      case U'ґ': return "г";
      default: return nullptr;
    }
  };
  out.clear();
  bad = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t c = nextCodePoint(utf8, i);
    const std::string_view one = utf8.substr(start, i - start);
    std::size_t missing = 0;
    std::string bytes = fromUtf8(one, cp, &missing);
    if (missing > 0) {
      if (const char* s = standIn(c)) {
        std::size_t still = 0;
        std::string alt = fromUtf8(s, cp, &still);
        if (still == 0) bytes = alt, missing = 0;
      }
    }
    bad += missing;
    out += bytes;
  }
  if (unmappable) *unmappable = bad;
  return out;
}

}  // namespace rt::text
