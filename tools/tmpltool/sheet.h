// The readable source of a spreadsheet template (dist/templates/*.sheet) and
// what tmpltool computes from it: the descriptor sheet the table engine
// reads (docgen/genrep.h) and the layout of the table sheet.
//
// A source is UTF-8 text, one statement a line; a line whose first non-blank
// character is "#" is a comment, and so is the rest of a directive line
// from " #" on. Directives come first:
//
//   template t6_3                 the template's name (the file is t6_3.xlt)
//   info Характеристика ...       its description in TEMPLATE.INI (only the
//                                 documents of the generator's list carry one)
//   page landscape                portrait (the default) or landscape, A4
//   font 9                        the table's font size in points (10)
//   columns 12 14 40 ...          the column widths in millimetres
//   block list band               the blocks in the engine's order: a label
//   block com single              and "band" (one row per record) or
//                                 "single" (the first record)
//
// Then the table, one line per sheet row from row 1, each a row kind and its
// cells between "|" (a "|" inside a cell is written "\|", a line break "\n"):
//
//   caption | | | Таблиця 6.3 |
//   head    | Номер | Параметри ГПС | < |
//   head    | ^     | м/с           | м³/с |
//   band list | {ISTOCHN once} | {SCOR once=ISTOCHN} | {RASH once=ISTOCHN} |
//   total   | Разом | {sum V_GS} | |
//
// A cell "<" belongs to the cell on its left, "^" to the cell above: merged
// areas are rectangles. "{FIELD}" (or "{block.FIELD}" when the template has
// several blocks) is a cell the engine fills from the block's data set; it
// stays empty in the template. In the row of a band ("band LABEL") the
// fields are that band's; a field of a band stands nowhere else.
// "once=A+B" writes the field only on the records where one of the named
// fields of the band changed ("once" alone: where the field itself did): the
// engine's group options, which tmpltool works out. "{sum FIELD}" in the row
// right after a band, under the band's FIELD, is where the engine writes the
// band's total of FIELD (the field's name is then underlined in the
// descriptor).
//
// Row kinds give a cell its look: caption (right, no border), title (bold,
// centred, no border), head and nums (bordered, centred; nums holds the
// column numbers), band, total, section and row (bordered), text and blank
// (no border). A cell may start with flags in brackets that change it:
// "[title]" or another kind's look, "[left]", "[center]", "[right]",
// "[bold]", "[italic]", "[top]", "[14pt]". The flag "[@]" gives the cell the
// text number format: a text the engine puts there stays text, so a code
// stored as "001" prints as 001, not as the number 1. A row holding a field
// follows its content's height, unless a merged area touches it (the office
// fits no such row): its fields are then given one line each, or the lines
// of the flag "[lines=3]" of a merged field. A band row has no merged cells.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tmpltool {

// A fault in a source: "file:line: message".
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Kind { Caption, Title, Head, Nums, Band, Total, Section, Row, Text, Blank };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle };

// How a cell looks.
struct Look {
  bool border = false;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  bool bold = false;
  bool italic = false;
  double size = 0;  // points; 0 = the template's font size
  bool text = false;  // "[@]": the text number format
  bool operator<(const Look& o) const;
  bool operator==(const Look& o) const = default;
};

// A cell the engine fills: "{block.FIELD once=A+B}".
struct Placeholder {
  std::string block;               // empty: the row's band or the only block
  std::string field;
  std::vector<std::string> once;   // the fields whose change writes it; empty: always
};

struct Cell {
  enum class Merge { None, Left, Up };
  Merge merge = Merge::None;
  std::string text;                  // what the template holds (empty for a field)
  Look look;
  std::optional<Placeholder> field;  // filled by the engine
  std::optional<Placeholder> total;  // "{sum ...}": the engine's total of a band field
  int lines = 0;                     // "[lines=N]": the lines a merged field is given
};

struct Row {
  Kind kind = Kind::Row;
  std::string band;  // the band's block label, for Kind::Band
  std::vector<Cell> cells;
  int line = 0;      // in the source
};

struct Block {
  std::string label;
  bool band = false;
  int line = 0;
};

struct Template {
  std::string file;  // the source's name, for messages
  std::string name;
  std::string info;
  bool landscape = false;
  double fontSize = 10;
  std::vector<double> widths;  // millimetres
  std::vector<Block> blocks;
  std::vector<Row> rows;
};

// Parses a source; throws SourceError.
Template parse(const std::string& text, const std::string& file);
Template parseFile(const std::string& path);

// A merged area (or a single cell) of the table sheet, from 1.
struct Area {
  int row = 0, col = 0, rows = 1, cols = 1;
};
// The areas of the table, in reading order of their first cell; a cell not
// merged is an area of its own.
std::vector<Area> areas(const Template& t);

// The descriptor of the table engine, as the descriptor sheet holds it.
struct DescField {
  std::string name;
  int row = 0, col = 0;  // the target cell on the table sheet, from 1
  int group = 0;         // the group option (bands)
  bool totals = false;   // its name is underlined: the band's total goes under it
};
struct DescBlock {
  std::string label;
  int kind = 0;      // 0 single record, 1 band
  int descRow = 0;   // its row on the descriptor sheet
  int f1 = 0, c1 = 0, f2 = 0, c2 = 0;  // the band's rows and columns
  std::vector<DescField> fields;
};
// Works out the descriptor and checks the rules above (the placement of
// fields, bands and totals, the order of the blocks); throws SourceError.
std::vector<DescBlock> describe(const Template& t);

// The heights of the table's rows in points; 0 for the rows whose height
// follows their content (the rows of fields: what the engine writes there
// may wrap). The others are worked out from their texts, merged areas
// included, which the office's own fitting leaves out.
std::vector<double> rowHeights(const Template& t);

// Checks that every word of the table's texts fits the width of its cell,
// so that no heading breaks inside a word; throws SourceError.
void checkWords(const Template& t);

// The width in points of a text in the font of a look, as the table's serif
// font sets it (an estimate on the safe side).
double textWidth(const std::string& utf8, double size, bool bold);

}  // namespace tmpltool
