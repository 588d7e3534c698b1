/*
 * Runs SQL text through a session and keeps the result as the columns and rows of a data set.
 * Opening, refreshing, executing and reading the field definitions all pass the text, folder_ and
 * boundParams() to session().execute(), and turn SqlError and TableError into DatabaseError. A
 * change of the SQL lines reaches sqlChanged(), which rebuilds params_; a move of the master
 * reaches masterChanged() through MasterLink, which closes and opens the query. link_ stays
 * registered with master_ until another source is set, the source dies or the query is destroyed.
 */
#include "runtime/data/query.h"

#include "runtime/data/textfmt.h"
#include "runtime/sql/sql.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace rt::data {

namespace {

// The switch has no default: a column type without a case here ends at the last return and becomes
// a String field.
FieldType fromColumn(sql::ColumnType t) {
  using C = sql::ColumnType;
  switch (t) {
    case C::String: return FieldType::String;
    case C::Memo: return FieldType::Memo;
    case C::Float: return FieldType::Float;
    case C::Integer: return FieldType::Integer;
    case C::SmallInt: return FieldType::SmallInt;
    case C::Boolean: return FieldType::Boolean;
    case C::Date: return FieldType::Date;
    case C::Time: return FieldType::Time;
    case C::DateTime: return FieldType::DateTime;
    case C::Blob: return FieldType::Blob;
  }
  return FieldType::String;
}

// For a query named Q1 the message "x" becomes "Q1: x"; without a name it stays "x".
std::string named(const std::string& name, const std::string& msg) { return name.empty() ? msg : name + ": " + msg; }

}  // namespace

// Null and the empty string both give "", so only IsNull() tells them apart.
std::string Param::AsString() const {
  switch (value_.kind()) {
    case tables::ValueKind::Null: return {};
    case tables::ValueKind::String: return value_.asString();
    case tables::ValueKind::Float: return fmt::floatToStr(value_.asFloat());
    case tables::ValueKind::Integer: return std::to_string(value_.asInteger());
    case tables::ValueKind::Logical: return value_.asLogical() ? "True" : "False";
    case tables::ValueKind::Date: return fmt::dateToStr(value_.asDate());
    case tables::ValueKind::Time: return fmt::timeToStr(value_.asTime());
    case tables::ValueKind::DateTime: return fmt::dateTimeToStr(value_.asDateTime());
    case tables::ValueKind::Bytes: return value_.asBytes();
  }
  return {};
}

// A change of a single master field does not run the query again; RecordChanged() passes on only a
// null field, which stands for the whole record.
class Query::MasterLink : public DataLink {
 public:
  explicit MasterLink(Query& q) : q_(q) {}
  void DataSetChanged() override { q_.masterChanged(); }
  void RecordChanged(Field* f) override {
    if (!f) q_.masterChanged();
  }
  void Scrolled(int) override { q_.masterChanged(); }
  bool IsDetail() const override { return true; }
  void SourceDestroyed(DataSource* s) override {
    // Forgetting the source here keeps ~Query() and SetDataSource() from calling RemoveLink() on a
    // destroyed object. The rows already read stay.
    if (q_.master_ == s) q_.master_ = nullptr;
  }

 private:
  Query& q_;
};

Query::Query() : link_(std::make_unique<MasterLink>(*this)) {
  SQL.OnChange = [this] { sqlChanged(); };
}

Query::~Query() {
  // The handler captures this, so it is cut before the members go. The link is removed while link_
  // still exists.
  SQL.OnChange = nullptr;
  if (master_) master_->RemoveLink(link_.get());
}

sql::Session& Query::session() const { return session_ ? *session_ : sql::defaultSession(); }

void Query::SetDatabaseName(const std::string& folder) {
  checkInactive();
  folder_ = folder;
}

void Query::sqlChanged() {
  // The rows belong to the old text, so they go before the parameters are rebuilt. If the names
  // cannot be read, the new parameter list is empty.
  Close();
  prepared_ = false;
  std::vector<std::string> names;
  try {
    names = sql::Session::parameterNames(SQL.Text());
  } catch (const std::exception&) {
    // the text is refused when the query runs
  }
  // Built aside because FindParam() still searches the old params_ for values to carry over.
  std::vector<Param> next;
  for (auto& n : names) {
    bool dup = false;
    for (auto& p : next)
      if (text::equalsNoCase(p.Name, n)) dup = true;
    // Names differing only in case are one parameter: of :Id and :ID the first spelling stays.
    if (dup) continue;
    Param p(n);
    // The copy brings the value and the bound flag; the name is then set to the spelling of the
    // new text.
    if (Param* old = FindParam(n)) p = *old;
    p.Name = n;
    next.push_back(std::move(p));
  }
  params_ = std::move(next);
}

