/*
 * Parses the readable template source, checks it and works out its layout. parse builds a Template
 * line by line and settles what one line can tell; areas, describe, rowHeights and checkWords then
 * take that Template and judge it as a whole. They index cells by column number, so they need the
 * rule that parse enforces: each row has as many cells as there are column widths. Faults are
 * thrown as SourceError with file and line, and nothing is repaired silently. Rows and columns
 * count from 0 inside owners and from 1 in the Area and descriptor values.
 */
#include "tools/tmpltool/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "runtime/text/strings.h"

namespace tmpltool {

// Orders looks so that they can be map keys, as CellStyles uses them. Both lists must name the
// same fields in the same order; a field left out would make two looks that differ only in it
// share one style.
bool Look::operator<(const Look& o) const {
  return std::tie(border, halign, valign, bold, italic, size, text) <
         std::tie(o.border, o.halign, o.valign, o.bold, o.italic, o.size, o.text);
}

namespace {

using rt::text::trim;

// Being noreturn, it can end a branch of a function that returns a value, as in number().
[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw SourceError(file + ":" + std::to_string(line) + ": " + what);
}

// The words serve twice: as the first word of a table line and as a flag inside a cell that
// borrows the look of another kind.
const std::map<std::string, Kind>& kindNames() {
  static const std::map<std::string, Kind> names = {
      {"caption", Kind::Caption}, {"title", Kind::Title}, {"head", Kind::Head},   {"nums", Kind::Nums},
      {"band", Kind::Band},       {"total", Kind::Total}, {"section", Kind::Section}, {"row", Kind::Row},
      {"text", Kind::Text},       {"blank", Kind::Blank}};
  return names;
}

// Sets only what differs from a default Look, so text and blank rows keep the defaults. No kind
// sets a font size.
Look lookOf(Kind k) {
  Look l;
  switch (k) {
    case Kind::Caption: l.halign = HAlign::Right; break;
    case Kind::Title: l.halign = HAlign::Center; l.valign = VAlign::Middle; l.bold = true; break;
    case Kind::Head:
    case Kind::Nums: l.border = true; l.halign = HAlign::Center; l.valign = VAlign::Middle; break;
    case Kind::Band:
    case Kind::Total: l.border = true; l.halign = HAlign::Center; break;
    case Kind::Section: l.border = true; l.italic = true; break;
    case Kind::Row: l.border = true; l.valign = VAlign::Middle; break;
    case Kind::Text:
    case Kind::Blank: break;
  }
  return l;
}

// The casts matter for bytes from 0x80 on: passing a negative char to std::isalpha or std::isalnum
// is undefined. An empty string is no name.
bool isName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "block.FIELD" or "FIELD".
Placeholder reference(const std::string& token, const std::string& file, int line) {
  Placeholder p;
  const size_t dot = token.find('.');
  if (dot == std::string::npos) {
    p.field = token;
  } else {
    p.block = token.substr(0, dot);
    p.field = token.substr(dot + 1);
    if (!isName(p.block)) fail(file, line, "bad block label in {" + token + "}");
  }
  if (!isName(p.field)) fail(file, line, "bad field name in {" + token + "}");
  return p;
}

// The inside of "{...}".
void parsePlaceholder(const std::string& inner, Cell& cell, const std::string& file, int line) {
  std::vector<std::string> tokens;
  std::istringstream in(inner);
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.empty()) fail(file, line, "empty {}");
  if (tokens[0] == "sum") {
    if (tokens.size() != 2) fail(file, line, "{sum FIELD} names one field");
    cell.total = reference(tokens[1], file, line);
    return;
  }
  Placeholder p = reference(tokens[0], file, line);
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "once") {
      // A bare "once" means the same as "once=" with the field's own name.
      p.once = {p.field};
    } else if (t.starts_with("once=")) {
      for (const std::string& f : rt::text::split(t.substr(5), '+')) {
        if (!isName(f)) fail(file, line, "bad field name in " + t);
        p.once.push_back(f);
      }
    } else {
      fail(file, line, "unknown option " + t + " of {" + tokens[0] + "}");
    }
  }
  cell.field = p;
}

