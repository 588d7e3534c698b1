/*
 * Writes and reads CSV text. Writing quotes a cell only when its content needs it, and parsing
 * walks the text once, collecting characters into a cell, cells into a row and rows into the
 * result.
 */
#include "tools/dbtool/csv.h"

#include <stdexcept>

namespace dbtool {

std::string csvCell(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csvLine(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ',';
    out += csvCell(cells[i]);
  }
  out += "\r\n";
  return out;
}

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t i = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  std::vector<std::string> row;
  std::string cell;
  bool any = false;  // the current row has content
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '"' && cell.empty()) {
      ++i;
      bool closed = false;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell += text[i++];
      }
      if (!closed) throw std::runtime_error("CSV: a quoted cell is not closed");
      // Set even for an empty pair of quotes, so a row of just "" counts as one empty cell, unlike
      // a blank line, which is skipped.
      any = true;
      continue;
    }
    if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
      any = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;
      if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
      }
      row.clear();
      cell.clear();
      any = false;
      continue;
    }
    cell += c;
    any = true;
    ++i;
  }
  // Takes in a last line without a line break, such as 1,2 at the end; after a closing line break
  // nothing is pending and no extra row appears.
  if (any || !cell.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace dbtool
