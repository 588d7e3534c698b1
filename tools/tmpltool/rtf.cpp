/*
 * Expands an RTF source into one output string: appendSource reads the lines and follows includes,
 * and rtfLine encodes each line that remains.
 */
#include "tools/tmpltool/rtf.h"

#include <filesystem>
#include <cstdio>
#include <fstream>

#include "runtime/text/codepage.h"
#include "tools/tmpltool/sheet.h"

namespace tmpltool {

namespace {

// Appends to out as it goes, so an included file lands exactly where its directive stands. The top
// file has depth 0, which allows four levels of includes below it; the limit also ends a file that
// includes itself.
void appendSource(const std::filesystem::path& path, std::string& out, int depth) {
  if (depth > 4) throw SourceError(path.string() + ": %include nested too deep");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path.string() + ": cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines count too, so an error names the line as an editor shows it.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("%%", 0) == 0) continue;
    if (line.rfind("%include ", 0) == 0) {
      appendSource(path.parent_path() / line.substr(9), out, depth + 1);
      continue;
    }
    out += rtfLine(line, path.string() + ":" + std::to_string(number));
    out += "\r\n";
  }
}

}  // namespace

std::string rtfLine(const std::string& utf8, const std::string& where) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The loop relies on this call to move i past the character. As an example, U+0410 is byte
    // 0xC0 in the code page and is written as \'c0.
    const char32_t c = rt::text::nextCodePoint(utf8, i);
    const int byte = rt::text::codePointToByte(c, rt::text::CodePage::CP1251);
    // A non-ASCII character must map to 0x80 or above; a smaller result is treated as no mapping.
    if (byte < 0x80) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      throw SourceError(where + ": the character " + code + " is not in code page 1251");
    }
    out += "\\'";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

std::string rtfTemplate(const std::string& sourcePath) {
  std::string out;
  appendSource(sourcePath, out, 0);
  return out;
}

}  // namespace tmpltool
