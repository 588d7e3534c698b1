/*
 * Turns table files into text and back for the command line. Each subcommand checks its argument
 * count first and returns 2 with a usage line when it is wrong, then works inside a try block,
 * where fail prints the exception and gives exit code 1. Reading goes from Table::open through
 * cellText or fieldSpec to stdout; loading goes from parsed CSV rows through parseCell into one
 * batch of writes that is committed at the end. Making a table from a layout uses the same load
 * step after the seed rows.
 */
#include "tools/dbtool/commands.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "common/layout.h"
#include "common/storedtext.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"
#include "tools/dbtool/csv.h"

namespace dbtool {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Format;
using rt::tables::Table;
using rt::tables::Value;
using rt::tables::ValueKind;

namespace {

Format formatOfPath(const std::string& path) {
  if (auto f = common::FormatOfName(path)) return *f;
  throw std::runtime_error(path + ": the name must end in .db (Paradox) or .dbf (dBase)");
}

std::string twoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string dateText(int32_t serial) {
  auto ymd = rt::text::decodeDate(serial);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
  return b;
}

// Whole-number division drops the smaller units and the remainder by 60 drops the larger ones:
// 3723045 gives 1, 62 % 60 = 2 and 3723 % 60 = 3, so 01:02:03, and the remaining 45 ms add .045.
// Milliseconds of zero are left off.
std::string timeText(int32_t ms) {
  std::string s = twoDigits(ms / 3600000) + ":" + twoDigits(ms / 60000 % 60) + ":" + twoDigits(ms / 1000 % 60);
  if (ms % 1000) {
    char b[8];
    std::snprintf(b, sizeof b, ".%03d", ms % 1000);
    s += b;
  }
  return s;
}

std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open the file");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int fail(const std::exception& e) {
  std::fprintf(stderr, "dbtool: %s\n", e.what());
  return 1;
}

}  // namespace

std::string cellText(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return {};
    case ValueKind::String: return v.asString();
    case ValueKind::Float: return rt::tables::numberText(v.asFloat());
    case ValueKind::Integer: return std::to_string(v.asInteger());
    case ValueKind::Logical: return v.asLogical() ? "T" : "F";
    case ValueKind::Date: return dateText(v.asDate());
    case ValueKind::Time: return timeText(v.asTime());
    case ValueKind::DateTime: {
      double days = v.asDateTime();
      // Rounding down, not toward zero, keeps the rest from 0 up to 1 for days before the zero day
      // too, so the time part is not negative.
      auto day = static_cast<int32_t>(std::floor(days));
      return dateText(day) + " " + timeText(rt::text::fractionToTime(days - day));
    }
    case ValueKind::Bytes: return hexOf(v.asBytes());
  }
  return {};
}

Value parseCell(const std::string& cell, const FieldDef& f) { return common::ParseValue(cell, f); }

std::vector<FieldDef> parseSpec(const std::string& spec, Format fmt) {
  if (spec.empty()) throw std::runtime_error("no fields given");
  std::vector<FieldDef> out;
  for (const auto& item : rt::text::split(spec, ',')) out.push_back(common::ParseFieldSpec(item, fmt));
  return out;
}

std::string fieldSpec(const FieldDef& f, Format fmt, const std::string& stored) {
  // The file's own spelling wins over the letter derived from type and format. Decimals of zero
  // are left out: size 12 with 4 decimals ends in :12:4, size 6 without them in :6.
  std::string s = f.name + ":" + (stored.empty() ? std::string(1, common::TypeLetter(f.type, fmt)) : stored) + ":" + std::to_string(f.size);
  if (f.decimals) s += ":" + std::to_string(f.decimals);
  return s;
}

