// A table data set: one Paradox or dBase file in a folder, edited in place
// (append, insert, post and delete write at once, or at ApplyUpdates when
// changes are cached). A write by another component or process is seen when
// this one next goes to its first or last row, locates, looks up or
// refreshes. A detail table shows the rows whose fields match the master's
// MasterFields.
#pragma once

#include <memory>
#include <string>

#include "runtime/data/dataset.h"

namespace rt::tables {
class Table;
enum class FieldType;
}

namespace rt::data {

// The kind of data-set field that a table field of this type becomes.
FieldType fieldTypeOf(tables::FieldType t);

class Table : public DataSet {
 public:
  Table();
  ~Table() override;

  // The folder (as the programs spell it) and the file name; a name without
  // an extension finds an existing .db, then .dbf, and creates a .db.
  const std::string& DatabaseName() const { return folder_; }
  void SetDatabaseName(const std::string& folder);
  const std::string& TableName() const { return name_; }
  void SetTableName(const std::string& name);
  std::string FilePath() const;  // the resolved path
  std::string DatabaseFolder() const override { return folder_; }

  bool Exists() const;
  // Creates (or replaces) the file from FieldDefs(); needs a closed table.
  void CreateTable();
  void DeleteTable();
  // Removes every row, open or closed.
  void EmptyTable();

  DataSource* MasterSource() const { return masterSource_; }
  void SetMasterSource(DataSource* source);
  // ";" list of master fields; they match the fields of IndexFieldNames,
  // else the fields of the same names.
  const std::string& MasterFields() const { return masterFields_; }
  void SetMasterFields(const std::string& fields);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost(Row& row, bool inserted, Row* before) override;
  void InternalDelete(Row& row) override;
  void InternalApply(Row& row, UpdateKind kind) override;
  void InternalAfterWrite() override;
  bool KindCanModify() const override { return !readOnlyFile_; }
  bool CheckStale() override;
  bool InRange(const Row& row) const override;
  void InitNewRow() override;
  void UpdateFieldDefs() override;

 private:
  class MasterLink;
  void loadRows();
  void reload();
  void bindMaster();
  void masterChanged(bool force = false);
  int64_t remap(const Record& values, int64_t hint);
  uint64_t writtenStamp();
  void shiftFrom(int64_t index, int64_t by, const Row* except);

  std::string folder_, name_;
  std::unique_ptr<tables::Table> file_;
  uint64_t stamp_ = 0;
  bool readOnlyFile_ = false;
  bool reload_ = false;
  DataSource* masterSource_ = nullptr;
  std::string masterFields_;
  std::unique_ptr<MasterLink> link_;
  std::vector<std::pair<int, Field*>> range_;  // detail slot, master field
  std::vector<Variant> rangeValues_;
};

}  // namespace rt::data
