/*
 * Fills a data set that lives in memory alone, with columns taken from its field definitions or,
 * failing those, from its persistent data fields. CreateDataSet must come before rows are added,
 * and CopyFieldDefs needs the set closed while CopyRows needs it open. Rows copied in go through
 * Append and Post like typed ones, so events and the change log see them.
 */
#include "runtime/data/clientdataset.h"

namespace rt::data {

void ClientDataSet::InternalOpen() {
  std::vector<FieldDef> defs = fieldDefs_.Items();
  if (defs.empty()) {
    for (int i = 0; i < FieldCount(); ++i) {
      Field& f = Fields(i);
      if (f.Kind() == FieldKind::Data) defs.push_back(FieldDef{f.FieldName(), f.DataType(), f.Size(), f.Required});
    }
  }
  if (defs.empty() && FieldCount() == 0)
    throw DatabaseError((Name.empty() ? std::string() : Name + ": ") + "Missing data provider or data packet");
  defineColumns(defs);
}

void ClientDataSet::CreateDataSet() {
  Close();
  Open();
}

void ClientDataSet::EmptyDataSet() {
  checkActive();
  Cancel();
  clearRows();
  rebuildView(false);
  setCursor(-1);
  dataSetChanged();
}

void ClientDataSet::CopyFieldDefs(DataSet& from) {
  checkInactive();
  if (from.Active() || from.GetFieldDefs().Count() > 0) {
    fieldDefs_.Assign(from.GetFieldDefs());
  } else {
    fieldDefs_.Clear();
    for (int i = 0; i < from.FieldCount(); ++i) {
      Field& f = from.Fields(i);
      if (f.Kind() == FieldKind::Data) fieldDefs_.Add(f.FieldName(), f.DataType(), f.Size(), f.Required);
    }
  }
}

void ClientDataSet::CopyRows(DataSet& from) {
  checkActive();
  std::vector<std::pair<Field*, Field*>> map;
  for (int i = 0; i < FieldCount(); ++i) {
    Field& f = Fields(i);
    if (f.Kind() != FieldKind::Data) continue;
    if (Field* g = from.FindField(f.FieldName())) map.emplace_back(&f, g);
  }
  DisableControls();
  try {
    for (int r = 0; r < from.RecordCount(); ++r) {
      Append();
      for (auto& [to, src] : map) to->SetValue(from.RowValue(r, *src));
      Post();
    }
  } catch (...) {
    // Drops the half-filled row, while rows posted before the failure stay. Controls are enabled
    // again on this path too, since the disabling is counted.
    Cancel();
    EnableControls();
    throw;
  }
  EnableControls();
}

int ClientDataSet::ChangeCount() const {
  int n = 0;
  for (auto& r : const_cast<ClientDataSet*>(this)->rows())
    if (r->status != UpdateStatus::Unmodified) ++n;
  return n;
}

}  // namespace rt::data
