// An update object: the statements that apply one cached change of a data
// set. Parameters named OLD_X take field X's value as read; any other name
// takes the field's new value. A statement that changes other than exactly
// one row fails with "Update failed"; changes applied before it stay.
#pragma once

#include "runtime/data/dataset.h"

namespace rt::sql {
class Session;
}

namespace rt::data {

class UpdateSQL : public UpdateObject {
 public:
  StringList ModifySQL, InsertSQL, DeleteSQL;
  StringList& SQL(UpdateKind kind);

  DataSet* GetDataSet() const { return ds_; }
  void SetDataSet(DataSet* ds) override { ds_ = ds; }
  // Runs the statement of this kind for the row being applied.
  void Apply(UpdateKind kind) override;
  void ExecSQL(UpdateKind kind) { Apply(kind); }
  void SetSession(sql::Session* s) { session_ = s; }

 private:
  DataSet* ds_ = nullptr;
  sql::Session* session_ = nullptr;
};

}  // namespace rt::data
