// Local SQL on the table files: the programs' statements, written in the
// desktop engine's dialect, run as written. A translator turns them into
// SQLite SQL; the table files are reached as SQLite virtual tables backed
// by runtime/tables.
//
// How the dialect behaves here:
// - Table references are double-quoted file names or paths ("DOZVIL\VIBR.DB",
//   a full path) or bare names (CITY.DBF, intNDI), resolved against the
//   folder of the call without regard to letter case; a name without an
//   extension finds .db, then .dbf. Double-quoted texts elsewhere are string
//   literals, except after a dot (IZ."TIME" names a column).
// - Conditions are two-valued: a comparison with an empty (null) value is
//   false, so NOT of it is true (NOT LIKE, NOT IN and NOT BETWEEN as well);
//   LIKE is case-sensitive (% any run, _ one character) and never matches an
//   empty value.
// - Texts compare and sort by the code points of the decoded text (binary):
//   Latin before Cyrillic, capitals before small letters, а..я in alphabet
//   order, but Є І Ї sort before А, є і ї after я, and Ґ ґ after all of them.
//   SQL sees the stored text form of the Paradox tables, so there І (stored
//   Ў) and Є (stored Ї) come before А, і є (ў ї) after я, Ї (stored °)
//   before all Cyrillic and ї (stored #) before the digits.
// - A number column against a text reads the text as a number; a text column
//   against a number compares as text. A text compared with a date field (a
//   comparison, a bound of BETWEEN, an item of IN) is read as a date
//   (dd.mm.yyyy, mm/dd/yyyy or yyyy-mm-dd).
// - A grouped query with aggregates over no rows gives one row of nulls
//   (COUNT 0); an ungrouped one always does.
// - Repeated output names get _1, _2 ...; "as S.X" names the column X.
// - Division gives a fraction for whole numbers too (7 / 2 is 3.5).
// - Numbers turn into text (CAST to CHAR, ||) as 1, 0.5, never 1.0; a date
//   or time has no text form: CAST of one to CHAR and || on one are refused.
// Parameters bind Values: dates as Value::date, texts as strings and so on;
// a whole float reads as text like a whole number ("5").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/tables/table.h"

namespace rt::sql {

// Column types of a result, as data sets build their fields from them.
enum class ColumnType { String, Memo, Float, Integer, SmallInt, Boolean, Date, Time, DateTime, Blob };

struct Column {
  std::string name;  // output name ("NAME_UKR", "NAME_UKR_1", "VIBR_GOD")
  ColumnType type = ColumnType::String;
  int size = 0;             // for String: the length
  std::string originTable;  // resolved path of the table of a plain column, else empty
  std::string originField;  // field name in that table, else empty
};

// Parameters by name (without the colon), e.g. {"KOD", Value::string("0301")}.
using Params = std::vector<std::pair<std::string, tables::Value>>;

struct Result {
  std::vector<Column> columns;
  std::vector<tables::Record> rows;
  int64_t rowsAffected = 0;  // INSERT, UPDATE, DELETE
};

// A failure of translation or execution. The message names the statement,
// the position and the token or file.
class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a session reaches the table files: by default the table engine
// (Table::exists, Table::open); tests put doubles in its place. Paths are
// resolved file-system paths.
struct TableProvider {
  std::function<bool(const std::string& path)> exists;
  std::function<std::unique_ptr<tables::Table>(const std::string& path, tables::OpenMode mode)> open;
};
TableProvider engineTableProvider();

// One SQL session; keeps its SQLite connection and caches between calls.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one statement with `folder` as the folder that relative table
  // references resolve against. Throws SqlError.
  Result execute(const std::string& statement, const std::string& folder, const Params& params = {});

  // Replaces the way table files are reached (and drops the caches).
  void setTableProvider(TableProvider provider);

  // Names of the parameters a statement uses, in order of first use.
  static std::vector<std::string> parameterNames(const std::string& statement);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide session that data sets share.
Session& defaultSession();

}  // namespace rt::sql
