#include "prep/kit/merge.h"

#include <unordered_map>
#include <unordered_set>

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

int BuiltRows::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fieldNames.size(); ++i)
    if (rt::text::equalsNoCase(fieldNames[i], name)) return static_cast<int>(i);
  return -1;
}

namespace {

struct KeyColumns {
  std::vector<int> saved;  // columns in the saved copy
  std::vector<int> table;  // columns in the table
};

KeyColumns keyColumns(const TempCopy& saved, const BuiltRows& table, const MergeKeys& keys) {
  KeyColumns k;
  for (const auto& n : keys.keys) {
    int s = saved.fieldIndex(n);
    int t = table.fieldIndex(n);
    if (s < 0 || t < 0) throw TableError("Field '" + n + "' not found");
    k.saved.push_back(s);
    k.table.push_back(t);
  }
  return k;
}

bool isKeep(const MergeKeys& keys, const std::string& name) {
  for (const auto& k : keys.keep)
    if (rt::text::equalsNoCase(k, name)) return true;
  return false;
}

// Copies the saved row's values into the table row, field by field of the
// saved copy, leaving non-null Keep fields.
void assignRow(const TempCopy& saved, const Record* savedRow, const BuiltRows& table, Record& row,
               const MergeKeys& keys) {
  for (std::size_t f = 0; f < saved.fields.size(); ++f) {
    int t = table.fieldIndex(saved.fields[f].name);
    if (t < 0) continue;
    if (isKeep(keys, saved.fields[f].name) && !row[t].isNull()) continue;
    row[t] = savedRow ? (*savedRow)[f] : Value::null();
  }
}

// The key values of a row as one text, so that rows are matched through a
// hash table: two rows give the same text exactly when every key value is
// the same (SameKeyValue: a whole number equals the float of its value).
std::string keyText(const Record& row, const std::vector<int>& columns) {
  std::string out;
  for (int c : columns) {
    const Value& v = row[static_cast<std::size_t>(c)];
    auto put = [&out](char tag, const void* p, std::size_t n) {
      out += tag;
      out.append(static_cast<const char*>(p), n);
    };
    switch (v.kind()) {
      case ValueKind::Null: out += 'Z'; break;
      case ValueKind::Float:
      case ValueKind::Integer: {
        double d = v.kind() == ValueKind::Float ? v.asFloat() : static_cast<double>(v.asInteger());
        if (d == 0) d = 0;  // -0 equals 0
        put('N', &d, sizeof d);
        break;
      }
      case ValueKind::String: {
        const std::size_t n = v.asString().size();
        put('S', &n, sizeof n);
        out += v.asString();
        break;
      }
      case ValueKind::Logical: out += v.asLogical() ? "LT" : "LF"; break;
      case ValueKind::Date: {
        const int32_t d = v.asDate();
        put('D', &d, sizeof d);
        break;
      }
      case ValueKind::Time: {
        const int32_t t = v.asTime();
        put('T', &t, sizeof t);
        break;
      }
      case ValueKind::DateTime: {
        const double d = v.asDateTime();
        put('W', &d, sizeof d);
        break;
      }
      case ValueKind::Bytes: {
        const std::size_t n = v.asBytes().size();
        put('B', &n, sizeof n);
        out += v.asBytes();
        break;
      }
    }
  }
  return out;
}

}  // namespace

namespace {

// MergeKeys::all: no saved row is left behind.
void mergeEverySavedRow(const TempCopy& saved, BuiltRows& table, const MergeKeys& keys, const KeyColumns& k) {
  std::vector<bool> taken(saved.rows.size(), false);
  if (!k.saved.empty()) {
    // The saved rows of each key value, in their order, the next one first.
    std::unordered_map<std::string, std::vector<std::size_t>> byKey;
    for (std::size_t s = saved.rows.size(); s-- > 0;) byKey[keyText(saved.rows[s], k.saved)].push_back(s);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const auto found = byKey.find(keyText(table.rows[r], k.table));
      if (found == byKey.end() || found->second.empty()) continue;
      const std::size_t s = found->second.back();
      found->second.pop_back();
      taken[s] = true;
      assignRow(saved, &saved.rows[s], table, table.rows[r], keys);
      table.changed[r] = true;
    }
  }
  for (std::size_t s = 0; s < saved.rows.size(); ++s) {
    if (taken[s]) continue;
    Record row(table.fieldNames.size());
    assignRow(saved, &saved.rows[s], table, row, keys);
    table.rows.push_back(std::move(row));
    table.changed.push_back(true);
  }
}

}  // namespace

void MergeSaved(const TempCopy& saved, BuiltRows& table, const MergeKeys& keys) {
  if (!saved.open) return;
  table.changed.resize(table.rows.size(), false);
  KeyColumns k = keyColumns(saved, table, keys);
  if (keys.all) return mergeEverySavedRow(saved, table, keys, k);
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
    // Each rebuilt row takes the first saved row with its key values.
    std::unordered_map<std::string, const Record*> first;
    for (const auto& s : saved.rows) first.emplace(keyText(s, k.saved), &s);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const auto found = first.find(keyText(table.rows[r], k.table));
      if (found == first.end()) continue;
      assignRow(saved, found->second, table, table.rows[r], keys);
      table.changed[r] = true;
    }
    return;
  }
  // An empty table gets the saved rows back, once per key value; rows with
  // an empty key field are dropped.
  std::unordered_set<std::string> present;
  for (const auto& s : saved.rows) {
    if (keyed) {
      bool nullKey = false;
      for (int c : k.saved) nullKey = nullKey || s[c].isNull();
      if (nullKey || !present.insert(keyText(s, k.saved)).second) continue;
    }
    Record row(table.fieldNames.size());
    assignRow(saved, &s, table, row, keys);
    table.rows.push_back(std::move(row));
    table.changed.push_back(true);
  }
}

}  // namespace prep
