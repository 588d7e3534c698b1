/*
 * Turns a parsed template into one flat OpenDocument text with a descriptor sheet and a table
 * sheet, and gathers the templates' descriptions into an INI text. flatSpreadsheet gets the blocks
 * from describe, has checkWords test the texts, and then builds both sheets before it writes the
 * document head. The order matters: the sheet builders register looks in one shared CellStyles
 * object and append row styles to a shared string, and both must be complete when the styles are
 * written ahead of the body. A fault found by describe or checkWords throws, so no partial
 * document is returned.
 */
#include "tools/tmpltool/fods.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "runtime/text/strings.h"

namespace tmpltool {

namespace {

// Escapes text for element content and for double-quoted attributes. Going byte by byte leaves
// UTF-8 intact, because the bytes of a multi-byte character are all 0x80 or above and cannot equal
// one of the four ASCII marks.
std::string xml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes a measure with three decimals and its unit directly behind, so 29.7 with "cm" gives
// 29.700cm.
std::string length(double v, const char* unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f%s", v, unit);
  return buf;
}

// %g drops trailing zeros: a font size of 10 is written as 10, and 10.5 stays 10.5.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A paragraph per line of a text.
std::string paragraphs(const std::string& text) {
  std::string out;
  // A raw line break inside a paragraph counts as white space in OpenDocument, so each line needs
  // a paragraph of its own. Only the line is escaped, not the tags around it.
  for (const std::string& line : rt::text::split(text, '\n')) out += "<text:p>" + xml(line) + "</text:p>";
  return out;
}

// The root element is left open here and closed by the last string of flatSpreadsheet. Markup with
// a new namespace prefix needs its declaration here too, or the document is not well-formed XML.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\""
    " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n";

// The text number format ("@" in the stored workbook).
constexpr const char* kTextFormat = "NText";

// The cell styles of a document, one per look in use.
class CellStyles {
 public:
  explicit CellStyles(double fontSize) : fontSize_(fontSize) {}
  // Returns the style name for a look, writing the style's XML on its first use and finding it in
  // the map after that. The underline flag is part of the key, so one look can have two styles.
  // The returned reference stays valid while further styles are added, because std::map does not
  // move its elements; descriptorSheet relies on this when it holds two names at once.
  const std::string& name(const Look& l, bool underline = false) {
    auto key = std::make_pair(l, underline);
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    // Entries are never removed, so the map's size plus one is an unused number: the first style
    // is ce1, the second ce2.
    const std::string n = "ce" + std::to_string(names_.size() + 1);
    std::string s;
    // The shared text format is written once, just ahead of the first style that refers to it. A
    // second definition would repeat its name.
    if (l.text && !textFormat_) {
      s += "<number:text-style style:name=\"" + std::string(kTextFormat) + "\"><number:text-content/></number:text-style>\n";
      textFormat_ = true;
    }
    s += "<style:style style:name=\"" + n + "\" style:family=\"table-cell\"";
    if (l.text) s += " style:data-style-name=\"" + std::string(kTextFormat) + "\"";
    s += ">";
    // The alignment source "fix" makes the paragraph alignment below count; otherwise the office
    // would align a cell by the type of its value.
    s += "<style:table-cell-properties fo:wrap-option=\"wrap\" style:vertical-align=\"";
    s += l.valign == VAlign::Top ? "top" : "middle";
    s += "\" style:text-align-source=\"fix\" style:repeat-content=\"false\"";
    s += l.border ? " fo:border=\"0.5pt solid #000000\"" : " fo:border=\"none\"";
    s += " fo:padding=\"0.5mm\"/>";
    s += "<style:paragraph-properties fo:text-align=\"";
    s += l.halign == HAlign::Left ? "start" : l.halign == HAlign::Center ? "center" : "end";
    s += "\"/>";
    // A look whose size is not above 0 takes the document's font size.
    s += "<style:text-properties style:font-name=\"" + std::string(kFontName) + "\" fo:font-size=\"" +
         num(l.size > 0 ? l.size : fontSize_) + "pt\"";
    if (l.bold) s += " fo:font-weight=\"bold\"";
    if (l.italic) s += " fo:font-style=\"italic\"";
    if (underline)
      s += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\""
           " style:text-underline-color=\"font-color\"";
    s += "/></style:style>\n";
    xml_ += s;
    return names_.emplace(key, n).first->second;
  }
  // Complete only after both sheets are built, since each new look that name() meets adds to it.
  const std::string& xml() const { return xml_; }

