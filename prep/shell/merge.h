// The table rebuild that keeps entered data: the rows of a table are copied
// aside (TempCopy), the table is re-created and filled again, and the saved
// values are merged back by up to three key fields.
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
struct MergeRows {
  std::vector<std::string> fieldNames;
  std::vector<rt::tables::Record> rows;
  std::vector<bool> changed;  // per row: edited or appended by the merge
  int fieldIndex(const std::string& name) const;
};

struct MergeKeys {
  std::string key, key2, key3;     // key fields; key2 only with key, key3 only with key2
  std::string keep1, keep2, keep3; // fields whose freshly built value wins when not null
};

// Merges the saved rows into the rebuilt rows (nothing when the copy is not
// open). Throws rt::tables::TableError when a key field is missing from the
// saved copy or from the table.
void MergeSaved(const TempCopy& saved, MergeRows& table, const MergeKeys& keys);

// Two values equal for a key comparison: exact, with whole numbers and
// floats of the same value equal.
bool SameKeyValue(const rt::tables::Value& a, const rt::tables::Value& b);

// The value converted for a field of the given type where the kinds differ
// by number representation only (whole number into a float field and back).
rt::tables::Value ConvertForField(const rt::tables::Value& v, rt::tables::FieldType type);

}  // namespace prep
