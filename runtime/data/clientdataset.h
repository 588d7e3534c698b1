// The in-memory table: field definitions from code (or copied from another
// data set's definitions), CreateDataSet, EmptyDataSet, an order on one or
// several fields (IndexFieldNames), and a log of changes that RevertRecord,
// CancelUpdates and MergeChangeLog work on.
#pragma once

#include "runtime/data/dataset.h"

namespace rt::data {

class ClientDataSet : public DataSet {
 public:
  // Makes the fields from the field definitions (and the persistent fields)
  // and opens the data set empty. Open does the same for a closed set.
  void CreateDataSet();
  void EmptyDataSet();
  // Copies the field definitions of another data set (open or closed).
  void CopyFieldDefs(DataSet& from);
  // Appends a copy of every visible row of another data set, field by field
  // of the same name.
  void CopyRows(DataSet& from);
  bool LogChanges = true;
  int ChangeCount() const;
  void MergeChangeLog() { CommitUpdates(); }

 protected:
  void InternalOpen() override;
  void InternalApply(Row&, UpdateKind) override {}
  bool TracksChanges() const override { return LogChanges; }
};

}  // namespace rt::data