// Resolves the escapes of a plain text. The escapes for { and [ exist because an unescaped one at
// the start of a cell would open a field or a flag list. An unknown escape is an error, so a
// mistyped one does not end up in the table.
std::string unescape(const std::string& s, const std::string& file, int line) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps onto the escaped character; a backslash with nothing behind it has none.
    if (++i == s.size()) fail(file, line, "a lone \\ at the end of a cell");
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case '|': out += '|'; break;
      case '\\': out += '\\'; break;
      case '{': out += '{'; break;
      case '[': out += '['; break;
      default: fail(file, line, std::string("unknown escape \\") + s[i]);
    }
  }
  return out;
}

// Reads one cell in a fixed order: merge mark, flags, then a field or a text. The look starts from
// the kind of the row and the flags change it.
Cell parseCell(std::string text, Kind kind, const std::string& file, int line) {
  Cell c;
  c.look = lookOf(kind);
  text = trim(text);
  // A merge mark must be the whole cell. Behind flags the same sign is ordinary text, because this
  // test is not made again.
  if (text == "<") {
    c.merge = Cell::Merge::Left;
    return c;
  }
  if (text == "^") {
    c.merge = Cell::Merge::Up;
    return c;
  }
  // Flags, each in brackets.
  while (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) fail(file, line, "unclosed [ in a cell");
    for (std::string flag : rt::text::split(text.substr(1, close - 1), ',')) {
      flag = trim(flag);
      if (auto k = kindNames().find(flag); k != kindNames().end()) {
        const bool textFormat = c.look.text;  // a format, not a look: kept
        // A kind replaces the look built so far, so order counts: "[8pt,head]" loses the 8pt and
        // "[head,8pt]" keeps it. The line count is not part of the look and survives either way.
        c.look = lookOf(k->second);
        c.look.text = textFormat;
      } else if (flag == "left") {
        c.look.halign = HAlign::Left;
      } else if (flag == "center") {
        c.look.halign = HAlign::Center;
      } else if (flag == "right") {
        c.look.halign = HAlign::Right;
      } else if (flag == "bold") {
        c.look.bold = true;
      } else if (flag == "italic") {
        c.look.italic = true;
      } else if (flag == "@") {
        c.look.text = true;
      } else if (flag == "top") {
        c.look.valign = VAlign::Top;
      } else if (flag.starts_with("lines=")) {
        try {
          c.lines = std::stoi(flag.substr(6));
        } catch (const std::exception&) {
          // Text that is no number becomes 0, so the range check below reports it with the same
          // message as a number out of range.
          c.lines = 0;
        }
        if (c.lines < 1 || c.lines > 20) fail(file, line, "bad [" + flag + "]");
      } else if (flag == "middle") {
        c.look.valign = VAlign::Middle;
      } else if (flag.ends_with("pt") && flag.size() > 2) {
        try {
          c.look.size = std::stod(flag.substr(0, flag.size() - 2));
        } catch (const std::exception&) {
          fail(file, line, "bad size [" + flag + "]");
        }
        if (c.look.size < 4 || c.look.size > 40) fail(file, line, "bad size [" + flag + "]");
      } else {
        fail(file, line, "unknown flag [" + flag + "]");
      }
    }
    text = trim(text.substr(close + 1));
  }
  if (!text.empty() && text[0] == '{') {
    if (text.back() != '}') fail(file, line, "a field is the whole of its cell: " + text);
    parsePlaceholder(text.substr(1, text.size() - 2), c, file, line);
    return c;
  }
  c.text = unescape(text, file, line);
  return c;
}

// The cells of a table line: what lies between its "|" separators.
std::vector<std::string> splitCells(const std::string& rest, const std::string& file, int line) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escaped pair is copied whole, backslash included, so an escaped bar does not split the
    // cell. unescape resolves the pair later.
    if (rest[i] == '\\' && i + 1 < rest.size()) {
      cur += rest[i];
      cur += rest[++i];
    } else if (rest[i] == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += rest[i];
    }
  }
  // Whatever follows the last bar must be blank; otherwise a forgotten bar would lose the last
  // cell.
  if (!trim(cur).empty()) fail(file, line, "a table line ends with |");
  return parts;
}

// Accepts a number only if it takes up the whole word, so "12mm" is refused, and the negated
// comparison refuses 0, negatives and NaN alike. The throw lands in the catch below, which gives
// all these cases one message.
double number(const std::string& s, const std::string& file, int line) {
  try {
    size_t used = 0;
    double d = std::stod(s, &used);
    if (used != s.size() || !(d > 0)) throw std::invalid_argument(s);
    return d;
  } catch (const std::exception&) {
    fail(file, line, "not a positive number: " + s);
  }
}

