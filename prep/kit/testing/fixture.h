// The test-support library of the data-preparation program: temporary
// folders, a program folder and a database folder built in code, table
// files made from fields or from a declared layout, the rows of a table read
// back (also through Python's dbf module), and the scripted dialogs.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/testing/programcopy.h"
#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/testing/harness.h"

namespace prep::testing {

using rt::ui::testing::ScriptedDialogs;

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative, with '\\' taken as a separator too.
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path);

// A program folder (with a trailing separator) and a settings store inside
// the temp folder for the lifetime of the object; the drivers are set right
// unless told otherwise.
class Installation {
 public:
  explicit Installation(const TempDir& dir, bool driversRight = true);
  ~Installation();
  std::string program;   // "<dir>/prog/"
  std::string nsi;       // "<dir>/NSI"
  std::string db;        // "<dir>/DB" with CITY.DBF
  std::string settings;  // settings store file
  void writeKaldor(const std::string& body) const;
};

// A copy of one of the build's demo program folders (demoRun,
// "<build>/demo-run", "<build>/demo-prepared") at "<dir>/prog", as the
// program folder while the object lives (common/testing/programcopy.h).
class DemoProgram : public common::testing::ProgramCopy {
 public:
  DemoProgram(const TempDir& dir, const std::string& demoRun) : ProgramCopy(demoRun, dir / "prog") {}
};

// Whether the settings store can be written in this build (the store is
// filled by the os layer).
bool settingsStoreWritable();

// A database folder built in code, "<dir>/DB" with DOZVIL and FILES, and a
// data module installed as Data pointing at it for the object's lifetime.
class DatabaseFolder {
 public:
  explicit DatabaseFolder(const TempDir& dir, int cityCode = 1);
  ~DatabaseFolder();
  DatabaseFolder(const DatabaseFolder&) = delete;
  DatabaseFolder& operator=(const DatabaseFolder&) = delete;
  std::string db;  // the folder's real path
  std::string path(const std::string& name) const { return db + "/" + name; }    // a file at its root
  std::string dozvil(const std::string& name) const { return db + "/DOZVIL/" + name; }
  TData data;

 private:
  TData* previous_;
};

// Short values for rows written in code.
inline rt::tables::Value num(double d) { return rt::tables::Value::real(d); }
inline rt::tables::Value str(const std::string& s) { return rt::tables::Value::string(s); }

// A table file with these fields and rows.
void makeTable(const std::string& path, const std::vector<rt::tables::FieldDef>& fields,
               const std::vector<rt::tables::Record>& rows = {});
// A table file of a declared layout (common/layouts) without its seed rows,
// with these rows by field name (values as the file holds them).
void makeLayoutTable(const std::string& path, const std::string& layout, const std::vector<NamedValues>& rows = {});

std::vector<rt::tables::Record> rowsOf(const std::string& path);
rt::tables::Value fieldOf(const std::string& path, int row, const std::string& field);

// Makes the grid's cell of the field in the data set's row (0-based)
// current, the grid focused; an empty data set stays where it is.
void selectCell(rt::ui::DBGrid& grid, rt::data::DataSet& data, int row, const std::string& field);

// What a program run with these arguments writes to its standard output
// (and its error output too with `errorsToo`); no shell comes between, so
// a path with quotes, blanks or Cyrillic letters passes as it is.
// `environment` adds NAME=VALUE entries.
std::string outputOf(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                     bool errorsToo = false);
// pxcheck's rows of a Paradox table (its memo file beside it is found by
// pxcheck itself when given); in UTF-8 with `utf8`.
std::string pxcheckOutput(const std::string& path, bool utf8 = false, bool errorsToo = false);

// One field of every live row of a dBase file as Python's dbf module reads
// it (text decoded from the file's code page), one line a row.
std::string pythonDbfColumn(const std::string& path, const std::string& field);

// A Paradox table as pxlib reads it (the pxcheck tool, the memo file beside
// the table read when there is one), its text turned from cp866, the code
// page of the system's Paradox tables, into UTF-8: the first line lists
// NAME:TYPE:LEN of the fields, then one line a row, the values separated by
// '|' (null text as "NULL", a blank number as pxlib reads it, 0); a line
// "pxcheck failed" ends the text when pxlib reported an error.
std::string pxlibRows(const std::string& path);
// The same rows, each a map from field name to value: text unescaped (a
// line feed as itself) and still in the stored form, numbers with up to 15
// significant digits, dates as yyyy-mm-dd, empty for null text and an
// empty date (a blank number reads 0). A table pxlib cannot read fails the
// test.
std::vector<std::map<std::string, std::string>> pxlibRecords(const std::string& path);

}  // namespace prep::testing

namespace rt::tables {
// Values and field definitions as failed expectations print them: null,
// "text", numbers, dates as serial days ("date 45000").
void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const FieldDef& field, std::ostream* out);
}  // namespace rt::tables
