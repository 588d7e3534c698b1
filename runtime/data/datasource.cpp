/*
 * Carries a data set's notices through its data sources to the links registered there. A notice
 * starts in DataSet::notify, passes DataSource::notify to the links and then reaches the source's
 * own event handlers. While controls are disabled that path is shut: detail links alone are
 * served, and the last EnableControls makes up for the rest with one DataSetChanged. Data set and
 * source hold plain pointers to each other, so attaching and detaching must change both sides
 * together.
 */
#include "runtime/data/datasource.h"

#include <algorithm>

#include "runtime/data/dataset.h"

namespace rt::data {

namespace {

void deliver(DataLink& l, DataEvent e, Field* f, int distance) {
  switch (e) {
    case DataEvent::DataSetChanged: l.DataSetChanged(); break;
    case DataEvent::RecordChanged: l.RecordChanged(f); break;
    case DataEvent::StateChanged: l.StateChanged(); break;
    case DataEvent::Scrolled: l.Scrolled(distance); break;
    case DataEvent::UpdateData: l.UpdateData(); break;
  }
}

}  // namespace

DataSource::~DataSource() {
  if (ds_) {
    auto& v = ds_->sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // The member list is emptied first, so a link that calls RemoveLink from SourceDestroyed does
  // not disturb this loop.
  auto links = links_;
  links_.clear();
  for (DataLink* l : links) l->SourceDestroyed(this);
}

void DataSource::SetDataSet(rt::data::DataSet* ds) {
  if (ds == ds_) return;
  if (ds_) {
    auto& v = ds_->sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  ds_ = ds;
  if (ds_) ds_->sources_.push_back(this);
  notify(DataEvent::DataSetChanged, nullptr, 0);
  notify(DataEvent::StateChanged, nullptr, 0);
}

DataSetState DataSource::State() const { return ds_ ? ds_->State() : DataSetState::Inactive; }

void DataSource::Edit() {
  if (AutoEdit && ds_ && ds_->State() == DataSetState::Browse) ds_->Edit();
}

void DataSource::AddLink(DataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

void DataSource::notify(DataEvent e, Field* f, int distance) {
  if (!Enabled) return;
  // Handlers may add or remove links while this runs: the copy keeps the iteration valid, and the
  // lookup before each delivery passes over links removed meanwhile.
  auto links = links_;
  for (DataLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) deliver(*l, e, f, distance);
  if (e == DataEvent::UpdateData) return;
  if (e == DataEvent::StateChanged) {
    if (OnStateChange) OnStateChange(*this);
  } else if (OnDataChange) {
    OnDataChange(*this, e == DataEvent::RecordChanged ? f : nullptr);
  }
}

// ------------------------------------------------------ DataSet's notices

void DataSet::notify(DataEvent e, Field* f, int distance) {
  if (sources_.empty()) return;
  bool disabled = disableCount_ > 0;
  if (disabled) pendingChange_ = true;
  auto sources = sources_;
  for (DataSource* s : sources) {
    if (!disabled) {
      s->notify(e, f, distance);
      continue;
    }
    // Detail data sets follow their master also while its controls are frozen.
    auto links = s->links_;
    // Delivered straight to the link, so the source's Enabled flag and events play no part.
    for (DataLink* l : links)
      if (l->IsDetail() && e != DataEvent::UpdateData) deliver(*l, e, f, distance);
  }
}

void DataSet::dataSetChanged() { notify(DataEvent::DataSetChanged); }

void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
  // Calls nest: after two DisableControls, only the second EnableControls sends the notice. A
  // surplus call does nothing.
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    notify(DataEvent::DataSetChanged);
  }
}

}  // namespace rt::data
