// The table rebuild that keeps entered data: the rows of a table are copied
// aside (TempCopy), the table is re-created and filled again, and the saved
// values are merged back by their key fields.
#pragma once

#include <string>
#include <vector>

#include "runtime/tables/table.h"

namespace prep {

// The in-memory copy of a table between CopyToTemp and MergeFromTemp.
struct TempCopy {
  bool open = false;
  std::vector<rt::tables::FieldDef> fields;
  std::vector<rt::tables::Record> rows;
  int fieldIndex(const std::string& name) const;  // without letter case; -1 when absent
  void clear();
};

// Rows of the rebuilt table as the merge sees them; the merge edits them in
// place and appends new ones.
struct BuiltRows {
  std::vector<std::string> fieldNames;
  std::vector<rt::tables::Record> rows;
  std::vector<bool> changed;  // per row: edited or appended by the merge
  int fieldIndex(const std::string& name) const;
};

struct MergeKeys {
  std::vector<std::string> keys;  // the key fields, any number; none: no key
  std::vector<std::string> keep;  // fields whose freshly built value wins when not null
  // Every saved row comes back: each rebuilt row takes the first saved row
  // of its key values that no rebuilt row before it took (without key
  // fields none), and the saved rows left over are appended in their order,
  // those with an empty or a repeated key too.
  bool all = false;
};

// Merges the saved rows into the rebuilt rows (nothing when the copy is not
// open). Throws rt::tables::TableError when a key field is missing from the
// saved copy or from the table.
void MergeSaved(const TempCopy& saved, BuiltRows& table, const MergeKeys& keys);

}  // namespace prep