// A comment needs a space before its #, so "C#1" stays whole while "20 30 # widths" becomes "20
// 30".
std::string withoutComment(const std::string& line) {
  const size_t at = line.find(" #");
  return trim(at == std::string::npos ? line : line.substr(0, at));
}

}  // namespace

// Works in two phases on one loop: directives first, then table rows, with the first row closing
// the directives. Rules that need the whole file, such as the cell counts, are checked after the
// loop, so columns may be declared anywhere before the table.
Template parse(const std::string& text, const std::string& file) {
  Template t;
  t.file = file;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool inTable = false;
  while (std::getline(in, line)) {
    ++n;
    // The text may come from a file read in binary mode, where lines ending in CR LF keep their
    // CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string s = trim(line);
    if (s.empty() || s[0] == '#') continue;
    // A bar anywhere makes the line a table row, so the value of a directive cannot contain one.
    const size_t bar = s.find('|');
    if (bar != std::string::npos) {
      inTable = true;
      std::istringstream head(s.substr(0, bar));
      std::string kindName, band, extra;
      // Words that are absent leave their strings empty; the checks below use this to tell a label
      // from a missing one and to catch a word too many.
      head >> kindName >> band >> extra;
      auto k = kindNames().find(kindName);
      if (k == kindNames().end()) fail(file, n, "unknown row kind '" + kindName + "'");
      Row row;
      row.kind = k->second;
      row.line = n;
      if (row.kind == Kind::Band) {
        if (!isName(band) || !extra.empty()) fail(file, n, "a band row is 'band LABEL | ...'");
        row.band = band;
      } else if (!band.empty()) {
        fail(file, n, "only a band row names a block");
      }
      for (const std::string& c : splitCells(s.substr(bar + 1), file, n))
        row.cells.push_back(parseCell(c, row.kind, file, n));
      t.rows.push_back(std::move(row));
      continue;
    }
    if (inTable) fail(file, n, "directives come before the table");
    std::istringstream words(s);
    std::string key;
    words >> key;
    // The line is trimmed, so the key starts at its first character and its length is where the
    // value begins.
    std::string rest = trim(s.substr(key.size()));
    if (key == "template") {
      t.name = withoutComment(rest);
      if (t.name.empty()) fail(file, n, "template NAME");
    } else if (key == "info") {
      t.info = rest;  // a description keeps its "#"
      if (t.info.empty()) fail(file, n, "info TEXT");
    } else if (key == "page") {
      rest = withoutComment(rest);
      if (rest == "landscape") t.landscape = true;
      else if (rest != "portrait") fail(file, n, "page portrait|landscape");
    } else if (key == "font") {
      t.fontSize = number(withoutComment(rest), file, n);
    } else if (key == "columns") {
      std::istringstream ws(withoutComment(rest));
      for (std::string w; ws >> w;) t.widths.push_back(number(w, file, n));
    } else if (key == "block") {
      std::istringstream ws(withoutComment(rest));
      Block b;
      std::string kind, extra;
      ws >> b.label >> kind >> extra;
      if (!isName(b.label) || (kind != "band" && kind != "single") || !extra.empty())
        fail(file, n, "block LABEL band|single");
      for (const Block& o : t.blocks)
        if (o.label == b.label) fail(file, n, "block " + b.label + " declared twice");
      b.band = kind == "band";
      b.line = n;
      t.blocks.push_back(b);
    } else {
      fail(file, n, "unknown directive '" + key + "'");
    }
  }
  // After the loop n is the number of the last line, the place given for something that is missing
  // altogether.
  if (t.name.empty()) fail(file, n, "no 'template NAME'");
  if (t.widths.empty()) fail(file, n, "no 'columns'");
  if (t.rows.empty()) fail(file, n, "no table");
  for (const Row& r : t.rows)
    if (r.cells.size() != t.widths.size())
      fail(file, r.line, std::to_string(r.cells.size()) + " cells, the table has " + std::to_string(t.widths.size()) +
                             " columns");
  if (t.blocks.size() > 45) fail(file, t.blocks.back().line, "more than 45 blocks");
  return t;
}

// Error messages carry the file name without its folders. An unreadable file is reported with the
// full path, before there are any lines to name.
Template parseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  std::string name = path;
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return parse(text.str(), name);
}

