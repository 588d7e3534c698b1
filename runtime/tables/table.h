// The table-file engine: Paradox (.DB with .MB and .PX) and dBase (.DBF with
// .DBT) files behind one model of a table. Nothing else in the project parses
// these formats.
//
// Paths given here are real file-system paths (already resolved by
// runtime/os); the engine finds companion files (.MB, .DBT, .PX ...)
// case-insensitively beside the main file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/tables/value.h"
#include "runtime/text/codepage.h"

namespace rt::tables {

enum class Format { Paradox, DBase };

enum class FieldType {
  String,     // Paradox Alpha, dBase C
  Memo,       // Paradox Memo, dBase M (text)
  FmtMemo,    // Paradox Formatted memo (text)
  Blob,       // Paradox Binary, dBase binary memo
  Graphic,    // Paradox Graphic
  Ole,        // Paradox OLE
  Bytes,      // Paradox Bytes (fixed length)
  Float,      // Paradox Number, dBase N and F
  Currency,   // Paradox Currency (Money)
  Bcd,        // Paradox BCD
  Integer,    // Paradox Long
  SmallInt,   // Paradox Short
  AutoInc,    // Paradox AutoInc
  Logical,    // Paradox Logical, dBase L
  Date,       // Paradox Date, dBase D
  Time,       // Paradox Time
  Timestamp,  // Paradox Timestamp, dBase @
};

// The kind of Value that a field of this type holds.
ValueKind valueKindOf(FieldType t);
// Human-readable type name for messages and tools ("Alpha", "Character" ...).
const char* fieldTypeName(FieldType t, Format f);
// Shortest text of a number that reads back to the same double, with a
// dot: "3000", "0.5", "-12.25".
std::string numberText(double d);

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;      // text length, memo in-record size, numeric width
  int decimals = 0;  // dBase N/F decimals, Paradox BCD digits
  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

using Record = std::vector<Value>;

// Every failure of the engine: the message names the file and what is wrong.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a TableError says, after "path: ", of a write that the table's
// folder does not allow (no right to write there, a read-only medium).
inline constexpr const char* kNoWriteRight = "no right to write in the table's folder";

enum class OpenMode { ReadOnly, ReadWrite };

struct CreateOptions {
  // nullopt: the code page of new tables of the format
  // (setNewTableCodePages).
  std::optional<text::CodePage> codePage;
};

// The code pages of the language drivers: new tables take them when their
// creator names none, and tables whose header names no code page are read
// in them (Paradox 3 and 3.5 tables; dBase files without a driver byte or
// with the "current ANSI" one). The engine reads no settings: a program
// reads its language-driver settings once at start-up and sets them here.
// Until then Paradox is cp866 ("db866ru0") and dBase cp1251 ("DBWINUS0",
// plain ANSI text of the target machines).
struct DriverCodePages {
  text::CodePage paradox = text::CodePage::CP866;
  text::CodePage dbase = text::CodePage::CP1251;
};
void setDriverCodePages(const DriverCodePages& cps);
DriverCodePages driverCodePages();
// The code page of a language-driver name as the settings hold it
// ("db866ru0" cp866, "ancyrr" cp1251, "DBWINWE0" cp1252; the plain ANSI
// drivers "DBWINUS0" and "ascii" the ANSI code page of the target
// machines, cp1251); nullopt for a name of no code page of the system.
std::optional<text::CodePage> codePageOfDriver(std::string_view driver);

// Which fields a read decodes, by field index; a field left out reads as
// null. Empty: every field.
using FieldSet = std::vector<bool>;

// The live rows of a table one after another, each field decoded only when
// it is asked for (a row that a caller passes over costs only the fields it
// looked at). Memory is independent of the table size. It sees the rows of
// the moment it was made, as a scan does; it must not outlive its table, nor
// be used across writes through the table's handle.
class RowCursor {
 public:
  virtual ~RowCursor() = default;
  // Moves to the next row (the first at the first call); false after the
  // last.
  virtual bool next() = 0;
  // The row's index (live rows counted from 0).
  virtual int64_t index() const = 0;
  // A field of the row: a field outside the cursor's set reads null. Valid
  // until the next call of next().
  virtual const Value& value(std::size_t field) = 0;
};

// The writes of one statement, landing whole or not at all. While it lives
// it holds the table's write lock: other writers wait, and reads through
// the table that began it see the rows as they stood at its start. Rows are
// named by their index at the start; appended rows follow them. Each call
// checks its record at once (and throws what writing it would); nothing
// reaches the table before commit, and a batch dropped uncommitted leaves
// the table as it was (a kill at any point as well). One change is written
// in place; more are written into a new file renamed over the old one, or,
// for appends to a dBase table, past the end with the row count last.
class TableWrites {
 public:
  virtual ~TableWrites() = default;
  virtual void update(int64_t index, const Record& r) = 0;
  // As update(), with the fields of `keep` left as the row holds them
  // (their values in r are not looked at).
  virtual void updateKeeping(int64_t index, const Record& r, const FieldSet& keep) = 0;
  virtual void removeRow(int64_t index) = 0;
  virtual void append(const Record& r) = 0;
  // Rows of the table at the start.
  virtual int64_t startCount() const = 0;
  virtual void commit() = 0;
  // The record of the last update() or append() as reads will give it once
  // committed (text cut to its field, numbers rounded to its decimals ...),
  // the fields of `wanted` only (all when it is empty); nullopt when the
  // table cannot tell.
  virtual std::optional<Record> stored(const FieldSet& /*wanted*/) { return std::nullopt; }
  // After commit(): the change stamp of the table as the commit left it,
  // taken before another writer could write (what changeStamp() gives
  // until the table changes again); nullopt when it cannot be told.
  virtual std::optional<uint64_t> committedStamp() const { return std::nullopt; }
};

class Table {
 public:
  virtual ~Table() = default;

