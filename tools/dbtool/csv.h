// CSV as RFC 4180: comma separated, fields with commas, quotes or line
// breaks in double quotes, CRLF line ends (LF accepted on input).
#pragma once

#include <string>
#include <vector>

namespace dbtool {

std::string csvCell(const std::string& s);
std::string csvLine(const std::vector<std::string>& cells);
// Parses the whole text; a leading UTF-8 byte-order mark is skipped.
// Throws std::runtime_error on an unterminated quote.
std::vector<std::vector<std::string>> parseCsv(const std::string& text);

}  // namespace dbtool
