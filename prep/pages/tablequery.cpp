/*
 * Reads one table file into the rows of a data set and changes rows of such files by key. A
 * TableQuery declares its columns, then copies the records that pass its one filter, so later
 * writes to the file show only after it is opened again. The write functions work past the data
 * set, each opening the file anew; CurrentValues and OldValues collect the name and value lists
 * they take from a data set's current row.
 */
#include "prep/pages/tablequery.h"

#include "prep/shell/fileops.h"
#include "prep/shell/merge.h"
#include "runtime/data/textfmt.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace prep::pages {

namespace tb = rt::tables;
using rt::data::FieldType;

namespace {

FieldType dataType(tb::FieldType t) {
  switch (t) {
    case tb::FieldType::String: return FieldType::String;
    case tb::FieldType::Memo:
    case tb::FieldType::FmtMemo: return FieldType::Memo;
    case tb::FieldType::Float:
    case tb::FieldType::Bcd: return FieldType::Float;
    case tb::FieldType::Currency: return FieldType::Currency;
    case tb::FieldType::Integer: return FieldType::Integer;
    case tb::FieldType::SmallInt: return FieldType::SmallInt;
    case tb::FieldType::AutoInc: return FieldType::AutoInc;
    case tb::FieldType::Logical: return FieldType::Boolean;
    case tb::FieldType::Date: return FieldType::Date;
    case tb::FieldType::Time: return FieldType::Time;
    case tb::FieldType::Timestamp: return FieldType::DateTime;
    default: return FieldType::Blob;
  }
}

// Gives the text that the filter compares with WhereValue. Null and the kinds not listed become
// empty text, so an empty WhereValue selects records whose field is null.
std::string valueText(const tb::Value& v) {
  switch (v.kind()) {
    case tb::ValueKind::String: return v.asString();
    case tb::ValueKind::Float: return tb::numberText(v.asFloat());
    case tb::ValueKind::Integer: return std::to_string(v.asInteger());
    default: return {};
  }
}

bool sameName(const std::string& a, const std::string& b) { return rt::data::fmt::sameTextNoCase(a, b); }

// The record's value for a field, brought to the field's kind and width.
tb::Value forField(const tb::FieldDef& f, const tb::Value& v) {
  // The conversion comes before the cut, so a number put into a text field is held to the field's
  // width too. A width of 0 means no cut.
  tb::Value r = ConvertForField(v, f.type);
  if (f.type == tb::FieldType::String && r.kind() == tb::ValueKind::String && f.size > 0)
    r = tb::Value::string(rt::data::fmt::cutToChars(r.asString(), f.size));
  return r;
}

void assign(const tb::Table& t, tb::Record& r, const NamedValues& values) {
  for (const auto& [name, value] : values) {
    const int i = t.fieldIndex(name);
    // A name the table lacks is passed over, so one list of values can serve tables with fewer
    // fields.
    if (i >= 0) r[static_cast<std::size_t>(i)] = forField(t.fields()[static_cast<std::size_t>(i)], value);
  }
}

// Tells whether a record meets all parts of the key. An empty key sets no condition and matches
// every record, so callers that update or delete must pass at least one field.
bool matches(const tb::Table& t, const tb::Record& r, const NamedValues& key) {
  for (const auto& [name, value] : key) {
    const int i = t.fieldIndex(name);
    // Unlike in assign, an unknown name is an error here: ignoring a part of the key would let
    // more records match than were meant.
    if (i < 0) throw tb::TableError(t.path() + ": field '" + name + "' not found");
    // A null in the key matches nothing, not even a null field.
    if (value.isNull()) return false;
    const tb::Value& have = r[static_cast<std::size_t>(i)];
    if (have.kind() == tb::ValueKind::String && value.kind() == tb::ValueKind::String) {
      if (have.asString() != value.asString()) return false;
    } else if (!SameKeyValue(have, ConvertForField(value, t.fields()[static_cast<std::size_t>(i)].type))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TableQuery::FilePath() const { return RealPath(DatabaseName + "\\" + TableName); }

// Looks a column up by the name it is shown under, ignoring case: with field "TCODE" shown as
// "LUP", "lup" gives "TCODE". A name not found comes back unchanged.
std::string TableQuery::SourceField(const std::string& name) const {
  for (const auto& [field, as] : Columns)
    if (sameName(as.empty() ? field : as, name)) return field;
  return name;
}

void TableQuery::InternalOpen() {
  auto t = tb::Table::open(FilePath(), tb::OpenMode::ReadOnly);
  std::vector<int> source;
  std::vector<rt::data::FieldDef> defs;
  auto addColumn = [&](int i, const std::string& as) {
    const auto& f = t->fields()[static_cast<std::size_t>(i)];
    rt::data::FieldDef d;
    d.Name = as.empty() ? f.name : as;
    d.DataType = dataType(f.type);
    d.Size = f.type == tb::FieldType::String ? f.size : 0;
    d.Decimals = f.decimals;
    defs.push_back(d);
    // defs and source grow together, so value k of a row is taken from file field source[k].
    source.push_back(i);
  };
  if (Columns.empty()) {
    for (int i = 0; i < static_cast<int>(t->fields().size()); ++i) addColumn(i, {});
  } else {
    for (const auto& [field, as] : Columns) {
      const int i = t->fieldIndex(field);
      if (i < 0) throw rt::data::DatabaseError(TableName + ": field '" + field + "' not found");
      addColumn(i, as);
    }
  }
  // The filter field is sought in the file, not in Columns, so it need not be shown; -1 means no
  // filter.
  int where = -1;
  if (!WhereField.empty()) {
    where = t->fieldIndex(WhereField);
    if (where < 0) throw rt::data::DatabaseError(TableName + ": field '" + WhereField + "' not found");
  }
  defineColumns(defs);
  // Runs before the scan, when the fields exist but no row of this opening has been added.
  if (OnFieldsCreated) OnFieldsCreated(*this);
  t->scan([&](int64_t, const tb::Record& r) {
    if (where >= 0 && valueText(r[static_cast<std::size_t>(where)]) != WhereValue) return true;
    rt::data::Record values;
    values.reserve(source.size());
    for (int i : source) values.push_back(r[static_cast<std::size_t>(i)]);
    addRow(std::move(values));
    return true;
  });
}

int InsertRow(const std::string& path, const NamedValues& values) {
  auto t = tb::Table::open(RealPath(path), tb::OpenMode::ReadWrite);
  tb::Record r(t->fields().size());
  assign(*t, r, values);
  t->append(r);
  return 1;
}

int UpdateRows(const std::string& path, const NamedValues& key, const NamedValues& values) {
  auto t = tb::Table::open(RealPath(path), tb::OpenMode::ReadWrite);
  int count = 0;
  const int64_t n = t->recordCount();
  for (int64_t i = 0; i < n; ++i) {
    tb::Record r = t->read(i);
    if (!matches(*t, r, key)) continue;
    // Assigned after the match, so values may change the key fields themselves, as when OldValues
    // gives the key and CurrentValues the new content.
    assign(*t, r, values);
    t->update(i, r);
    ++count;
  }
  return count;
}

int DeleteRows(const std::string& path, const NamedValues& key) {
  auto t = tb::Table::open(RealPath(path), tb::OpenMode::ReadWrite);
  int count = 0;
  const int64_t n = t->recordCount();
  int64_t i = 0;
  // k counts the records examined, i is the position read. A removal moves the next record to i,
  // so i stays: if record 1 of 0, 1 and 2 goes, the former record 2 is read at 1.
  for (int64_t k = 0; k < n; ++k) {
    if (matches(*t, t->read(i), key)) {
      t->remove(i);
      ++count;
    } else {
      ++i;
    }
  }
  return count;
}

NamedValues CurrentValues(rt::data::DataSet& ds, const std::vector<std::string>& fields) {
  NamedValues out;
  for (const auto& f : fields) out.emplace_back(f, ds.FieldByName(f).Value());
  return out;
}

// The values from before the pending edit, which still find the row in the file after the user has
// changed its key.
NamedValues OldValues(rt::data::DataSet& ds, const std::vector<std::string>& fields) {
  NamedValues out;
  for (const auto& f : fields) out.emplace_back(f, ds.FieldByName(f).OldValue());
  return out;
}

}  // namespace prep::pages
