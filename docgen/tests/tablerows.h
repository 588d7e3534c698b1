// Test support for the table routines: rows of the system's Paradox tables
// written or changed by field name, with the values as the user sees them
// (texts held in the stored form).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/layout.h"
#include "common/layouts.h"
#include "common/storedtext.h"
#include "runtime/tables/table.h"

namespace docgen::testing {

using Row = std::vector<std::pair<std::string, std::string>>;

inline size_t fieldAt(const rt::tables::Table& t, const std::string& name) {
  const auto& fields = t.fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return i;
  throw std::logic_error("no field " + name + " in " + t.path());
}

inline rt::tables::Value valueOf(const rt::tables::FieldDef& field, const std::string& text) {
  const bool isText = field.type == rt::tables::FieldType::String || field.type == rt::tables::FieldType::Memo;
  return common::ParseValue(isText ? common::EncodeStoredText(text) : text, field);
}

// The fields of `row` set in `r` (the others kept).
inline void setFields(const rt::tables::Table& t, rt::tables::Record& r, const Row& row) {
  for (const auto& [name, text] : row) {
    const size_t i = fieldAt(t, name);
    r[i] = valueOf(t.fields()[i], text);
  }
}

// A record of the table from field names and shown texts.
inline rt::tables::Record record(const rt::tables::Table& t, const Row& row) {
  rt::tables::Record r(t.fields().size());
  setFields(t, r, row);
  return r;
}

// The table written anew (with its memo file) in its declared layout, with
// these rows.
inline void writeRows(const std::string& path, const std::vector<Row>& rows) {
  const std::string base = path.substr(0, path.size() - 3);
  std::filesystem::remove(base + ".DB");
  std::filesystem::remove(base + ".MB");
  const auto fields = common::GetLayout(std::filesystem::path(path).filename().string()).fieldDefs();
  rt::tables::Table::create(path, fields);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (const auto& row : rows) t->append(record(*t, row));
}

// Every row whose `field` holds the value shown as `text` gets the values of
// `row`.
inline void updateRows(const std::string& path, const std::string& field, const std::string& text, const Row& row) {
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  const size_t at = fieldAt(*t, field);
  const rt::tables::Value wanted = valueOf(t->fields()[at], text);
  for (int64_t i = 0; i < t->recordCount(); ++i) {
    rt::tables::Record r = t->read(i);
    if (!(r[at] == wanted)) continue;
    setFields(*t, r, row);
    t->update(i, r);
  }
}

}  // namespace docgen::testing
