#include "prep/kit/datasets.h"

#include <filesystem>

#include "common/values.h"
#include "prep/kit/actions.h"
#include "runtime/data/query.h"
#include "runtime/text/strings.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::Variant;

namespace {

// The statement in the data set's folder with its parameters: a field's
// current value, OLD_X the value of field X as read, or the value given in
// `extra`.
void prepare(rt::data::Query& q, const std::string& sql, DataSet& dataSet, const NamedValues& extra) {
  q.SetDatabaseName(dataSet.DatabaseFolder());
  q.SQL.SetText(sql);
  for (int i = 0; i < q.ParamCount(); ++i) {
    rt::data::Param& p = q.Params(i);
    bool given = false;
    for (const auto& [name, v] : extra)
      if (rt::text::equalsNoCase(name, p.Name)) {
        p.SetValue(v);
        given = true;
      }
    if (given) continue;
    const bool old = p.Name.size() > 4 && rt::text::equalsNoCase(p.Name.substr(0, 4), "OLD_");
    Field& f = dataSet.FieldByName(old ? p.Name.substr(4) : p.Name);
    p.SetValue(old ? f.OldValue() : f.Value());
  }
}

}  // namespace

int64_t RunStatement(const std::string& sql, DataSet& dataSet, const NamedValues& extra) {
  rt::data::Query q;
  prepare(q, sql, dataSet, extra);
  q.ExecSQL();
  return q.RowsAffected();
}

int64_t CountRows(const std::string& sql, DataSet& dataSet, const NamedValues& extra) {
  rt::data::Query q;
  prepare(q, sql, dataSet, extra);
  q.Open();
  const int64_t n = q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
  q.Close();
  return n;
}

Field& AddLookupField(DataSet& dataSet, const std::string& name, rt::data::FieldType type, int size,
                      const std::string& keyFields, DataSet& list, const std::string& listKeyFields,
                      const std::string& resultField) {
  Field& f = dataSet.AddField(name, type, size, rt::data::FieldKind::Lookup);
  f.KeyFields = keyFields;
  f.LookupDataSet = &list;
  f.LookupKeyFields = listKeyFields;
  f.LookupResultField = resultField;
  return f;
}

void RequireNumber(DataSet& dataSet, const std::string& field, const std::string& message) {
  const Field& f = dataSet.FieldByName(field);
  if (!f.IsNull() && f.AsFloat() != 0) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

void RequireText(DataSet& dataSet, const std::string& field, const std::string& message) {
  if (!dataSet.FieldByName(field).AsString().empty()) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

namespace {

bool sameKey(const Variant& a, const Variant& b) {
  if (a.isNull() || b.isNull()) return false;
  if (a.kind() == rt::tables::ValueKind::String && b.kind() == rt::tables::ValueKind::String)
    return a.asString() == b.asString();
  return common::SameKeyValue(a, b);
}

}  // namespace

void CheckDuplicate(DataSet& dataSet, const std::vector<std::string>& keys, const std::string& message) {
  std::vector<Field*> fields;
  std::vector<Variant> values;
  for (const auto& k : keys) {
    fields.push_back(&dataSet.FieldByName(k));
    values.push_back(fields.back()->Value());
  }
  const rt::data::Bookmark at = dataSet.GetBookmark();
  dataSet.DisableControls();
  int count = 0;
  try {
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
      bool same = true;
      for (std::size_t i = 0; i < fields.size() && same; ++i) same = sameKey(fields[i]->Value(), values[i]);
      if (same) ++count;
    }
    dataSet.GotoBookmark(at);
  } catch (...) {
    dataSet.EnableControls();
    throw;
  }
  dataSet.EnableControls();
  if (count > 1) {
    ErrorBox(message);
    dataSet.RevertRecord();
  }
}

bool Editing(const DataSet& dataSet) {
  return dataSet.State() == rt::data::DataSetState::Edit || dataSet.State() == rt::data::DataSetState::Insert;
}

void EditRow(DataSet& dataSet) {
  if (!Editing(dataSet)) dataSet.Edit();
}

void PointAtFile(rt::data::Table& table, const std::string& path) {
  if (table.Active()) table.Close();
  const std::filesystem::path p(path);
  table.SetDatabaseName(p.parent_path().string());
  table.SetTableName(p.filename().string());
}

CloseAfter::~CloseAfter() {
  try {
    if (data.Active()) data.Close();
  } catch (...) {
  }
}

}  // namespace prep
