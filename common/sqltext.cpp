/*
 * Puts file references into query texts in place of their placeholders.
 */
#include "common/sqltext.h"

#include "runtime/text/strings.h"

namespace common {

void ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText) {
  // Each line is searched alone, so a placeholder split over two lines is not found.
  for (std::string& line : lines) rt::text::replaceAllInPlace(line, oldText, newText);
}

void ReplaceInSQL(std::string& sql, std::string_view oldText, std::string_view newText) {
  rt::text::replaceAllInPlace(sql, oldText, newText);
}

std::string TableReference(std::string_view path) {
  return "\"" + rt::text::replaceAll(path, "\"", "\"\"") + "\"";
}

}  // namespace common