namespace {

// The owner (row, column from 0) of every cell; checks that merged areas
// are rectangles.
std::vector<std::vector<std::pair<int, int>>> owners(const Template& t) {
  const int rows = static_cast<int>(t.rows.size()), cols = static_cast<int>(t.widths.size());
  std::vector<std::vector<std::pair<int, int>>> own(static_cast<size_t>(rows),
                                                    std::vector<std::pair<int, int>>(static_cast<size_t>(cols)));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = t.rows[static_cast<size_t>(r)].cells[static_cast<size_t>(c)];
      auto& o = own[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (cell.merge == Cell::Merge::Left) {
        if (c == 0) fail(t.file, t.rows[static_cast<size_t>(r)].line, "'<' in the first column");
        o = own[static_cast<size_t>(r)][static_cast<size_t>(c - 1)];
      } else if (cell.merge == Cell::Merge::Up) {
        if (r == 0) fail(t.file, t.rows[static_cast<size_t>(r)].line, "'^' in the first row");
        o = own[static_cast<size_t>(r - 1)][static_cast<size_t>(c)];
      } else {
        o = {r, c};
      }
    }
  // Every area is the rectangle its cells span.
  std::map<std::pair<int, int>, std::pair<std::pair<int, int>, std::pair<int, int>>> box;
  // Counts the cells of each owner, to be compared with the size of the box around them. In a two
  // by two square where the last cell has its own text, the box holds 4 cells but the owner only
  // 3, so the area is refused.
  std::map<std::pair<int, int>, int> count;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const auto o = own[static_cast<size_t>(r)][static_cast<size_t>(c)];
      auto [it, fresh] = box.try_emplace(o, std::pair{std::pair{r, c}, std::pair{r, c}});
      auto& [lo, hi] = it->second;
      lo = {std::min(lo.first, r), std::min(lo.second, c)};
      hi = {std::max(hi.first, r), std::max(hi.second, c)};
      ++count[o];
    }
  for (const auto& [o, b] : box) {
    const auto& [lo, hi] = b;
    if (lo != o || count[o] != (hi.first - lo.first + 1) * (hi.second - lo.second + 1))
      fail(t.file, t.rows[static_cast<size_t>(o.first)].line,
           "the merged area of column " + std::to_string(o.second + 1) + " is not a rectangle");
  }
  return own;
}

}  // namespace

// Gives each unmerged cell as an area of one by one and each merged group as one area. Covered
// cells have no entry of their own; their row and column only stretch the area of their owner.
std::vector<Area> areas(const Template& t) {
  const auto own = owners(t);
  std::map<std::pair<int, int>, Area> byOwner;
  for (size_t r = 0; r < own.size(); ++r)
    for (size_t c = 0; c < own[r].size(); ++c) {
      const auto o = own[r][c];
      Area& a = byOwner[o];
      a.row = o.first + 1;
      a.col = o.second + 1;
      a.rows = std::max(a.rows, static_cast<int>(r) - o.first + 1);
      a.cols = std::max(a.cols, static_cast<int>(c) - o.second + 1);
    }
  std::vector<Area> out;
  for (const auto& [o, a] : byOwner) out.push_back(a);
  return out;  // the map orders by (row, column)
}

