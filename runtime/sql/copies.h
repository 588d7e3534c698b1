// The session's in-memory SQLite copies of tables and the entries of the
// tables it has open (internal to runtime/sql).
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/tables/table.h"

namespace rt::sql::detail {

// SQLite's column affinity for a field of the type.
const char* affinity(tables::FieldType t);
// Binds a value of the table engine to a statement's parameter; `keep` is
// SQLITE_STATIC where the text outlives the statement's step.
void bindValue(sqlite3_stmt* st, int i, const tables::Value& v, sqlite3_destructor_type keep = SQLITE_TRANSIENT);
// Binds a statement's parameter as the session binds it: as bindValue, a
// whole real as an integer (so that it reads "5" against a text, as the
// number 5 does).
void bindParameter(sqlite3_stmt* st, int i, const tables::Value& v);
// Whether bindParameter binds the real as an integer.
inline bool bindsAsInteger(double d) { return d == std::floor(d) && std::fabs(d) < 9e15; }

// A table a session has open, and what its statements read of it.
struct TableEntry {
  int id = 0;
  std::string path;
  // Kept open to see changes cheaply; from the first write on, the
  // read-write handle that writes, which sees its own writes without
  // reading the file again (a new handle reads the header and the
  // Paradox block chain).
  std::unique_ptr<tables::Table> reader;
  bool readWrite = false;
  std::vector<tables::FieldDef> fields;
  dev_t dev = 0;
  ino_t ino = 0;
  // Counts the openings of the entry (the fields read again): statements
  // translated against an earlier opening are translated again.
  uint64_t opened = 0;
  // The change stamp of the file when a statement last found it at its
  // path (by identity); the same stamp later means the same file there.
  uint64_t seenStamp = 0;
  bool seen = false;
  // "c<id>", what statements read: the copy of some of the fields
  // (cached), or the virtual table over the file (readVtab), or nothing.
  bool cached = false;
  bool readVtab = false;
  uint64_t cachedStamp = 0;       // the table's change stamp the copy holds
  tables::FieldSet copyFields;    // the fields the copy holds
  std::vector<int64_t> rowids;    // the copy's rowid of each row; empty: rowid = row + 1
  std::set<std::string> indexes;  // fields of the copy with an index
  bool vtab = false;              // the virtual table "v<id>" that statements write exists
  uint64_t lastUse = 0;
  int64_t reads = 0;   // statements that read the table
  int64_t writes = 0;  // statements that wrote it
};

// A statement's changes as the copy of the written table takes them after
// the commit (kept while `mirror` holds).
struct UpdatedRow {
  int64_t row;            // at the start
  tables::Record record;  // as stored
  tables::FieldSet kept;  // the fields the statement left as they were (none when empty)
};
struct TableChanges {
  bool mirror = false;
  std::vector<UpdatedRow> updated;
  std::vector<int64_t> removed;
  std::vector<tables::Record> appended;
};

// The copies ("c<id>") on one SQLite connection: made of the fields the
// statements named so far, indexed on the columns they look rows up by,
// and brought up to date with the session's own writes. Errors are
// SqlErrors naming `statement`, the statement being run.
class Copies {
 public:
  Copies(sqlite3* db, const std::string& statement) : db_(db), statement_(statement) {}
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;
  ~Copies() { finalizeKept(); }

  void exec(const std::string& sql) const;
  sqlite3_stmt* prepare(const std::string& sql) const;
  // The statements kept for the copies' changes and look-ups finalized
  // (before the connection closes).
  void finalizeKept() const;

  // Drops what statements read of the table ("c<id>": its copy or the
  // virtual table over its file).
  void dropRead(TableEntry& e) const;
  // That, and the virtual table it is written through ("v<id>").
  void dropAll(TableEntry& e) const;
  // Loads the copy of the given fields (the others are not in it) as the
  // table of change stamp `stamp` holds them.
  void load(TableEntry& e, tables::Table& source, const tables::FieldSet& fields, uint64_t stamp) const;
  // An index of the copy on the field (once).
  void index(TableEntry& e, const std::string& field) const;
  // One index over several fields (in this order).
  void index(TableEntry& e, const std::vector<std::string>& fields) const;
  // A committed statement's changes applied to the copy, which held the
  // `startRows` rows of the statement's start: false when they could not
  // be (the copy is left as it was then).
  bool apply(TableEntry& e, const TableChanges& changes, int64_t startRows) const;
  // The rows whose fields hold the values (each field its value), as the
  // copy holds them, in order; none when the copy cannot tell.
  std::optional<std::vector<int64_t>> rowsHolding(const TableEntry& e,
                                                  const std::vector<std::pair<std::size_t, sqlite3_value*>>& terms) const;
  // The same for values of statement parameters (bound by bindParameter).
  std::optional<std::vector<int64_t>> rowsHolding(const TableEntry& e,
                                                  const std::vector<std::pair<std::size_t, const tables::Value*>>& terms) const;

 private:
  // A statement of the text on the copy of entry `id` (0: of none),
  // prepared once and kept until the copy is dropped; reset after each use.
  sqlite3_stmt* kept(int id, const std::string& sql) const;
  // The same kept under a short key of the caller's (not SQL), its text
  // made by `sql()` only the first time.
  template <class Text>
  sqlite3_stmt* keptAs(int id, const std::string& key, const Text& sql) const;
  void dropKept(int id) const;
  // Runs a kept statement of no rows (SAVEPOINT, RELEASE ...).
  void run(const std::string& sql) const;
  // rowsHolding of the fields, `bind(statement, index, term)` binding each
  // term's value.
  template <class Bind>
  std::optional<std::vector<int64_t>> rowsWith(const TableEntry& e, const std::vector<std::size_t>& fields,
                                               const Bind& bind) const;

  sqlite3* db_;
  const std::string& statement_;
  mutable std::unordered_map<int, std::unordered_map<std::string, sqlite3_stmt*>> kept_;
};

}  // namespace rt::sql::detail
