// The translator from the desktop engine's SQL dialect to SQLite SQL.
// Internal to runtime/sql; the session (sql.cpp) drives it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sql/sql.h"
#include "runtime/tables/table.h"

namespace rt::sql::detail {

enum class TokKind { Ident, DQuoted, SQuoted, Number, Param, Op, End };

struct Token {
  TokKind kind = TokKind::End;
  std::string text;  // identifier/operator as written; string contents unquoted
  size_t pos = 0;    // byte offset in the statement
};

// Splits a statement into tokens; throws SqlError on a broken token.
std::vector<Token> tokenize(const std::string& statement);

// "at line L, column C" of a byte offset (columns count characters).
std::string positionText(const std::string& statement, size_t pos);
// The message of a translation or execution error.
std::string errorText(const std::string& statement, size_t pos, const std::string& what);

// What the translator needs to know about the table files.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The id of the table a reference names (as spelled in the statement,
  // e.g. "DOZVIL\VIBR.DB" or CITY.DBF). Throws SqlError (missing file).
  virtual int table(const std::string& spelled, size_t pos) = 0;
  virtual const std::vector<tables::FieldDef>& fields(int id) = 0;
};

// An identifier quoted for SQLite text.
std::string quoteIdent(const std::string& s);

// SQLite names of a table: its cached copy and its writable virtual table.
std::string cacheName(int id);
std::string vtabName(int id);

struct OutputColumn {
  std::string name;
  bool typed = false;  // type known from the statement
  ColumnType type = ColumnType::String;
  int size = 0;
  int tableId = -1;  // plain column: its table and field
  std::string field;
};

struct Translation {
  enum class Kind { Select, Insert, Update, Delete } kind = Kind::Select;
  std::string sql;
  // A grouped aggregate over no rows gives one row of nulls: this text
  // (without GROUP BY) yields that row when the grouped query yields none.
  // Empty when not applicable.
  std::string emptyGroupSql;
  std::vector<std::string> params;  // the name of ?1, ?2 ...
  // The tables read ("c<id>"), once for each reference of the statement.
  std::vector<int> readTables;
  int writeTable = -1;  // INSERT/UPDATE/DELETE target ("v<id>")
  // Of the references, the tables read in one pass: the first table of a
  // FROM of the statement itself (not of a sub-query) whose other tables
  // are LEFT JOINed to it.
  std::vector<int> readOnce;
  // Of each table, the fields the statement names (by field index).
  std::map<int, tables::FieldSet> fieldsUsed;
  // Join keys worth an index (table, field): the columns of the inner
  // table of a LEFT JOIN, both sides of other joins.
  std::vector<std::pair<int, std::string>> indexHints;
  // Join keys of one table that an ON clause names together (table,
  // fields): worth one index over them all, since each of them alone may
  // repeat across many rows (a code numbered anew under each source).
  std::vector<std::pair<int, std::vector<std::string>>> keyHints;
  std::vector<OutputColumn> columns;                     // SELECT only
  // An UPDATE that sets fields to parameters where fields equal parameters,
  // the terms joined by AND (an update object's statement: SET A = :A
  // WHERE K = :OLD_K): its fields and the indexes of their parameters in
  // `params`, so that its rows can be found by the table's copy and
  // written without SQLite running it. None for any other statement.
  struct KeyedUpdate {
    std::vector<std::pair<size_t, size_t>> sets;   // field, parameter
    std::vector<std::pair<size_t, size_t>> terms;  // field, parameter
  };
  std::optional<KeyedUpdate> keyedUpdate;
};

Translation translate(const std::string& statement, Resolver& resolver);

// Parameter names in order of first use (without the colon).
std::vector<std::string> parameterNames(const std::string& statement);

// Type of a value kind/field type as result columns carry it.
ColumnType columnTypeOf(tables::FieldType t);

}  // namespace rt::sql::detail