// Checks the template as a whole and turns it into the blocks of the descriptor. The stages build
// on each other: labels, band rows, merges, fields, group options, totals, block order and last
// the descriptor rows. Throughout, blocks[k] and t.blocks[k] are the same block.
std::vector<DescBlock> describe(const Template& t) {
  areas(t);  // the merges must be rectangles
  std::vector<DescBlock> blocks;
  std::map<std::string, size_t> index;
  for (const Block& b : t.blocks) {
    index[b.label] = blocks.size();
    DescBlock d;
    d.label = b.label;
    d.kind = b.band ? 1 : 0;
    blocks.push_back(d);
  }
  // Finds the block of a placeholder. A written label wins; without one, a field in a band row
  // belongs to that band, a total to the only band there is, and another field to the only block.
  // Where more than one block could be meant, the source has to name it.
  auto blockOf = [&](const Placeholder& p, const Row& row, bool total) -> size_t {
    std::string label = p.block;
    if (label.empty()) {
      if (row.kind == Kind::Band && !total) {
        label = row.band;
      } else if (total) {
        int bands = 0;
        // The label ends up as that of the last band, which is used only if the count is exactly
        // one.
        for (const Block& b : t.blocks)
          if (b.band) {
            ++bands;
            label = b.label;
          }
        if (bands != 1) fail(t.file, row.line, "{sum " + p.field + "} names its band: {sum band.FIELD}");
      } else if (t.blocks.size() == 1) {
        label = t.blocks[0].label;
      } else {
        fail(t.file, row.line, "{" + p.field + "} names its block: {block." + p.field + "}");
      }
    }
    auto it = index.find(label);
    if (it == index.end()) fail(t.file, row.line, "no block " + label);
    return it->second;
  };

  // Bands first: each band block has exactly one row.
  std::vector<int> bandRow(blocks.size(), 0);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const Row& row = t.rows[r];
    if (row.kind != Kind::Band) continue;
    auto it = index.find(row.band);
    if (it == index.end() || !t.blocks[it->second].band) fail(t.file, row.line, "no band block " + row.band);
    if (bandRow[it->second] != 0) fail(t.file, row.line, "band " + row.band + " has one row");
    bandRow[it->second] = static_cast<int>(r) + 1;
  }
  const int cols = static_cast<int>(t.widths.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (t.blocks[k].band && bandRow[k] == 0) fail(t.file, t.blocks[k].line, "band " + t.blocks[k].label + " has no row");
    if (blocks[k].kind == 1) {
      // A band is one row high in the template, so both row bounds are equal, and it covers the
      // full width of the table.
      blocks[k].f1 = blocks[k].f2 = bandRow[k];
      blocks[k].c1 = 1;
      blocks[k].c2 = cols;
    }
  }

  for (const Area& a : areas(t)) {
    const Row& row = t.rows[static_cast<size_t>(a.row - 1)];
    bool band = false;
    // All rows of the area are looked at, not only the first, so a merge that starts above a band
    // row and reaches into it is refused as well.
    for (int r = a.row; r < a.row + a.rows; ++r) band |= t.rows[static_cast<size_t>(r - 1)].kind == Kind::Band;
    if (band && (a.rows > 1 || a.cols > 1))
      fail(t.file, row.line, "a band row has no merged cells (column " + std::to_string(a.col) + ")");
    const Cell& cell = row.cells[static_cast<size_t>(a.col - 1)];
    if (cell.lines && !cell.field) fail(t.file, row.line, "[lines=N] is for a field");
  }

  // The fields in reading order; the once sets kept for the group options.
  std::vector<std::vector<std::vector<std::string>>> once(blocks.size());
  std::vector<std::vector<int>> lines(blocks.size());
  struct TotalAt {
    size_t block;
    std::string field;
    int row, col, line;
  };
  // Totals are only collected here and matched later, when the fields of all blocks are known.
  std::vector<TotalAt> totals;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const Row& row = t.rows[r];
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const Cell& cell = row.cells[c];
      if (cell.total) {
        totals.push_back({blockOf(*cell.total, row, true), cell.total->field, static_cast<int>(r) + 1,
                          static_cast<int>(c) + 1, row.line});
        continue;
      }
      if (!cell.field) continue;
      const size_t k = blockOf(*cell.field, row, false);
      const bool band = blocks[k].kind == 1;
      if (band && bandRow[k] != static_cast<int>(r) + 1)
        fail(t.file, row.line, "{" + cell.field->field + "} of band " + blocks[k].label + " outside its band row");
      if (!band && row.kind == Kind::Band)
        fail(t.file, row.line, "{" + cell.field->field + "} of block " + blocks[k].label + " in the band row of " + row.band);
      if (!band && !cell.field->once.empty())
        fail(t.file, row.line, "'once' of {" + cell.field->field + "}: group options are for bands");
      // The place in this list, counted from 1, is the number by which group options refer to the
      // field. It starts with group 0, no option, and without a total.
      blocks[k].fields.push_back({cell.field->field, static_cast<int>(r) + 1, static_cast<int>(c) + 1, 0, false});
      once[k].push_back(cell.field->once);
      lines[k].push_back(row.line);
    }
  }

  for (size_t k = 0; k < blocks.size(); ++k) {
    DescBlock& b = blocks[k];
    if (b.fields.empty()) fail(t.file, t.blocks[k].line, "block " + b.label + " has no field");
    if (b.fields.size() > 255) fail(t.file, t.blocks[k].line, "block " + b.label + " has more than 255 fields");
    // Group options from the once sets: the field n (from 1) whose change
    // writes this one, or -n when n's change or its own does.
    auto only = [&](const std::string& name, int line) -> int {
      int found = 0;
      for (size_t j = 0; j < b.fields.size(); ++j)
        if (b.fields[j].name == name) {
          if (found) fail(t.file, line, name + " stands twice in band " + b.label + ": 'once' cannot name it");
          found = static_cast<int>(j) + 1;
        }
      if (!found) fail(t.file, line, "'once' names " + name + ", no field of band " + b.label);
      return found;
    };
    // Sorting and dropping duplicates makes "A+B" equal to "B+A", and "A+A" equal to a plain set
    // of one.
    auto setOf = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      return v;
    };
    // Plain sets first: a set of two fields may lean on another field's option.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t j = 0; j < b.fields.size(); ++j) {
        const std::vector<std::string> s = setOf(once[k][j]);
        const std::string& self = b.fields[j].name;
        const int line = lines[k][j];
        if (s.empty()) continue;
        if (s.size() == 1) {
          if (pass == 1) continue;
          // With REGION as field 1, "once=REGION" on another field gives 1. A bare once on field 3
          // gives 3, its own number.
          const int n = only(s[0], line);
          b.fields[j].group = n;
          continue;
        }
        if (s.size() > 2) fail(t.file, line, "'once' of " + self + " names more than two fields");
        if (s[0] == self || s[1] == self) {
          if (pass == 1) continue;
          const std::string& other = s[0] == self ? s[1] : s[0];
          // Called for its checks alone: the field itself must also be unique in the band. The
          // position is not needed.
          only(self, line);
          b.fields[j].group = -only(other, line);
          continue;
        }
        if (pass == 0) continue;
        // Neither is the field itself: one of the two must stand for both.
        const int a = only(s[0], line), c = only(s[1], line);
        // Say REGION is field 1 and CITY, field 2, has "once=REGION+CITY", so CITY holds -1. A
        // third field with the same set then gets 2: following CITY covers a change of either.
        // Both directions are tried, as the sorting says nothing about which field leans on the
        // other.
        if (b.fields[static_cast<size_t>(c - 1)].group == -a) b.fields[j].group = c;
        else if (b.fields[static_cast<size_t>(a - 1)].group == -c) b.fields[j].group = a;
        else fail(t.file, line, "'once=" + s[0] + "+" + s[1] + "' of " + self + ": neither field has the other in its own 'once'");
      }
    // A plain set naming a field whose own option is negative would mean
    // more than it says.
    for (size_t j = 0; j < b.fields.size(); ++j) {
      const std::vector<std::string> s = setOf(once[k][j]);
      if (s.size() == 1 && s[0] != b.fields[j].name) {
        // At least 1 here, because the first pass stored the position of the one field named.
        const int n = b.fields[j].group;
        if (b.fields[static_cast<size_t>(n - 1)].group < 0)
          fail(t.file, lines[k][j], "'once=" + s[0] + "' of " + b.fields[j].name + ": " + s[0] +
                                        " has a 'once' of two fields; name both");
      }
    }
  }

  for (const TotalAt& tot : totals) {
    DescBlock& b = blocks[tot.block];
    if (b.kind != 1) fail(t.file, tot.line, "{sum " + tot.field + "}: totals are for bands");
    // With the band in row 4, its totals stand in row 5. The column must match as well, which the
    // loop below checks along with the name.
    if (tot.row != b.f1 + 1) fail(t.file, tot.line, "{sum " + tot.field + "} stands in the row right after its band");
    int found = 0;
    for (DescField& f : b.fields)
      if (f.name == tot.field && f.col == tot.col) {
        f.totals = true;
        found = 1;
      }
    if (!found) fail(t.file, tot.line, "{sum " + tot.field + "} stands under the band's " + tot.field);
  }

  // The engine shifts every later block by the rows of the bands before it,
  // so a later block's fields lie below every earlier band.
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].kind != 1) continue;
    for (size_t j = k + 1; j < blocks.size(); ++j)
      for (const DescField& f : blocks[j].fields)
        if (f.row <= blocks[k].f1)
          fail(t.file, t.blocks[j].line, "block " + blocks[j].label + " comes after band " + blocks[k].label +
                                             " but has " + f.name + " above its row");
  }

  // Rows on the descriptor sheet: block 0 in row 2, a blank row between blocks.
  int r = 2;
  for (DescBlock& b : blocks) {
    b.descRow = r;
    // Head, fields and one blank row: a block of 3 fields with its head in row 2 fills rows 2 to
    // 5, row 6 stays blank and the next head is in row 7.
    r += static_cast<int>(b.fields.size()) + 2;
  }
  return blocks;
}

