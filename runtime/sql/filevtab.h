// The SQLite virtual-table module "rtfile" over the table files (internal
// to runtime/sql): what statements read in one pass ("c<id>") and what
// they write ("v<id>"), each created with its table's entry id as the
// module's argument.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/sql/copies.h"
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

}  // namespace rt::sql::detail