  // Opens a .DB or .DBF file (format chosen by the file's content and
  // extension). Throws TableError.
  static std::unique_ptr<Table> open(const std::string& path, OpenMode mode = OpenMode::ReadOnly);
  // Creates (or replaces, with its whole family) a table; the format follows
  // the extension (.db Paradox, .dbf dBase).
  static void create(const std::string& path, const std::vector<FieldDef>& fields, const CreateOptions& opts = {});
  static bool exists(const std::string& path);
  // Deletes the table with its family (.DB .MB .PX .Xnn .Ynn .VAL / .DBF
  // .DBT .MDX .NDX). Missing files are not an error.
  static void removeFiles(const std::string& path);
  // Copies the family to another name; refuses an existing target unless
  // overwrite is set.
  static void copy(const std::string& from, const std::string& to, bool overwrite);
  // Field definitions without opening the table for records.
  static std::vector<FieldDef> readFields(const std::string& path);

  virtual Format format() const = 0;
  virtual const std::string& path() const = 0;
  // The code page text is written in; nullopt for a table whose header
  // names a code page the system reads but does not write (cp437, cp936
  // ...): text cannot be stored in such a table.
  virtual std::optional<text::CodePage> codePage() const = 0;
  virtual const std::vector<FieldDef>& fields() const = 0;
  // Index of a field by name without regard to letter case; -1 when absent.
  virtual int fieldIndex(const std::string& name) const = 0;
  // The field's type as the file spells it: a dBase descriptor's letter
  // ("C", "F", "B", "@", "W" ...); empty where a format numbers its types.
  virtual std::string storedType(int /*field*/) const { return {}; }
  // False for a field of a type the engine does not know: the table opens
  // and its other fields read, but asking for this field's value is an
  // error, and the table takes no writes.
  virtual bool canRead(int /*field*/) const { return true; }
  // Whether the table has a primary key (keyed Paradox table).
  virtual int keyFieldCount() const = 0;

  // Live rows (dBase rows marked deleted are not counted nor read).
  virtual int64_t recordCount() = 0;
  virtual Record read(int64_t index) = 0;
  // Streams every live row in order with memory independent of the table
  // size; the callback returns false to stop.
  virtual void scan(const std::function<bool(int64_t index, const Record&)>& fn) = 0;
  // As read and scan, decoding only the fields asked for.
  virtual Record readSelected(int64_t index, const FieldSet& /*wanted*/) { return read(index); }
  virtual void scanSelected(const FieldSet& /*wanted*/, const std::function<bool(int64_t index, const Record&)>& fn) {
    scan(fn);
  }
  // A cursor over the live rows reading the fields of the set (every field
  // when it is empty). Throws as scanSelected does for a field that cannot
  // be read. The default reads row by row through readSelected.
  virtual std::unique_ptr<RowCursor> rows(const FieldSet& wanted);

  // Throws the TableError that writing the record would (a value that does
  // not fit its field or the code page ...), writing nothing.
  virtual void verify(const Record& /*r*/) {}
  virtual void append(const Record& r) = 0;
  virtual void insert(int64_t index, const Record& r) = 0;  // before row index
  virtual void update(int64_t index, const Record& r) = 0;
  // As update(), when the table is as it was at `stamp` (what changeStamp()
  // or writtenStamp() gave the caller), looked at under the write's lock so
  // that no write of another handle or process comes between; false, with
  // nothing written, when the table changed since.
  virtual bool updateIfUnchanged(int64_t index, const Record& r, uint64_t stamp) {
    if (changeStamp() != stamp) return false;
    update(index, r);
    return true;
  }
  virtual void removeRow(int64_t index) = 0;
  // Removes every row.
  virtual void removeAllRows() = 0;
  // dBase: removes the rows marked deleted. Paradox: compacts blocks.
  virtual void pack() = 0;
  // Starts the writes of one statement (TableWrites). Throws TableError
  // when the table takes no writes.
  virtual std::unique_ptr<TableWrites> beginWrites() = 0;

  // Changes when the file changes (in this or another process): a value to
  // compare for caches. Re-reads the header when another handle or process
  // wrote.
  virtual uint64_t changeStamp() = 0;
  // Right after a write through this handle (append, insert, update,
  // removeRow): what changeStamp() gives until the table changes again,
  // taken under the write's lock, without looking at the file again;
  // nullopt when the table cannot tell.
  virtual std::optional<uint64_t> writtenStamp() const { return std::nullopt; }
  // The device and inode of the file the handle has open (after a write
  // that replaced the file, the new one); nullopt when it has none.
  virtual std::optional<std::pair<dev_t, ino_t>> fileIdentity() const { return std::nullopt; }
};

}  // namespace rt::tables