// --- layout ------------------------------------------------------------------

namespace {

// The code points of a UTF-8 text.
std::u32string codePoints(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) cp = c & 0x07, extra = 3;
    else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out += cp;
  }
  return out;
}

// The advance of one character in thousandths of an em, as the serif face
// of the tables (Times New Roman, or its metric twin Liberation Serif) sets it.
int advance(char32_t c) {
  struct Group {
    const char32_t* chars;
    int width;
  };
  static const Group groups[] = {
      {U"\u00B3\u00B2'", 180},
      {U" .,\u00B7", 250},
      {U":;!|ijlt\u0456\u0457", 278},
      {U"()[]-/fr\u2019IJ\u0406\u0407", 333},
      {U"s\u0437", 395},
      {U"\u00B0\"\u0433\u0491", 410},
      {U"aceoz\u0430\u0435\u0454\u0441\u044D\u0442", 444},
      {U"\u044C\u0432\u043A\u044F", 480},
      {U"bdghknpquvxy0123456789\u00AB\u00BB\u2013\u0431\u0434\u043B\u043E\u0440\u0443\u0445\u0447\u044A", 500},
      {U"\u0438\u0439\u043D\u043F\u0446", 535},
      {U"+=\u00D7FPS\u0420\u0411\u042C\u0417\u0413\u0490", 570},
      {U"ELTZ\u0415\u0422", 611},
      {U"\u043C\u0444\u044B", 650},
      {U"BCKRX\u0412\u0421\u041A\u0427\u042F\u0404\u0436", 680},
      {U"ADGHNOQUVY\u0410\u0414\u0418\u0419\u041B\u041D\u041E\u041F\u0423\u0425\u0426w\u044E", 722},
      {U"\u0424\u0448\u0449", 790},
      {U"%m", 833},
      {U"M\u041C\u0416", 896},
      {U"W\u0428\u0429\u042E\u2014\u2116", 1000},
  };
  for (const Group& g : groups)
    for (const char32_t* p = g.chars; *p; ++p)
      if (*p == c) return g.width;
  return 600;
}

