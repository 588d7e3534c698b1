// The cache of changes: rows posted while updates are cached keep their old
// values until ApplyUpdates writes them (through OnUpdateRecord, the update
// object or the kind), CommitUpdates forgets them, or CancelUpdates and
// RevertRecord bring the old values back.
#include <algorithm>

#include "runtime/data/dataset.h"
#include "runtime/data/values_p.h"

namespace rt::data {

using detail::named;

// Switching the cache off on an open data set throws the pending changes away; they are not
// written. Callers who want them kept must call ApplyUpdates first.
void DataSet::SetCachedUpdates(bool on) {
  if (on == cached_) return;
  if (Active() && !on) CancelUpdates();
  cached_ = on;
}

void DataSet::SetUpdateObject(UpdateObject* u) {
  updateObject_ = u;
  if (u) u->SetDataSet(this);
}

bool DataSet::UpdatesPending() const {
  for (auto& r : rows_)
    if (r->status != UpdateStatus::Unmodified) return true;
  return false;
}

UpdateStatus DataSet::GetUpdateStatus() const {
  Row* r = currentRow();
  return r ? r->status : UpdateStatus::Unmodified;
}

void DataSet::InternalApply(Row&, UpdateKind) {
  throw DatabaseError(named(Name, "No update object to apply the cached updates"));
}

// Writes one row and returns true, or returns false when a handler skips it; other outcomes throw.
// The guard puts applyRow_ and tempBuf_ back on every way out, so fields never go on reading a row
// that was merely being applied.
bool DataSet::applyOne(Row& row, UpdateKind kind) {
  struct Guard {
    DataSet& ds;
    const Record* temp;
    Row* apply;
    ~Guard() {
      ds.applyRow_ = apply;
      ds.tempBuf_ = temp;
    }
  } guard{*this, tempBuf_, applyRow_};
  for (;;) {
    UpdateAction action = UpdateAction::Fail;
    applyRow_ = &row;
    tempBuf_ = &row.values;
    try {
      if (OnUpdateRecord) {
        OnUpdateRecord(*this, kind, action);
        if (action == UpdateAction::Fail) throw DatabaseError("Update failed");
      } else if (updateObject_) {
        updateObject_->Apply(kind);
        action = UpdateAction::Applied;
      } else {
        InternalApply(row, kind);
        action = UpdateAction::Applied;
      }
    } catch (const Abort&) {
      throw;
    } catch (const std::exception& e) {
      action = UpdateAction::Fail;
      // action is Fail unless the handler changes it, so without a handler the error goes on to
      // the caller. A handler may choose Retry, which runs the loop again, or Skip. Abort
      // exceptions pass by without reaching it.
      if (OnUpdateError) OnUpdateError(*this, e, kind, action);
      if (action == UpdateAction::Fail) throw;
    }
    switch (action) {
      case UpdateAction::Applied: return true;
      case UpdateAction::Skip: return false;
      case UpdateAction::Retry: continue;
      case UpdateAction::Abort: throw Abort();
      case UpdateAction::Fail: throw DatabaseError("Update failed");
    }
  }
}

void DataSet::ApplyUpdates() {
  checkActive();
  CheckBrowseMode();
  // Collected first because dropRow takes deleted rows out of rows_, which would upset a loop
  // running over rows_ itself.
  std::vector<Row*> pending;
  for (Row* r : rows_)
    if (r->status != UpdateStatus::Unmodified) pending.push_back(r);
  for (Row* r : pending) {
    UpdateKind kind = r->status == UpdateStatus::Modified   ? UpdateKind::Modify
                      : r->status == UpdateStatus::Inserted ? UpdateKind::Insert
                                                            : UpdateKind::Delete;
    // A skipped row keeps its status and old values, so it is still pending at the next
    // ApplyUpdates.
    if (!applyOne(*r, kind)) continue;
    // An applied change leaves the cache at once, so a later failure and a
    // second ApplyUpdates never write it twice.
    if (r->status == UpdateStatus::Deleted) {
      dropRow(r);
    } else {
      r->status = UpdateStatus::Unmodified;
      r->old.clear();
    }
  }
  if (pos_ >= static_cast<int>(view_.size())) pos_ = static_cast<int>(view_.size()) - 1;
  notify(DataEvent::DataSetChanged);
}

// Accepts the changes without writing them anywhere: deleted rows are dropped for good and the
// others lose their old values.
void DataSet::CommitUpdates() {
  checkActive();
  std::vector<Row*> gone;
  for (Row* r : rows_) {
    if (r->status == UpdateStatus::Deleted)
      gone.push_back(r);
    else {
      r->status = UpdateStatus::Unmodified;
      r->old.clear();
    }
  }
  for (Row* r : gone) dropRow(r);
}

void DataSet::revertRow(Row* r) {
  switch (r->status) {
    case UpdateStatus::Unmodified: return;
    case UpdateStatus::Inserted: dropRow(r); return;
    case UpdateStatus::Modified:
    case UpdateStatus::Deleted:
      r->values = std::move(r->old);
      // A moved-from record has no defined content, while an empty old is how columnValues knows
      // that there are no old values.
      r->old.clear();
      rowChanged(r);
      r->status = UpdateStatus::Unmodified;
      return;
  }
}

void DataSet::CancelUpdates() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  std::vector<Row*> changed;
  for (Row* r : rows_)
    if (r->status != UpdateStatus::Unmodified) changed.push_back(r);
  for (Row* r : changed) revertRow(r);
  // revertRow does not touch the view for changed or deleted rows, so this is what makes deleted
  // ones visible again and restores the order.
  rebuildView(true);
  moveTo(pos_, false);
  notify(DataEvent::DataSetChanged);
}

void DataSet::RevertRecord() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  Row* r = currentRow();
  if (!r || r->status == UpdateStatus::Unmodified) return;
  int at = pos_;
  revertRow(r);
  rebuildView(true);
  // The row itself may be gone, as an inserted one is after a revert, or may no longer pass the
  // filter. The cursor then keeps its old place, limited to the rows left.
  if (std::find(view_.begin(), view_.end(), r) == view_.end())
    pos_ = view_.empty() ? -1 : std::clamp(at, 0, static_cast<int>(view_.size()) - 1);
  moveTo(pos_, false);
  notify(DataEvent::DataSetChanged);
}

}  // namespace rt::data
