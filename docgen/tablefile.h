// The file name of a table workbook in <db>\Tables: the template's base name
// and a suffix ("t4_" + "2", "t13_2" + "(001)"). A suffix made from data (a
// production's code, a source's number) may hold a path separator or "..",
// which would put the workbook outside Tables or into a folder that does not
// exist; each of them becomes "_". The table engine names the workbooks it
// writes by this routine, and every reader that looks a workbook up by a
// production or a source (the text routes taking the tables back) must name
// it the same way.
#pragma once

#include <string>
#include <string_view>

namespace docgen {

// "a/b" -> "a_b", "a\\b" -> "a_b", "a..b" -> "a_b", "..." -> "_."; any other
// text stays as it is.
inline std::string TableFileSuffix(std::string_view suffix) {
  std::string out;
  out.reserve(suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = suffix[i];
    if (c == '/' || c == '\\') {
      out += '_';
    } else if (c == '.' && i + 1 < suffix.size() && suffix[i + 1] == '.') {
      out += '_';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The workbook's name: base + TableFileSuffix(suffix) + ".xls".
inline std::string TableFileName(std::string_view base, std::string_view suffix) {
  return std::string(base) + TableFileSuffix(suffix) + ".xls";
}

}  // namespace docgen