// The lines a text wraps into within a width (points).
int lineCount(const std::string& text, double width, double size, bool bold) {
  int lines = 0;
  for (const std::string& para : rt::text::split(text, '\n')) {
    ++lines;
    double used = 0;
    std::istringstream words(para);
    for (std::string w; words >> w;) {
      const double ww = textWidth(w, size, bold), space = textWidth(" ", size, bold);
      if (used > 0 && used + space + ww > width) {
        ++lines;
        used = 0;
      }
      if (used > 0) used += space;
      // A word wider than the cell breaks where it must.
      if (ww > width) {
        // A word of 120 in a width of 50 adds two more lines and leaves 20 used on the last one,
        // where the next word may follow.
        lines += static_cast<int>(std::floor(ww / width));
        used = std::fmod(ww, width);
      } else {
        used += ww;
      }
    }
  }
  return std::max(lines, 1);
}

constexpr double kPointsPerMm = 72.0 / 25.4;

// The width in points that the text of an area has.
double innerWidth(const Template& t, const Area& a) {
  double width = 0;
  for (int c = a.col; c < a.col + a.cols; ++c) width += t.widths[static_cast<size_t>(c - 1)];
  return width * kPointsPerMm - 4.0;  // the cell's own margins
}

double lineHeight(double size) { return size * 1.17; }
constexpr double kRowPadding = 2.5;  // points above and below the lines

}  // namespace

// An estimate from the table of advances, without kerning: "100" at 10 points is 1500 thousandths,
// so 15 points, and 15.3 with the last factor. Bold text is taken as 7 percent wider.
double textWidth(const std::string& utf8, double size, bool bold) {
  int thousandths = 0;
  for (char32_t c : codePoints(utf8)) thousandths += advance(c);
  return thousandths / 1000.0 * size * (bold ? 1.07 : 1.0) * 1.02;
}

