/*
 * Merges the values of a saved table copy into the rows of the rebuilt table, working purely on
 * records in memory. MergeSaved first turns the key names into pairs of column indexes, then takes
 * one of two paths: a table that has rows gets them matched and edited in place, an empty one gets
 * saved rows appended. Both paths compare keys through SameKeyValue and copy through assignRow,
 * which pairs fields by name, so the two layouts may differ in order and content. The changed
 * flags run parallel to the rows and must stay the same length. ConvertForField is not called by
 * the merge, so a copied value keeps its saved kind.
 */
#include "prep/shell/merge.h"

#include <cmath>

#include "runtime/text/strings.h"

namespace prep {

using rt::tables::Record;
using rt::tables::TableError;
using rt::tables::Value;
using rt::tables::ValueKind;

int TempCopy::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (rt::text::equalsNoCase(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

void TempCopy::clear() {
  open = false;
  fields.clear();
  rows.clear();
}

int MergeRows::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fieldNames.size(); ++i)
    if (rt::text::equalsNoCase(fieldNames[i], name)) return static_cast<int>(i);
  return -1;
}

bool SameKeyValue(const Value& a, const Value& b) {
  if (a.kind() == b.kind()) return a == b;
  auto num = [](const Value& v, double& out) {
    if (v.kind() == ValueKind::Float) out = v.asFloat();
    else if (v.kind() == ValueKind::Integer) out = static_cast<double>(v.asInteger());
    else return false;
    return true;
  };
  double x = 0, y = 0;
  // Integer 5 and Float 5.0 both become 5.0 and match. A string beside a number makes num return
  // false, so text "5" does not equal 5.
  return num(a, x) && num(b, y) && x == y;
}

Value ConvertForField(const Value& v, rt::tables::FieldType type) {
  ValueKind want = rt::tables::valueKindOf(type);
  if (v.isNull() || v.kind() == want) return v;
  if (want == ValueKind::Float && v.kind() == ValueKind::Integer) return Value::real(static_cast<double>(v.asInteger()));
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Infinities and NaN have
  // no whole counterpart and are returned unchanged.
  if (want == ValueKind::Integer && v.kind() == ValueKind::Float && std::isfinite(v.asFloat()))
    return Value::integer(static_cast<int64_t>(std::llround(v.asFloat())));
  return v;
}

namespace {

struct KeyColumns {
  std::vector<int> saved;  // columns in the saved copy
  std::vector<int> table;  // columns in the table
};

KeyColumns keyColumns(const TempCopy& saved, const MergeRows& table, const MergeKeys& keys) {
  KeyColumns k;
  std::vector<std::string> names;
  // The nesting makes the first empty name end the list: with key and key3 filled but key2 empty,
  // key alone is used.
  if (!keys.key.empty()) {
    names.push_back(keys.key);
    if (!keys.key2.empty()) {
      names.push_back(keys.key2);
      if (!keys.key3.empty()) names.push_back(keys.key3);
    }
  }
  for (const auto& n : names) {
    int s = saved.fieldIndex(n);
    int t = table.fieldIndex(n);
    if (s < 0 || t < 0) throw TableError("Field '" + n + "' not found");
    k.saved.push_back(s);
    k.table.push_back(t);
  }
  return k;
}

bool isKeep(const MergeKeys& keys, const std::string& name) {
  for (const std::string* k : {&keys.keep1, &keys.keep2, &keys.keep3})
    if (!k->empty() && rt::text::equalsNoCase(*k, name)) return true;
  return false;
}

// Copies the saved row's values into the table row, field by field of the
// saved copy, leaving non-null Keep fields.
void assignRow(const TempCopy& saved, const Record* savedRow, const MergeRows& table, Record& row,
               const MergeKeys& keys) {
  for (std::size_t f = 0; f < saved.fields.size(); ++f) {
    int t = table.fieldIndex(saved.fields[f].name);
    if (t < 0) continue;
    // A Keep field that is null in the rebuilt row is still filled from the copy.
    if (isKeep(keys, saved.fields[f].name) && !row[t].isNull()) continue;
    row[t] = savedRow ? (*savedRow)[f] : Value::null();
  }
}

}  // namespace

void MergeSaved(const TempCopy& saved, MergeRows& table, const MergeKeys& keys) {
  if (!saved.open) return;
  table.changed.resize(table.rows.size(), false);
  // Missing key fields throw here, before a row has been edited.
  KeyColumns k = keyColumns(saved, table, keys);
  const bool keyed = !k.saved.empty();
  if (!table.rows.empty()) {
    if (!keyed) {
      // One rebuilt row without a key takes the saved copy's current (last)
      // row; several rows without a key cannot be matched.
      if (table.rows.size() == 1) {
        const Record* last = saved.rows.empty() ? nullptr : &saved.rows.back();
        assignRow(saved, last, table, table.rows[0], keys);
        table.changed[0] = true;
      }
      return;
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const Record* found = nullptr;
      // The first saved row with the key wins; later duplicates are ignored, and several table
      // rows may take the same saved row.
      for (const auto& s : saved.rows) {
        bool match = true;
        for (std::size_t i = 0; i < k.saved.size() && match; ++i)
          match = SameKeyValue(s[k.saved[i]], table.rows[r][k.table[i]]);
        if (match) {
          found = &s;
          break;
        }
      }
      if (!found) continue;
      assignRow(saved, found, table, table.rows[r], keys);
      table.changed[r] = true;
    }
    return;
  }
  for (const auto& s : saved.rows) {
    if (keyed) {
      bool nullKey = false;
      for (int c : k.saved) nullKey = nullKey || s[c].isNull();
      if (nullKey) continue;
      bool present = false;
      // table.rows grows during the outer loop, so this also drops repeats within the copy: saved
      // keys 1, 2, 1 append two rows.
      for (const auto& row : table.rows) {
        bool match = true;
        for (std::size_t i = 0; i < k.saved.size() && match; ++i) match = SameKeyValue(s[k.saved[i]], row[k.table[i]]);
        if (match) {
          present = true;
          break;
        }
      }
      if (present) continue;
    }
    Record row(table.fieldNames.size());
    assignRow(saved, &s, table, row, keys);
    table.rows.push_back(std::move(row));
    table.changed.push_back(true);
  }
}

}  // namespace prep