 private:
  double fontSize_;
  bool textFormat_ = false;
  std::map<std::pair<Look, bool>, std::string> names_;
  std::string xml_;
};

// The span is a ready piece of attributes, put in as it is, while the text is escaped by
// paragraphs(). An empty text gives a cell with a style but no value type, which is an empty cell
// and not a cell holding an empty string.
std::string stringCell(const std::string& style, const std::string& text, const std::string& span = {}) {
  std::string s = "<table:table-cell table:style-name=\"" + style + "\"" + span;
  if (text.empty()) return s + "/>";
  return s + " office:value-type=\"string\">" + paragraphs(text) + "</table:table-cell>";
}

// The number stands twice: the attribute is the value of the cell, the paragraph is the text shown
// for it.
std::string numberCell(const std::string& style, int v) {
  return "<table:table-cell table:style-name=\"" + style + "\" office:value-type=\"float\" office:value=\"" +
         std::to_string(v) + "\"><text:p>" + std::to_string(v) + "</text:p></table:table-cell>";
}

// Column letters from a number counted from 1. There is no zero digit, hence the "- 1" in both
// places: 26 gives Z, and 27 gives A, then (27 - 1) / 26 = 1 gives another A in front, so AA. Zero
// gives an empty name.
std::string columnName(int col) {
  std::string s;
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

// Sheet 1: the descriptor (docgen/genrep.h gives its layout).
std::string descriptorSheet(const Template& t, const std::vector<DescBlock>& blocks, CellStyles& styles) {
  Look plain;
  const std::string& p = styles.name(plain);
  const std::string& u = styles.name(plain, true);
  std::vector<std::string> rows;
  // Stores a row by its number from 1 and grows the list as needed. Numbers that are skipped stay
  // as empty strings, which become the blank rows between blocks.
  auto put = [&](int row, std::string cells) {
    if (static_cast<size_t>(row) > rows.size()) rows.resize(static_cast<size_t>(row));
    rows[static_cast<size_t>(row - 1)] = std::move(cells);
  };
  // Row 1 is the index of the sheet: a caption, the number of blocks, then the head row of each
  // block in block order.
  std::string first = stringCell(p, "Опис шаблону " + t.name + ": блоків") + numberCell(p, static_cast<int>(blocks.size()));
  for (const DescBlock& b : blocks) first += numberCell(p, b.descRow);
  put(1, first);
  for (size_t k = 0; k < blocks.size(); ++k) {
    const DescBlock& b = blocks[k];
    std::string head = stringCell(p, "блок " + std::to_string(k) + " «" + b.label + "»: " +
                                         (b.kind == 1 ? "смуга (рядок на запис)" : "один запис"));
    head += numberCell(p, static_cast<int>(b.fields.size())) + numberCell(p, b.kind);
    // Only a band has a range: first row, first column, last row, last column.
    if (b.kind == 1) head += numberCell(p, b.f1) + numberCell(p, b.c1) + numberCell(p, b.f2) + numberCell(p, b.c2);
    put(b.descRow, head);
    for (size_t j = 0; j < b.fields.size(); ++j) {
      const DescField& f = b.fields[j];
      // The underlined style marks a field that has a total below the band.
      std::string cells = stringCell(f.totals ? u : p, f.name) + numberCell(p, f.row) + numberCell(p, f.col);
      // A block of one record has no group option; the empty cell keeps the note in the same
      // column for both kinds.
      cells += b.kind == 1 ? numberCell(p, f.group) : stringCell(p, "");
      // Not read by the engine: the target cell as the sheet names it.
      cells += stringCell(p, columnName(f.col) + std::to_string(f.row) + (f.totals ? ", підсумок під смугою" : ""));
      put(b.descRow + static_cast<int>(j) + 1, cells);
    }
  }
  std::string s = "<table:table table:name=\"" + std::string(kDescriptorSheet) + "\" table:style-name=\"taD\">";
  s += "<table:table-column table:style-name=\"coDA\"/>";
  s += "<table:table-column table:style-name=\"coDB\" table:number-columns-repeated=\"6\"/>";
  // A blank row must still be written, with one cell. Dropping it would move the rows below up,
  // and the row numbers in row 1 would no longer point at the block heads.
  for (const std::string& r : rows) s += "<table:table-row>" + (r.empty() ? "<table:table-cell/>" : r) + "</table:table-row>\n";
  return s + "</table:table>\n";
}

// Sheet 2: the table.
std::string tableSheet(const Template& t, CellStyles& styles, std::string& rowStyles) {
  const std::vector<Area> all = areas(t);
  // Keyed by the top left cell of each area, counted from 1. A cell not found here is therefore
  // covered by some merged area.
  std::map<std::pair<int, int>, Area> byOwner;
  for (const Area& a : all) byOwner[{a.row, a.col}] = a;
  const std::vector<double> heights = rowHeights(t);
  std::string s = "<table:table table:name=\"" + std::string(kTableSheet) + "\" table:style-name=\"taT\">";
  for (size_t c = 0; c < t.widths.size(); ++c) s += "<table:table-column table:style-name=\"coT" + std::to_string(c + 1) + "\"/>";
  std::map<double, std::string> rowStyleOf;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const Row& row = t.rows[r];
    const double h = heights[r];
    // The new name is built before the insertion, so the first height gets ro1. For a height
    // already present nothing is inserted and the row shares the earlier style.
    auto [it, fresh] = rowStyleOf.try_emplace(h, "ro" + std::to_string(rowStyleOf.size() + 1));
    if (fresh) {
      rowStyles += "<style:style style:name=\"" + it->second + "\" style:family=\"table-row\"><style:table-row-properties";
      // A height of 0 from rowHeights means that the row fits its content, so no fixed height is
      // written for it.
      rowStyles += h > 0 ? " style:row-height=\"" + length(h, "pt") + "\" style:use-optimal-row-height=\"false\""
                         : " style:use-optimal-row-height=\"true\"";
      rowStyles += " fo:break-before=\"auto\"/></style:style>\n";
    }
    s += "<table:table-row table:style-name=\"" + it->second + "\">";
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const Cell& cell = row.cells[c];
      const std::string& style = styles.name(cell.look);
      auto own = byOwner.find({static_cast<int>(r) + 1, static_cast<int>(c) + 1});
      if (own == byOwner.end()) {
        // Covered by a merged area: it keeps its own look, so the area's
        // borders hold all round.
        s += "<table:covered-table-cell table:style-name=\"" + style + "\"/>";
        continue;
      }
      std::string span;
      if (own->second.rows > 1 || own->second.cols > 1)
        span = " table:number-columns-spanned=\"" + std::to_string(own->second.cols) + "\" table:number-rows-spanned=\"" +
               std::to_string(own->second.rows) + "\"";
      // A cell the engine fills stays empty: a 0 or an empty text is not
      // written and keeps what the template has there.
      s += stringCell(style, cell.field || cell.total ? std::string() : cell.text, span);
    }
    s += "</table:table-row>\n";
  }
  return s + "</table:table>\n";
}

}  // namespace

