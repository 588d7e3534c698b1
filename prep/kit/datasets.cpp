/*
 * Helpers for pages working on data sets: statements fed from the current row, checks of required
 * fields, and the search for duplicate keys after a post. The Require checks show their message
 * and throw Abort, which RunAction ends silently, so the user sees one box. CheckDuplicate reports
 * by taking the row back instead of throwing.
 */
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
  // The parameters are looped over after the text is set, since they come from it.
  for (int i = 0; i < q.ParamCount(); ++i) {
    rt::data::Param& p = q.Params(i);
    bool given = false;
    for (const auto& [name, v] : extra)
      if (rt::text::equalsNoCase(name, p.Name)) {
        // There is no break, so the last entry of extra with this name wins. A given value also
        // comes before a field of the same name.
        p.SetValue(v);
        given = true;
      }
    if (given) continue;
    // OLD_CODE reads the old value of field CODE. The length test leaves a parameter named just
    // "OLD_" as an ordinary field name.
    const bool old = p.Name.size() > 4 && rt::text::equalsNoCase(p.Name.substr(0, 4), "OLD_");
    Field& f = dataSet.FieldByName(old ? p.Name.substr(4) : p.Name);
    p.SetValue(old ? f.OldValue() : f.Value());
  }
}

}  // namespace

// Leaves the table closed, even if it was open. "/db/OBJ.DB" gives folder "/db" and table
// "OBJ.DB"; a bare name is looked for in the current folder.
void PointAtFile(rt::data::Table& table, const std::string& path) {
  if (table.Active()) table.Close();
  const auto slash = path.find_last_of('/');
  table.SetDatabaseName(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  table.SetTableName(slash == std::string::npos ? path : path.substr(slash + 1));
}

CloseAfter::~CloseAfter() {
  // An exception leaving a destructor would end the program, so a failed close is swallowed.
  try {
    if (data_.Active()) data_.Close();
  } catch (...) {
  }
}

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
  // The count is the first column of the first row; a result without rows counts as 0.
  const int64_t n = q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
  q.Close();
  return n;
}

Field& AddLookupField(DataSet& dataSet, const std::string& name, rt::data::FieldType type, int size,
                      const std::string& keyFields, DataSet& list, const std::string& listKeyFields,
                      const std::string& resultField) {
  Field& f = dataSet.AddField(name, type, size, rt::data::FieldKind::Lookup);
  f.KeyFields = keyFields;
  // Only the address is kept, so list must outlive the lookup field's use.
  f.LookupDataSet = &list;
  f.LookupKeyFields = listKeyFields;
  f.LookupResultField = resultField;
  return f;
}

void RequireNumber(DataSet& dataSet, const std::string& field, const std::string& message) {
  const Field& f = dataSet.FieldByName(field);
  // Null and zero are refused, a negative number passes; RequirePositive refuses that too.
  if (!f.IsNull() && f.AsFloat() != 0) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

void RequireText(DataSet& dataSet, const std::string& field, const std::string& message) {
  if (!dataSet.FieldByName(field).AsString().empty()) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

void RequireValue(DataSet& dataSet, const std::string& field, const std::string& message) {
  // Only null is refused here: a zero passes, unlike in RequireNumber.
  if (!dataSet.FieldByName(field).IsNull()) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

void RequirePositive(DataSet& dataSet, const std::string& field, const std::string& message) {
  const Field& f = dataSet.FieldByName(field);
  if (!f.IsNull() && f.AsFloat() > 0) return;
  ErrorBox(message);
  throw rt::data::Abort();
}

// Turns whatever the checks throw into Abort. The original error is dropped without a box, so
// checks must show their own message first.
void RunPostChecks(const std::function<void()>& checks) {
  try {
    checks();
  } catch (const rt::data::Abort&) {
    throw;
  } catch (...) {
    throw rt::data::Abort();
  }
}

namespace {

bool sameKey(const Variant& a, const Variant& b) {
  // Null equals nothing, not even another null, so rows with an empty key part are never
  // duplicates of each other.
  if (a.isNull() || b.isNull()) return false;
  // Two strings must match exactly, including case; other pairs go by the shared key comparison.
  if (a.kind() == rt::tables::ValueKind::String && b.kind() == rt::tables::ValueKind::String)
    return a.asString() == b.asString();
  return common::SameKeyValue(a, b);
}

}  // namespace

void CheckDuplicate(DataSet& dataSet, const std::vector<std::string>& keys, const std::string& message) {
  std::vector<Field*> fields;
  for (const auto& k : keys) fields.push_back(&dataSet.FieldByName(k));
  // The rows of the posted row's key counted where they are, every row,
  // also those the user's filter hides: the cursor moves (and the grid and
  // the details with it) only to take a duplicate back.
  const int rows = dataSet.CountRowsLike(dataSet.PostedBookmark(), fields, sameKey);
  // Other results go on to the walk below, which counts again for itself and alone decides.
  if (rows == 0 || rows == 1) return;
  const rt::data::Bookmark at = dataSet.GetBookmark();
  const rt::data::Bookmark posted = dataSet.PostedBookmark();
  dataSet.DisableControls();
  // Every row counts, also those the user's filter hides (the posted row
  // among them, when the cursor had to move on from it); the filter is on
  // again afterwards.
  const bool filtered = dataSet.Filtered();
  // Runs on both the normal and the failing way out. The filter returns before the cursor does,
  // and the bookmark is tested because taking a row back may have made it invalid.
  const auto restore = [&] {
    if (filtered && !dataSet.Filtered()) dataSet.SetFiltered(true);
    if (dataSet.BookmarkValid(at)) dataSet.GotoBookmark(at);
    dataSet.EnableControls();
  };
  bool duplicate = false;
  try {
    if (filtered) dataSet.SetFiltered(false);
    if (dataSet.BookmarkValid(posted)) dataSet.GotoBookmark(posted);
    std::vector<Variant> values;
    // The key is copied out because the fields follow the cursor during the walk.
    for (Field* f : fields) values.push_back(f->Value());
    const rt::data::Bookmark row = dataSet.GetBookmark();
    int count = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
      bool same = true;
      for (std::size_t i = 0; i < fields.size() && same; ++i) same = sameKey(fields[i]->Value(), values[i]);
      if (same) ++count;
    }
    // RevertRecord works on the current row, so the cursor must be back on the posted one.
    if (dataSet.BookmarkValid(row)) dataSet.GotoBookmark(row);
    // The posted row counts itself: keys 5, 7, 5 with a 5 just posted give 2, a duplicate, while a
    // unique 7 gives 1.
    duplicate = count > 1;
    if (duplicate) {
      // The box first, then the posted row's change taken back.
      ErrorBox(message);
      dataSet.RevertRecord();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// A duplicate is still shown and taken back; only errors thrown on the way are swallowed.
void CheckDuplicateQuietly(DataSet& dataSet, const std::vector<std::string>& keys, const std::string& message) {
  try {
    CheckDuplicate(dataSet, keys, message);
  } catch (...) {
  }
}

bool Editing(const DataSet& dataSet) {
  return dataSet.State() == rt::data::DataSetState::Edit || dataSet.State() == rt::data::DataSetState::Insert;
}

void EditRow(DataSet& dataSet) {
  // A row being inserted stays in Insert, and an edit already begun is not started again.
  if (!Editing(dataSet)) dataSet.Edit();
}

}  // namespace prep
