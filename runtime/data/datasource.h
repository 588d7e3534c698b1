// Data sources: what data-aware controls and detail data sets observe of a
// data set, through the DataLink notices.
#pragma once

#include <functional>
#include <vector>

#include "runtime/data/types.h"

namespace rt::data {

class DataSet;
class DataSource;
class Field;

// The notices a data set sends its data sources, and they their links (the
// DataLink member of the same name).
enum class DataEvent { DataSetChanged, RecordChanged, StateChanged, Scrolled, UpdateData };

// The observer interface that data-aware controls and detail data sets
// implement; they register with a DataSource.
class DataLink {
 public:
  virtual ~DataLink() = default;
  virtual void DataSetChanged() {}             // opened, closed, refreshed, filtered, rows added or removed
  virtual void RecordChanged(Field* /*field*/) {}  // values of the current row changed (nullptr: all)
  virtual void StateChanged() {}               // Inactive, Browse, Edit, Insert
  virtual void Scrolled(int /*distance*/) {}   // the cursor moved to another row
  // The row is about to be posted (Post, and the implicit posts of moves,
  // Insert, ApplyUpdates ... through CheckBrowseMode): a control writes the
  // text it holds into its field now. What the field raises abandons the
  // post. Not sent while the data set's controls are disabled.
  virtual void UpdateData() {}
  // A detail data set's link: it hears its master also while the master's
  // controls are disabled.
  virtual bool IsDetail() const { return false; }
  // The data source goes away; the link forgets it.
  virtual void SourceDestroyed(DataSource* /*source*/) {}
};

class DataSource {
 public:
  DataSource() = default;
  explicit DataSource(rt::data::DataSet* ds) { SetDataSet(ds); }
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  rt::data::DataSet* DataSet() const { return ds_; }
  void SetDataSet(rt::data::DataSet* ds);
  DataSetState State() const;
  bool Enabled = true;
  bool AutoEdit = true;
  // Puts the data set into editing when AutoEdit is on (controls call it
  // before they change a field).
  void Edit();

  void AddLink(DataLink* link);
  void RemoveLink(DataLink* link);

  std::function<void(DataSource& Sender, Field* field)> OnDataChange;
  std::function<void(DataSource& Sender)> OnStateChange;

 private:
  friend class DataSet;
  void notify(DataEvent e, Field* f, int distance);
  rt::data::DataSet* ds_ = nullptr;
  std::vector<DataLink*> links_;
};

}  // namespace rt::data
