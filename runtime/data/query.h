// A query data set: SQL text as lines, parameters by name, the folder the
// statement runs in. Rows are read at Open; edits are cached
// (CachedUpdates) and applied through an update object or OnUpdateRecord,
// or, without a cache, written at once through the update object. A query
// whose DataSource is set takes its unassigned parameters from the master's
// fields of the same names and runs again whenever the master moves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"

namespace rt::sql {
class Session;
}

namespace rt::data {

class Param {
 public:
  explicit Param(std::string name) : Name(std::move(name)) {}
  std::string Name;
  Variant Value() const { return value_; }
  void SetValue(const Variant& v) {
    value_ = v;
    bound_ = true;
  }
  std::string AsString() const;
  void SetAsString(const std::string& s) { SetValue(Variant::string(s)); }
  void SetAsInteger(int64_t v) { SetValue(Variant::integer(v)); }
  void SetAsFloat(double v) { SetValue(Variant::real(v)); }
  void SetAsDate(int32_t serial) { SetValue(Variant::date(serial)); }
  void SetAsDateTime(double days) { SetValue(Variant::dateTime(days)); }
  void SetAsBoolean(bool v) { SetValue(Variant::logical(v)); }
  void Clear() { SetValue(Variant::null()); }
  bool IsNull() const { return value_.isNull(); }
  // An unassigned parameter of a detail query takes the master's value.
  bool Bound() const { return bound_; }
  void SetBound(bool b) { bound_ = b; }

 private:
  Variant value_;
  bool bound_ = false;
};

class Query : public DataSet {
 public:
  Query();
  ~Query() override;

  // Changing the text closes the query and rebuilds the parameter list,
  // keeping the values of parameters that keep their names.
  StringList SQL;

  const std::string& DatabaseName() const { return folder_; }
  void SetDatabaseName(const std::string& folder);
  std::string DatabaseFolder() const override { return folder_; }

  int ParamCount() const { return static_cast<int>(params_.size()); }
  Param& Params(int i) { return params_.at(static_cast<size_t>(i)); }
  Param& ParamByName(const std::string& name);  // DatabaseError when absent
  Param* FindParam(const std::string& name);

  void Prepare() { prepared_ = true; }
  void UnPrepare() { prepared_ = false; }
  bool Prepared() const { return prepared_; }
  // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, CREATE ...).
  void ExecSQL();
  int64_t RowsAffected() const { return rowsAffected_; }

  DataSource* GetDataSource() const { return master_; }
  void SetDataSource(DataSource* master);

  // The SQL session (the process-wide one unless set).
  void SetSession(sql::Session* s) { session_ = s; }

 protected:
  void InternalOpen() override;
  void InternalPost(Row& row, bool inserted, Row* before) override;
  void InternalDelete(Row& row) override;
  void UpdateFieldDefs() override;
  bool InternalRefresh() override;
  bool KindCanModify() const override { return CachedUpdates() || GetUpdateObject() || OnUpdateRecord; }

 private:
  class MasterLink;
  void sqlChanged();
  void masterChanged();
  sql::Session& session() const;
  std::vector<std::pair<std::string, Variant>> boundParams() const;

  std::string folder_;
  std::vector<Param> params_;
  bool prepared_ = false;
  int64_t rowsAffected_ = 0;
  DataSource* master_ = nullptr;
  std::unique_ptr<MasterLink> link_;
  sql::Session* session_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace rt::data
