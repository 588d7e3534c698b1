// Placeholder replacement in query texts: the callers name outside tables
// by placeholders (PDK_BASE_FILE, OBLIK_BASE_FILE, PDKN_BASE_FILE,
// KTV_BASE_FILE, KTI_BASE_FILE) and replace each, before the query opens,
// by the file's full path in double quotes (TableReference), which they
// build themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// In every line, every occurrence of oldText becomes newText
// (case-sensitive; replaced text is not searched again). An empty oldText
// changes nothing.
void ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText);
// The same on a query held as one text.
void ReplaceInSQL(std::string& sql, std::string_view oldText, std::string_view newText);

// A table reference of the SQL dialect naming a file by its path: the path
// in double quotes, a double quote inside it doubled, so that whatever the
// folder is called the text stays one table reference and never becomes
// SQL of its own.
std::string TableReference(std::string_view path);

}  // namespace common