Param* Query::FindParam(const std::string& name) {
  for (auto& p : params_)
    if (text::equalsNoCase(p.Name, name)) return &p;
  return nullptr;
}

Param& Query::ParamByName(const std::string& name) {
  Param* p = FindParam(name);
  if (!p) throw DatabaseError(named(Name, "Parameter '" + name + "' not found"));
  return *p;
}

// A parameter emptied with Clear() counts as bound and goes out as null, not as the master's
// value. An unbound one keeps its own value when the master is closed or has no field of that
// name.
std::vector<std::pair<std::string, Variant>> Query::boundParams() const {
  std::vector<std::pair<std::string, Variant>> out;
  DataSet* m = master_ ? master_->DataSet() : nullptr;
  for (auto& p : params_) {
    Variant v = p.Value();
    if (!p.Bound() && m && m->Active())
      if (Field* f = m->FindField(p.Name)) v = f->Value();
    out.emplace_back(p.Name, std::move(v));
  }
  return out;
}

void Query::InternalOpen() {
  sql::Result r;
  try {
    r = session().execute(SQL.Text(), folder_, boundParams());
  } catch (const sql::SqlError& e) {
    throw DatabaseError(named(Name, e.what()));
  } catch (const tables::TableError& e) {
    throw DatabaseError(named(Name, e.what()));
  }
  std::vector<FieldDef> defs;
  defs.reserve(r.columns.size());
  for (auto& c : r.columns) {
    FieldType t = fromColumn(c.type);
    defs.push_back(FieldDef{c.name, t, t == FieldType::String ? c.size : 0, false, 0});
  }
  defineColumns(defs);
  reserveRows(r.rows.size());
  for (auto& row : r.rows) addRow(std::move(row));
}

// Runs the statement again; pending cached changes keep the rows as they are.
bool Query::InternalRefresh() {
  // Running again would replace the rows that hold the pending edits.
  if (UpdatesPending()) return false;
  sql::Result r;
  try {
    r = session().execute(SQL.Text(), folder_, boundParams());
  } catch (const sql::SqlError& e) {
    throw DatabaseError(named(Name, e.what()));
  } catch (const tables::TableError& e) {
    throw DatabaseError(named(Name, e.what()));
  }
  // Checked before clearRows(), so on a mismatch the present rows survive.
  if (static_cast<int>(r.columns.size()) != columnCount())
    throw DatabaseError(named(Name, "The columns of the query changed"));
  clearRows();
  reserveRows(r.rows.size());
  for (auto& row : r.rows) addRow(std::move(row));
  rebuildView(false);
  return true;
}

// The columns are known only from a result, so the statement is run in full and its rows are
// dropped.
void Query::UpdateFieldDefs() {
  if (Active()) return;
  try {
    sql::Result r = session().execute(SQL.Text(), folder_, boundParams());
    fieldDefs_.Clear();
    for (auto& c : r.columns) {
      FieldType t = fromColumn(c.type);
      fieldDefs_.Items().push_back(FieldDef{c.name, t, t == FieldType::String ? c.size : 0, false, 0});
    }
  } catch (const sql::SqlError& e) {
    throw DatabaseError(named(Name, e.what()));
  } catch (const tables::TableError& e) {
    throw DatabaseError(named(Name, e.what()));
  }
}

void Query::ExecSQL() {
  try {
    // Assigned only after success: a statement that throws leaves the previous count.
    rowsAffected_ = session().execute(SQL.Text(), folder_, boundParams()).rowsAffected;
  } catch (const sql::SqlError& e) {
    throw DatabaseError(named(Name, e.what()));
  } catch (const tables::TableError& e) {
    throw DatabaseError(named(Name, e.what()));
  }
}

void Query::InternalPost(Row& row, bool inserted, Row*) { applyOne(row, inserted ? UpdateKind::Insert : UpdateKind::Modify); }

void Query::InternalDelete(Row& row) { applyOne(row, UpdateKind::Delete); }

void Query::SetDataSource(DataSource* master) {
  if (master == master_) return;
  if (master_) master_->RemoveLink(link_.get());
  master_ = master;
  if (master_) master_->AddLink(link_.get());
  // An open query runs again at once for the new master; with a null master it keeps its rows.
  masterChanged();
}

void Query::masterChanged() {
  // refreshing_ stops a nested call when Close() or Open() leads back here. It is reset, and the
  // controls are enabled again, on the failing path too, or later master moves would be ignored.
  if (!Active() || refreshing_ || !master_) return;
  DataSet* m = master_->DataSet();
  if (!m || !m->Active()) return;
  refreshing_ = true;
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    EnableControls();
    refreshing_ = false;
    throw;
  }
  EnableControls();
  refreshing_ = false;
}

}  // namespace rt::data