std::string flatSpreadsheet(const Template& t) {
  // describe runs first, so faults in blocks, fields and merges are reported before the width of
  // any text.
  const std::vector<DescBlock> blocks = describe(t);
  // After this no word of a fixed text is wider than its cell, so the line counts behind the row
  // heights come from breaks between words only.
  checkWords(t);
  CellStyles styles(t.fontSize);
  std::string rowStyles;
  // Both sheets are built into strings ahead of the head, as their styles are known only
  // afterwards but stand earlier in the document.
  const std::string desc = descriptorSheet(t, blocks, styles);
  const std::string table = tableSheet(t, styles, rowStyles);

  // A4 in centimetres, with the sides swapped for landscape.
  const double pageW = t.landscape ? 29.7 : 21.0, pageH = t.landscape ? 21.0 : 29.7;
  std::string s = kHeader;
  // The table is the sheet shown when the template is opened.
  s += "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
       "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
       "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
       "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">" +
       std::string(kTableSheet) +
       "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
       "</config:config-item-set></office:settings>\n";
  s += "<office:font-face-decls><style:font-face style:name=\"" + std::string(kFontName) + "\" svg:font-family=\"'" +
       kFontName + "'\" style:font-family-generic=\"roman\" style:font-pitch=\"variable\"/></office:font-face-decls>\n";
  s += "<office:automatic-styles>\n";
  // Scaled to one page in width; the 0 leaves the number of pages in height open.
  s += "<style:page-layout style:name=\"pmT\"><style:page-layout-properties fo:page-width=\"" + length(pageW, "cm") +
       "\" fo:page-height=\"" + length(pageH, "cm") + "\" style:print-orientation=\"" +
       (t.landscape ? "landscape" : "portrait") +
       "\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" fo:margin-left=\"1.5cm\" fo:margin-right=\"1cm\""
       " loext:scale-to-X=\"1\" loext:scale-to-Y=\"0\"/></style:page-layout>\n";
  // The descriptor sheet uses the default page, and the table sheet goes through mpT to the page
  // layout pmT above. The names must agree with those used by the sheet builders and the master
  // styles.
  s += "<style:style style:name=\"taD\" style:family=\"table\" style:master-page-name=\"Default\"><style:table-properties table:display=\"true\"/></style:style>\n";
  s += "<style:style style:name=\"taT\" style:family=\"table\" style:master-page-name=\"mpT\"><style:table-properties table:display=\"true\"/></style:style>\n";
  s += "<style:style style:name=\"coDA\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"7cm\"/></style:style>\n";
  s += "<style:style style:name=\"coDB\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"1.6cm\"/></style:style>\n";
  // Column widths are in millimetres, so 25 becomes 2.500cm. The numbering from 1 must match the
  // column names that tableSheet writes.
  for (size_t c = 0; c < t.widths.size(); ++c)
    s += "<style:style style:name=\"coT" + std::to_string(c + 1) +
         "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
         length(t.widths[c] / 10.0, "cm") + "\"/></style:style>\n";
  s += rowStyles + styles.xml();
  s += "</office:automatic-styles>\n";
  s += "<office:master-styles><style:master-page style:name=\"Default\"/><style:master-page style:name=\"mpT\" "
       "style:page-layout-name=\"pmT\"><style:header style:display=\"false\"/><style:footer "
       "style:display=\"false\"/></style:master-page></office:master-styles>\n";
  s += "<office:body><office:spreadsheet>\n" + desc + table + "</office:spreadsheet></office:body></office:document>\n";
  return s;
}

// Templates without a description get no key, but the section line is written even when there are
// none at all.
std::string templateIni(const std::vector<Template>& templates) {
  std::string s = "\xEF\xBB\xBF[INFO]\r\n";
  for (const Template& t : templates) {
    if (t.info.empty()) continue;
    // A line break inside a description would end its key early and start a stray line in the INI
    // file, so it is refused and not replaced.
    if (t.info.find_first_of("\r\n") != std::string::npos) throw SourceError(t.file + ": info is one line");
    s += t.name + ".xlt=" + t.info + "\r\n";
  }
  return s;
}

}  // namespace tmpltool
