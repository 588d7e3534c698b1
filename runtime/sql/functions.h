// SQLite functions that give the dialect its semantics: UPPER and LOWER with
// Cyrillic, case-sensitive LIKE, CAST to CHAR(n) and DATE, EXTRACT, the
// operands of ||.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace rt::sql::detail {

void registerFunctions(sqlite3* db);

// LIKE with % and _ (one character), letter case significant.
bool likeMatch(std::string_view pattern, std::string_view text, char32_t escape = 0);
// A date in the form dd.mm.yyyy, mm/dd/yyyy or yyyy-mm-dd as a serial day.
std::optional<int32_t> parseDateText(std::string_view s);
// A number as the dialect's CAST to text writes it: a whole number below
// 1E15 without decimals ("3"), any other in at most 15 significant digits
// with "." ("0.1", "1e+20"). The table layer's shortest form
// (tables::numberText) is another text and is not used here.
std::string castNumberText(double d);

}  // namespace rt::sql::detail