// Returns one height in points per row, where 0 means that the office fits the row to its content
// when it is filled. Other rows get the height their fixed texts need, since their contents are
// known now. All rows start at one line: with a 10 point font, 11.7 plus 2.5 gives 14.2.
std::vector<double> rowHeights(const Template& t) {
  const std::vector<Area> all = areas(t);
  const size_t rows = t.rows.size();
  std::vector<bool> follows(rows, false);  // rows whose height follows their content
  for (size_t r = 0; r < rows; ++r) {
    const Row& row = t.rows[r];
    follows[r] = row.kind == Kind::Band ||
                 std::any_of(row.cells.begin(), row.cells.end(), [](const Cell& c) { return c.field.has_value(); });
  }
  std::vector<double> h(rows, lineHeight(t.fontSize) + kRowPadding);
  // The office fits no row that a merged area touches: such a row's height
  // is a set one, a field counting its lines (one, or its [lines=N]).
  for (const Area& a : all) {
    if (a.rows == 1 && a.cols == 1) continue;
    // Applies to each row the area touches, also when it spans columns only.
    for (int r = a.row; r < a.row + a.rows; ++r) follows[static_cast<size_t>(r - 1)] = false;
  }
  for (const Area& a : all) {
    const Cell& cell = t.rows[static_cast<size_t>(a.row - 1)].cells[static_cast<size_t>(a.col - 1)];
    if (!cell.field || follows[static_cast<size_t>(a.row - 1)]) continue;
    const double size = cell.look.size > 0 ? cell.look.size : t.fontSize;
    // At 10 points, [lines=3] asks for 3 times 11.7 plus 2.5, which is 37.6. The larger value
    // stays, so several fields in a row do not reduce each other's height.
    h[static_cast<size_t>(a.row - 1)] =
        std::max(h[static_cast<size_t>(a.row - 1)], std::max(cell.lines, 1) * lineHeight(size) + kRowPadding);
  }
  // Single-row areas first, then the taller ones, which add what they still
  // lack to their last row whose height is set.
  std::vector<Area> order = all;
  // Single rows go first so that a tall area sees their final heights and adds only what is still
  // lacking. The stable sort keeps reading order among equals, which keeps the result the same
  // from run to run.
  std::stable_sort(order.begin(), order.end(), [](const Area& a, const Area& b) { return a.rows < b.rows; });
  for (const Area& a : order) {
    const Cell& cell = t.rows[static_cast<size_t>(a.row - 1)].cells[static_cast<size_t>(a.col - 1)];
    if (cell.text.empty()) continue;
    const double width = innerWidth(t, a);
    const double size = cell.look.size > 0 ? cell.look.size : t.fontSize;
    const double need = lineCount(cell.text, width, size, cell.look.bold) * lineHeight(size) + kRowPadding;
    double have = 0;
    int last = -1;
    for (int r = a.row; r < a.row + a.rows; ++r) {
      have += h[static_cast<size_t>(r - 1)];
      if (!follows[static_cast<size_t>(r - 1)]) last = r - 1;
    }
    // Two lines at 10 points need 25.9 in a row of 14.2, so 11.7 is added. For an area over two
    // such rows, three lines need 37.6 against 28.4, and the lower row grows by 9.2. Where no row
    // has a set height, nothing is added.
    if (need > have && last >= 0) h[static_cast<size_t>(last)] += need - have;
  }
  // Cleared only at the end, so the sums above always work with a real height for each row.
  for (size_t r = 0; r < rows; ++r)
    if (follows[r]) h[r] = 0;
  return h;
}

// Refuses a fixed text with a word that would have to break inside. Fields and totals have no text
// here, so what is filled in later is not measured.
void checkWords(const Template& t) {
  for (const Area& a : areas(t)) {
    const Row& row = t.rows[static_cast<size_t>(a.row - 1)];
    const Cell& cell = row.cells[static_cast<size_t>(a.col - 1)];
    const double width = innerWidth(t, a);
    const double size = cell.look.size > 0 ? cell.look.size : t.fontSize;
    std::istringstream words(rt::text::replaceAll(cell.text, "\n", " "));
    for (std::string w; words >> w;) {
      const double need = textWidth(w, size, cell.look.bold);
      if (need > width) {
        char buf[160];
        // The column named is the last one of the area, so widening it also helps when the cell is
        // merged over several.
        std::snprintf(buf, sizeof buf, "'%s' is wider than its cell (%.0f pt of %.0f pt): widen column %d", w.c_str(),
                      need, width, a.col + a.cols - 1);
        fail(t.file, row.line, buf);
      }
    }
  }
}

}  // namespace tmpltool