int runFields(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbtool fields FILE\n");
    return 2;
  }
  try {
    auto t = Table::open(argv[1]);
    for (std::size_t i = 0; i < t->fields().size(); ++i)
      std::cout << fieldSpec(t->fields()[i], t->format(), t->storedType(static_cast<int>(i))) << '\n';
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runDump(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbtool dump FILE\n");
    return 2;
  }
  try {
    auto t = Table::open(argv[1]);
    std::vector<std::string> cells;
    for (const auto& f : t->fields()) cells.push_back(f.name);
    std::string out = csvLine(cells);
    std::fwrite(out.data(), 1, out.size(), stdout);
    t->scan([&](int64_t, const rt::tables::Record& r) {
      cells.clear();
      for (const auto& v : r) cells.push_back(cellText(v));
      std::string line = csvLine(cells);
      std::fwrite(line.data(), 1, line.size(), stdout);
      return true;
    });
    // Output is buffered, so a failed write, as to a full disk, may show up only at the flush; it
    // then gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runCreate(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbtool create FILE NAME:TYPE[:SIZE[:DEC]],...\n");
    return 2;
  }
  try {
    // The format comes from the path before the fields are parsed, and both happen before create
    // is called, so a wrong name or field stops the command before the table is made.
    Table::create(argv[1], parseSpec(argv[2], formatOfPath(argv[1])));
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

namespace {

// Appends the rows of a CSV text (a header row of field names, then the
// rows) to the table, all of them or none: a bad line (a text longer than
// its field too), a failed write or a kill leaves the table as it was. Text
// of the fields that `stored` names goes into the stored text form.
void loadCsv(Table& t, const std::string& csvText, const std::string& csvName,
             const std::function<bool(const std::string& field)>& stored = {}) {
  auto rows = parseCsv(csvText);
  if (rows.empty()) throw std::runtime_error(csvName + ": no header row");
  std::vector<int> column;  // CSV column -> field index
  for (const auto& name : rows[0]) {
    // The header decides the order: columns may stand in another order than the fields and may
    // leave some out, whose slots in the record then stay as constructed.
    int i = t.fieldIndex(name);
    if (i < 0) throw std::runtime_error(csvName + ": the table has no field " + name);
    column.push_back(i);
  }
  const auto& fields = t.fields();
  auto writes = t.beginWrites();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    rt::tables::Record rec(fields.size());
    if (rows[r].size() != column.size())
      throw std::runtime_error(csvName + ": line " + std::to_string(r + 1) + " has " + std::to_string(rows[r].size()) +
                               " cells, the header " + std::to_string(column.size()));
    try {
      for (std::size_t c = 0; c < column.size(); ++c) {
        const FieldDef& f = fields[static_cast<std::size_t>(column[c])];
        Value v = parseCell(rows[r][c], f);
        // Encoding comes before the length check, since the stored form can be longer: an
        // apostrophe becomes $27, three characters for one. The function itself is tested first,
        // as calling an empty std::function throws.
        if (stored && v.kind() == ValueKind::String && stored(f.name)) v = Value::string(common::EncodeStoredText(v.asString()));
        // The engine cuts a text to its field; a load keeps every character or refuses.
        if (f.type == FieldType::String && v.kind() == ValueKind::String &&
            rt::text::utf8Length(v.asString()) > static_cast<std::size_t>(f.size))
          throw std::runtime_error("field " + f.name + ": a text of " + std::to_string(rt::text::utf8Length(v.asString())) +
                                   " characters does not fit in " + std::to_string(f.size));
        rec[static_cast<std::size_t>(column[c])] = std::move(v);
      }
      writes->append(rec);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(csvName + ": line " + std::to_string(r + 1) + ": " + e.what());
    }
  }
  // Reached only when every row was accepted; an exception before this point leaves the batch
  // without a commit.
  writes->commit();
}

std::vector<common::Layout> readLayouts(int first, int argc, char** argv) {
  std::vector<common::Layout> all;
  for (int i = first; i < argc; ++i)
    for (auto& l : common::ParseLayouts(readFile(argv[i]), argv[i])) all.push_back(std::move(l));
  common::CheckUniqueNames(all);
  return all;
}

}  // namespace

int runLoad(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbtool load FILE CSV\n");
    return 2;
  }
  try {
    const std::string csv = readFile(argv[2]);
    auto t = Table::open(argv[1], rt::tables::OpenMode::ReadWrite);
    loadCsv(*t, csv, argv[2]);
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runMake(int argc, char** argv) {
  int first = 1;
  std::string csv;
  bool seeds = true;
  if (argc > 2 && std::string(argv[1]) == "--csv") {
    csv = argv[2];
    first = 3;
    if (argc > 3 && std::string(argv[3]) == "--no-seeds") {
      seeds = false;
      first = 4;
    }
  }
  // Counts what is left after the options: with --csv CSV --no-seeds FILE LAYOUT, argc is 6 and
  // first is 4, which leaves exactly the two needed.
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: dbtool make [--csv CSV [--no-seeds]] FILE LAYOUTS...\n");
    return 2;
  }
  try {
    const std::string out = argv[first];
    const auto layouts = readLayouts(first + 1, argc, argv);
    const auto slash = out.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
    const common::Layout* layout = nullptr;
    // The path's folder is cut off and case is ignored, so x/sites.dbf finds the layout SITES.DBF.
    // The pointer refers into layouts, which must stay alive and unchanged until the load is done.
    for (const auto& l : layouts)
      if (rt::text::equalsNoCase(l.name, name)) layout = &l;
    if (!layout) throw std::runtime_error("no layout of " + name + " in the layout files");
    if (formatOfPath(out) != layout->format) throw std::runtime_error(out + ": not the format of its layout");
    // The CSV is read before the table is created, so a file that cannot be opened stops the
    // command with no new table made.
    const std::string csvText = csv.empty() ? std::string() : readFile(csv);
    Table::create(out, layout->fieldDefs());
    auto t = Table::open(out, rt::tables::OpenMode::ReadWrite);
    if (seeds)
      for (const auto& r : layout->seedRecords()) t->append(r);
    if (!csv.empty()) loadCsv(*t, csvText, csv, [&](const std::string& f) { return layout->stored(f); });
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runLayouts(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbtool layouts LAYOUTS...\n");
    return 2;
  }
  try {
    // All files are read and checked before the loop prints its first name, so a bad file gives an
    // error and no partial list.
    for (const auto& l : readLayouts(1, argc, argv)) std::cout << l.name << '\n';
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

}  // namespace dbtool
