// The SQLite virtual-table module "rtfile" over the table files (internal
// to runtime/sql): what statements read in one pass ("c<id>") and what
// they write ("v<id>"), each created with its table's entry id as the
// module's argument.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/sql/copies.h"
#include "runtime/sql/translator.h"
#include "runtime/tables/table.h"

namespace rt::sql::detail {

// The writes of the statement being run.
struct StatementWrites {
  TableEntry* entry = nullptr;      // the table written; null while none is
  tables::Table* table = nullptr;   // its read-write handle
  std::unique_ptr<tables::TableWrites> writes;
  int64_t changed = 0;   // rows changed so far
  int64_t appended = 0;  // rows appended so far
  int64_t startRows = 0;  // rows of the table at the start
  // The copy of the table holds its rows as the statement started.
  bool copyAtStart = false;
  TableChanges changes;  // for the copy, while it holds the rows
};

// What the virtual tables ask of their session.
class FileTableHost {
 public:
  // The entry of an id; null when there is none.
  virtual TableEntry* entryOf(int id) = 0;
  virtual StatementWrites& statementWrites() = 0;
  virtual const Copies& tableCopies() const = 0;
  // The table engine failed while SQLite read a virtual table.
  virtual void readFailed(const std::string& what) = 0;

 protected:
  ~FileTableHost() = default;
};

// Registers the module "rtfile" on the connection.
void registerFileTables(sqlite3* db, FileTableHost& host);

// Writes an UPDATE of the keyed shape (`Translation::KeyedUpdate`, its
// parameters' values in `params` by index) into the statement's writes as
// SQLite running it through the virtual table would: the rows that the
// copy of the table finds for the terms and that hold the terms' values in
// the file, each with the fields set and the others kept. Only where that
// is certain: the copy holds the rows as the statement started, and every
// value compares and is stored as it is (a text with a text field, a
// number with a number field; a set value of its field's kind or empty).
// False, with nothing written, where it is not; else true, with the table
// engine's message in `failure` when a read or write failed.
bool updateByKey(FileTableHost& host, const Translation::KeyedUpdate& update,
                 const std::vector<const tables::Value*>& params, std::string& failure);

}  // namespace rt::sql::detail
