// Table layouts, declared once in the layout files of common/layouts and read
// by the build (dbtool makes the generated tables from them) and by the
// programs (the same files are compiled in, see layouts.h).
//
// A layout file holds tables; text after a '#' that begins a word is a
// comment:
//
//   table NAME.EXT                   a table: .DB Paradox, .DBF dBase
//     FIELD:TYPE[:SIZE[:DEC]] [plain]  one field a line, in the table's order;
//                                    the type letters of `dbtool create`;
//                                    plain: text kept as typed, not in the
//                                    stored text form
//     test FIELD[:TYPE[:SIZE]]       an existing table without this field (of
//                                    this type, at least this size) has an
//                                    outdated layout; several tests may be given
//     rebuild always                 the table is rebuilt at every database open
//     merge [KEY ...] [keep FIELD ...] [all]  the keep-data rebuild: the key
//                                    fields by which saved rows come back (none: a
//                                    one-row table takes its saved row whole), the
//                                    fields whose freshly built value wins, and
//                                    with `all` every saved row comes back: each
//                                    rebuilt row takes at most one, and those no
//                                    rebuilt row takes are appended
//     row [FIELD=VALUE ...]          a seed row written when the table is
//                                    created; fields not named stay empty
//
// Values are written as `dbtool load` reads CSV cells (numbers with '.',
// dates yyyy-mm-dd, logicals T or F); a value with blanks or '"' goes in
// double quotes, a quote doubled inside. Text is written as shown; it goes
// into the stored text form when the table is made, unless its field is
// plain.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/tables/table.h"

namespace common {

// A fault in a layout file ("intro.txt:12: ...") or a layout that is asked
// for and not declared.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LayoutField {
  std::string name;
  rt::tables::FieldType type = rt::tables::FieldType::String;
  int size = 0;
  int decimals = 0;
  bool plain = false;  // text field kept as typed
  rt::tables::FieldDef def() const { return {name, type, size, decimals}; }
};

// One test of an existing table's layout.
struct LayoutTest {
  std::string field;
  std::optional<rt::tables::FieldType> type;
  int minSize = 0;
  // Whether a table with these fields passes (field names without letter case).
  bool passes(const std::vector<rt::tables::FieldDef>& existing) const;
};

struct Layout {
  std::string name;  // the file name as declared ("OBJ.DB")
  rt::tables::Format format = rt::tables::Format::Paradox;
  std::string source;  // where it is declared ("intro.txt:3")
  std::vector<LayoutField> fields;
  std::vector<LayoutTest> tests;
  bool rebuildAlways = false;
  bool mergeDeclared = false;
  std::vector<std::string> mergeKeys;
  std::vector<std::string> keepFields;
  bool mergeAll = false;  // every saved row comes back (`all`)
  // Seed rows: values as written, by field name.
  std::vector<std::vector<std::pair<std::string, std::string>>> seeds;

  std::vector<rt::tables::FieldDef> fieldDefs() const;
  // The field of this name without letter case; nullptr when absent.
  const LayoutField* field(std::string_view name) const;
  // Whether the field holds text in the stored text form (a string or memo
  // field not marked plain).
  bool stored(std::string_view name) const;
  // Whether an existing table with these fields must be rebuilt: it fails a
  // test, or the layout is rebuilt at every open.
  bool outdated(const std::vector<rt::tables::FieldDef>& existing) const;
  // The seed rows in field order, text in the stored form where it is held so.
  std::vector<rt::tables::Record> seedRecords() const;
};

// Reads the layouts of one file's text; file names it in messages. Throws
// LayoutError naming the file and line of the first fault.
std::vector<Layout> ParseLayouts(std::string_view text, const std::string& file);
// Checks that no table is declared twice (names without letter case).
void CheckUniqueNames(const std::vector<Layout>& layouts);

// A field "NAME:TYPE[:SIZE[:DEC]]" with the type letters of the format
// (dBase C N F D L M I + Y T B G P; Paradox A N S I D L M $ # T @ + F B G O Y).
// A text field needs a size; a dBase number without one is 10 wide, a
// Paradox memo keeps 240 characters in the record. Throws LayoutError.
rt::tables::FieldDef ParseFieldSpec(std::string_view spec, rt::tables::Format format);
// The type letter of the format; '?' when the format has no such type.
char TypeLetter(rt::tables::FieldType type, rt::tables::Format format);
// The format a file name's extension gives (.db Paradox, .dbf dBase).
std::optional<rt::tables::Format> FormatOfName(std::string_view fileName);

// A value from its text as CSV cells and layout files write it: empty is
// null; numbers with '.', whole numbers, dates yyyy-mm-dd, times hh:mm[:ss[.zzz]],
// timestamps "yyyy-mm-dd hh:mm[:ss]", logicals T/F, bytes in hex. Throws
// LayoutError ("field QTY: cannot read "abc" as Number").
rt::tables::Value ParseValue(const std::string& text, const rt::tables::FieldDef& field);

}  // namespace common
