/*
 * Keeps the rows of a table in memory and moves a cursor over those that range, filter and order
 * let through. storage_ holds the row objects, rows_ their natural order and view_ the visible
 * ones; pos_ is a place in view_, or -1. Edits go into editBuf_ until Post checks them and either
 * logs the change or hands it to InternalPost. Generation counters tell filter indexes, key
 * indexes and calculated values when they are out of date, so code that changes rows or view must
 * raise them.
 */
#include "runtime/data/dataset.h"

#include <algorithm>
#include <unordered_set>
#include <cmath>
#include <cstring>
#include <optional>

#include "runtime/data/filter.h"
#include "runtime/data/textfmt.h"
#include "runtime/data/values_p.h"
#include "runtime/text/strings.h"

namespace rt::data {

using namespace detail;

// ---------------------------------------------------------------- StringList

std::string StringList::Text() const {
  std::string s;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) s.push_back('\n');
    s += lines_[i];
  }
  return s;
}

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A line end at the very
// end of the text adds no empty line after it.
void StringList::SetText(const std::string& text) {
  lines_.clear();
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines_.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines_.push_back(cur);
  changed();
}

// ------------------------------------------------------------------- DataSet

struct DataSet::FilterState {
  std::unique_ptr<detail::FilterExpr> expr;
  // Indexes of the rows by the equality terms of filters, the latest last.
  // A kind of terms is indexed at its second filter over the same rows:
  // rows changed between any two filters are looked at one by one, as
  // they would be without an index.
  struct Indexed {
    uint64_t rowsGen;
    std::vector<detail::EqualityTerm> terms;  // while not made yet
    std::unique_ptr<detail::EqualityIndex> index;
    // Before the index is made, terms are compared by slot and kind and not by value: filters for
    // one field equal to 1 and then to 2 are the same sort and share an index.
    bool serves(const std::vector<detail::EqualityTerm>& t) const {
      if (index) return index->serves(t);
      if (t.size() != terms.size()) return false;
      for (size_t i = 0; i < t.size(); ++i)
        if (t[i].slot != terms[i].slot || t[i].kind != terms[i].kind) return false;
      return true;
    }
  };
  std::vector<Indexed> indexes;
  // The view without the filter, kept while a filter is on over the same
  // rows: a filter switched off again gets it back as it was, instead of
  // looking at every row (a child filtered by each parent record).
  std::vector<Row*> full;
  bool fullKept = false;
  uint64_t fullRowsGen = 0;
  uint64_t fullViewGen = ~0ULL;  // the view is that view, unchanged since
  bool toggling = false;         // the filter is switched or changed
  // Clears the flag even when a filter handler throws. If it stayed set, a later rebuild after a
  // real change would be taken for a mere switch of the filter.
  struct Toggle {
    explicit Toggle(FilterState& f) : fs(f) { fs.toggling = true; }
    ~Toggle() { fs.toggling = false; }
    Toggle(const Toggle&) = delete;
    Toggle& operator=(const Toggle&) = delete;
    FilterState& fs;
  };

  // The rows the filter may accept (positions in rows, ascending), or null
  // when it is to look at every row: a filter without equality terms, a
  // few rows, or rows not filtered this way before.
  const std::vector<uint32_t>* candidates(const std::vector<Row*>& rows, uint64_t rowsGen) {
    if (!expr || rows.size() < 64) return nullptr;
    const std::vector<detail::EqualityTerm>& terms = expr->equalityTerms();
    if (terms.empty()) return nullptr;
    auto it = std::find_if(indexes.begin(), indexes.end(), [&](const Indexed& x) { return x.serves(terms); });
    // New terms, or rows changed since: the terms are only noted under the present rowsGen and
    // every row is looked at. The next such filter over the same rows finds the entry and makes
    // the index. With four entries held, the oldest gives way.
    if (it == indexes.end() || it->rowsGen != rowsGen) {
      if (it != indexes.end()) indexes.erase(it);
      if (indexes.size() >= 4) indexes.erase(indexes.begin());
      indexes.push_back(Indexed{rowsGen, terms, nullptr});
      return nullptr;
    }
    if (!it->index) {
      std::vector<const Record*> values;
      values.reserve(rows.size());
      for (const Row* r : rows) values.push_back(&r->values);
      it->index = std::make_unique<detail::EqualityIndex>(terms, values);
      it->terms.clear();
    }
    // These rows may match but need not: rebuildView still runs the whole filter on each. The
    // pointer leads into the index, so it is to be used before the index list changes.
    return it->index->usable() ? &it->index->candidates(terms) : nullptr;
  }
};

DataSet::DataSet() : fieldDefs_(this), filter_(std::make_unique<FilterState>()) {}

DataSet::~DataSet() {
  // Data sources may outlive the data set, so their pointers to it are cleared.
  for (DataSource* s : sources_) s->ds_ = nullptr;
}

void DataSet::checkInactive() const {
  if (Active()) throw DatabaseError(named(Name, "Cannot perform this operation on an open dataset"));
}

void DataSet::notActive() const {
  throw DatabaseError(named(Name, "Cannot perform this operation on a closed dataset"));
}

// Picks the record a field may write to. During calculation that is calcBuf_, for calculated
// fields alone; in Edit or Insert it is editBuf_. While tempBuf_ points at some row being read,
// filtered or applied, writing is refused.
Record* DataSet::writableBuffer(const Field& f) {
  if (calcBuf_ && !tempBuf_) {
    if (!f.IsCalculated()) throw DatabaseError(named(Name, "Field '" + f.FieldName() + "' cannot be modified"));
    return calcBuf_;
  }
  if (!tempBuf_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert)) {
    if (f.ReadOnly) throw DatabaseError(named(Name, "Field '" + f.FieldName() + "' cannot be modified"));
    return &editBuf_;
  }
  throw DatabaseError(named(Name, "Dataset not in edit or insert mode"));
}

void DataSet::fieldChanged(Field& f) {
  if (calcBuf_ && !tempBuf_) return;  // a calculated value being set
  modified_ = true;
  // Calculated values are brought up to date before OnChange and the controls are told, so both
  // see values that fit the new one. A calculated field does not set off another calculation.
  if (!f.IsCalculated()) computeCalc(editBuf_);
  if (f.OnChange) f.OnChange(f);
  notify(DataEvent::RecordChanged, &f);
}

void DataSet::computeCalc(Record& values) {
  // OnCalcFields may read or set fields that lead back here; inCalc_ stops that second round. Sets
  // without calculated fields and without a handler leave at once.
  if (inCalc_ || (!OnCalcFields && calcCount_ == 0)) return;
  struct Guard {
    DataSet& ds;
    const Record* temp;
    Record* calc;
    DataSetState state;
    ~Guard() {
      ds.tempBuf_ = temp;
      ds.calcBuf_ = calc;
      ds.state_ = state;
      ds.inCalc_ = false;
    }
  } g{*this, tempBuf_, calcBuf_, state_};
  inCalc_ = true;
  tempBuf_ = nullptr;
  calcBuf_ = &values;
  state_ = DataSetState::CalcFields;
  for (auto& f : fields_)
    if (f->IsCalculated()) values[static_cast<size_t>(f->index_)] = Variant::null();
  // Lookups are filled after the reset to null and before OnCalcFields, so the handler can work
  // with their results.
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Lookup) calcLookup(*f, values);
  if (OnCalcFields) OnCalcFields(*this);
}

void DataSet::calcLookup(Field& f, Record& values) {
  DataSet* other = f.LookupDataSet;
  if (!other || !other->Active() || f.KeyFields.empty()) return;
  std::vector<Field*> keys = fieldList(f.KeyFields);
  std::vector<Variant> kv;
  kv.reserve(keys.size());
  for (Field* k : keys) {
    const Variant& v = values[static_cast<size_t>(k->index_)];
    // A null in any part of the key leaves the lookup value null, as the reset in computeCalc made
    // it, without a search.
    if (v.isNull()) return;
    kv.push_back(v);
  }
  values[static_cast<size_t>(f.index_)] = other->Lookup(f.LookupKeyFields, kv, f.LookupResultField);
}

void DataSet::setLookupKeys(Field& f, const Variant& v) {
  DataSet* other = f.LookupDataSet;
  const std::vector<std::string> lookupKeys = splitNames(f.LookupKeyFields);
  std::vector<Field*> keys = fieldList(f.KeyFields);
  if (f.ReadOnly || !other || keys.empty() || keys.size() != lookupKeys.size())
    throw DatabaseError(named(Name, "Field '" + f.FieldName() + "' cannot be modified"));
  // The key fields take the key of the lookup row whose result is the value
  // (the first such row); a value that no row gives, or none, clears them.
  std::vector<Variant> values(keys.size());
  if (!v.isNull())
    for (std::size_t i = 0; i < keys.size(); ++i) values[i] = other->Lookup(f.LookupResultField, {v}, lookupKeys[i]);
  // All keys are looked up before the first one is set, so a lookup that throws leaves every key
  // field as it was.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i]->SetValue(values[i]);
}

// A lookup list whose rows changed (a branch renamed, a row added or
// removed) makes every row's lookup values be computed again at their next
// read, not only the current row's.
bool DataSet::lookupListsChanged() {
  if (lookupLists_.empty()) return false;
  // The counters go up with changes, so their sum is enough to notice one: lists at 3 and 5 give
  // 8, and a change in either gives 9.
  uint64_t sum = 0;
  for (const DataSet* l : lookupLists_) sum += l->changeGen_;
  if (sum == listsGen_) return false;
  listsGen_ = sum;
  ++calcGen_;
  return true;
}

// Computes a row's calculated values at most once for each calcGen_. Raising calcGen_ makes every
// row out of date at no cost, and the work is done when a row is next read.
void DataSet::ensureCalc(Row& row) {
  lookupListsChanged();
  if (row.calcGen == calcGen_) return;
  computeCalc(row.values);
  row.calcGen = calcGen_;
}

// The filter expression comes first and OnFilterRecord second, and a row must pass both. The
// handler reads the row through tempBuf_, so the cursor does not move; buffer and state are put
// back even when it throws.
bool DataSet::passes(Row& row) {
  if (!filtered_) return true;
  if (filter_->expr) {
    if (filter_->expr->usesCalcFields()) ensureCalc(row);
    if (!filter_->expr->eval(row.values)) return false;
  }
  if (OnFilterRecord) {
    const Record* saveTemp = tempBuf_;
    DataSetState saveState = state_;
    tempBuf_ = &row.values;
    state_ = DataSetState::Filter;
    bool accept = true;
    try {
      OnFilterRecord(*this, accept);
    } catch (...) {
      tempBuf_ = saveTemp;
      state_ = saveState;
      throw;
    }
    tempBuf_ = saveTemp;
    state_ = saveState;
    return accept;
  }
  return true;
}

void DataSet::setState(DataSetState s) {
  if (s == state_) return;
  state_ = s;
  notify(DataEvent::StateChanged);
}

// --- fields

Field& DataSet::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) throw DatabaseError(named(Name, "Field index out of range"));
  return *fields_[static_cast<size_t>(i)];
}

Field* DataSet::findFieldSlow(std::string_view name) const {
  // Page code names fields as they are written nearly always: a cheap
  // exact pass first (length and first letter before the bytes).
  const size_t n = name.size();
  auto same = [&](const std::string& s) {
    return s.size() == n && (n == 0 || (s[0] == name[0] && std::memcmp(s.data(), name.data(), n) == 0));
  };
  for (size_t i = 0; i < fields_.size(); ++i)
    if (same(fields_[i]->name_)) {
      // Held one past the index, since 0 means no hint; reindexFields sets it to 0 when places
      // change.
      lookupHint_ = i + 1;
      return fields_[i].get();
    }
  for (auto& f : fields_)
    if (text::equalsNoCase(f->name_, name)) return f.get();
  return nullptr;
}

void DataSet::fieldNotFound(std::string_view name) const {
  throw DatabaseError(named(Name, "Field '" + std::string(name) + "' not found"));
}

Field& DataSet::AddField(const std::string& name, FieldType type, int size, FieldKind kind) {
  checkInactive();
  if (FindField(name)) throw DatabaseError(named(Name, "Duplicate field name '" + name + "'"));
  fields_.push_back(std::make_unique<Field>(this, name, type, size, kind));
  reindexFields();
  return *fields_.back();
}

void DataSet::RemoveField(const std::string& name) {
  checkInactive();
  Field* f = FindField(name);
  if (!f) return;
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](auto& p) { return p.get() == f; }), fields_.end());
  reindexFields();
}

// A field's index_ is also its slot in every record, so renumbering is only right while no rows
// are held. That is why AddField and RemoveField insist on a closed data set.
void DataSet::reindexFields() {
  calcCount_ = 0;
  namesUnique_ = true;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->index_ = static_cast<int>(i);
    if (fields_[i]->IsCalculated()) ++calcCount_;
    for (size_t j = 0; j < i; ++j)
      if (fields_[j]->name_ == fields_[i]->name_) namesUnique_ = false;
  }
  lookupHint_ = 0;
}

std::vector<Field*> DataSet::fieldList(const std::string& names) const {
  std::vector<Field*> out;
  for (auto& n : splitNames(names)) out.push_back(&FieldByName(n));
  return out;
}

// Ties columns to fields and returns, for each column, the slot of its field or -1. With
// persistent data fields, each of them must find a column by name or the open fails, and columns
// nobody asked for stay at -1. Without them, a dynamic field is made for every column.
std::vector<int> DataSet::defineColumns(const std::vector<FieldDef>& columns) {
  fieldDefs_.Items() = columns;
  bool persistentData = false;
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Data && !f->dynamic_) persistentData = true;
  columnSlot_.assign(columns.size(), -1);
  if (persistentData) {
    for (auto& f : fields_) {
      if (f->kind_ != FieldKind::Data) continue;
      int c = -1;
      for (size_t i = 0; i < columns.size(); ++i)
        if (text::equalsNoCase(columns[i].Name, f->name_)) {
          c = static_cast<int>(i);
          break;
        }
      if (c < 0) throw DatabaseError(named(Name, "Field '" + f->name_ + "' not found"));
      f->column_ = c;
      columnSlot_[static_cast<size_t>(c)] = f->index_;
    }
  } else {
    std::vector<std::unique_ptr<Field>> made;
    for (size_t i = 0; i < columns.size(); ++i) {
      const FieldDef& d = columns[i];
      auto f = std::make_unique<Field>(this, d.Name, d.DataType, d.Size, FieldKind::Data);
      f->dynamic_ = true;
      f->Required = d.Required;
      f->column_ = static_cast<int>(i);
      made.push_back(std::move(f));
    }
    // The dynamic fields go in front of the calculated and lookup fields, so column i sits in slot
    // i and addRow can take records over whole.
    for (auto& f : fields_) made.push_back(std::move(f));
    fields_ = std::move(made);
    reindexFields();
    for (size_t i = 0; i < columns.size(); ++i) columnSlot_[i] = static_cast<int>(i);
  }
  slotsInOrder_ = true;
  for (size_t c = 0; c < columnSlot_.size(); ++c)
    if (columnSlot_[c] != static_cast<int>(c)) slotsInOrder_ = false;
  return columnSlot_;
}

// The row exists in storage_ but belongs to no list until the caller adds it. Ids are given out in
// rising order and not taken back for dropped rows, so an old bookmark cannot hit a newer row.
DataSet::Row* DataSet::newRow() {
  ++rowsGen_;
  storage_.emplace_back();
  Row* r = &storage_.back();
  r->id = nextId_++;
  return r;
}

DataSet::Row& DataSet::addRow(Record data) {
  Row* row = newRow();
  size_t n = fields_.size();
  // With columns in slot order the record is moved in one piece and filled up with nulls: 3
  // columns and 5 fields give a record of 5, the last two empty. Otherwise each value goes to its
  // own slot, and values of unused columns are left out.
  if (slotsInOrder_ && data.size() <= n) {
    data.resize(n);
    row->values = std::move(data);
  } else {
    row->values.resize(n);
    for (size_t c = 0; c < columnSlot_.size() && c < data.size(); ++c)
      if (columnSlot_[c] >= 0) row->values[static_cast<size_t>(columnSlot_[c])] = std::move(data[c]);
  }
  rows_.push_back(row);
  return *row;
}

// The way back from addRow: values in column order, null for columns without a field. With old
// set, the values before the change are given, or the present ones where no old values are kept.
Record DataSet::columnValues(const Row& row, bool old) const {
  const Record& src = (old && !row.old.empty()) ? row.old : row.values;
  Record out(columnSlot_.size());
  for (size_t c = 0; c < columnSlot_.size(); ++c)
    if (columnSlot_[c] >= 0 && static_cast<size_t>(columnSlot_[c]) < src.size())
      out[c] = src[static_cast<size_t>(columnSlot_[c])];
  return out;
}

Record DataSet::newRecordValues() const { return Record(fields_.size()); }

// --- opening

void DataSet::bindFilter() {
  if (filter_->expr && filtered_) filter_->expr->bind(*this);
  indexList_ = indexFields_.empty() ? std::vector<Field*>{} : fieldList(indexFields_);
}

void DataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  // Takes a failed open back to the closed state. Dynamic fields go, so that the next open can
  // make them again; persistent ones stay.
  auto cleanup = [&] {
    ++rowsGen_;
    rows_.clear();
    storage_.clear();
    view_.clear();
    viewChanged();
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](auto& f) { return f->dynamic_; }), fields_.end());
    reindexFields();
    columnSlot_.clear();
    pos_ = -1;
    state_ = DataSetState::Inactive;
  };
  try {
    InternalOpen();
    lookupLists_.clear();
    for (auto& f : fields_)
      if (f->kind_ == FieldKind::Lookup && f->LookupDataSet && f->LookupDataSet != this &&
          std::find(lookupLists_.begin(), lookupLists_.end(), f->LookupDataSet) == lookupLists_.end())
        lookupLists_.push_back(f->LookupDataSet);
    listsGen_ = 0;
    for (const DataSet* l : lookupLists_) listsGen_ += l->changeGen_;
    state_ = DataSetState::Browse;
    bindFilter();
    rebuildView(false);
  } catch (...) {
    // An error while closing must not hide the one that made the open fail, which is thrown on
    // below.
    try {
      InternalClose();
    } catch (...) {
    }
    cleanup();
    throw;
  }
  modified_ = false;
  if (Row* r = currentRow()) {
    computeCalc(r->values);
    r->calcGen = calcGen_;
  }
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  if (AfterOpen) AfterOpen(*this);
  if (AfterScroll) AfterScroll(*this);
}

void DataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  // An edit under way is dropped and not posted. A BeforeClose handler is the last place where it
  // can still be saved.
  state_ = DataSetState::Browse;
  editBuf_.clear();
  modified_ = false;
  InternalClose();
  ++rowsGen_;
  lookupLists_.clear();
  rows_.clear();
  storage_.clear();
  view_.clear();
  viewChanged();
  pos_ = -1;
  eof_ = bof_ = true;
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](auto& f) { return f->dynamic_; }), fields_.end());
  reindexFields();
  columnSlot_.clear();
  state_ = DataSetState::Inactive;
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  if (AfterClose) AfterClose(*this);
}

void DataSet::Refresh() {
  checkActive();
  CheckBrowseMode();
  Row* cur = currentRow();
  int64_t fileIndex = cur ? cur->fileIndex : -1;
  int oldPos = pos_;
  // False means the rows were not renewed, so rebuilding the view keeps the current row. After a
  // renewal the row is found again by its fileIndex, or failing that the cursor stays at the old
  // number, limited to the new count.
  if (!InternalRefresh()) {
    rebuildView(true);
  } else if (fileIndex >= 0) {
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->fileIndex == fileIndex) pos_ = static_cast<int>(i);
  } else {
    pos_ = std::min(oldPos, static_cast<int>(view_.size()) - 1);
  }
  ++changeGen_;
  ++calcGen_;
  if (Row* r = currentRow()) ensureCalc(*r);
  notify(DataEvent::DataSetChanged);
  if (AfterRefresh) AfterRefresh(*this);
}

// Makes view_ anew from rows_ by status, range, filter and order. The old view can come back
// without looking at any row only when the filter alone was switched and no row has changed since.
// With keepPosition the cursor stays on its row or, if that is gone, at the same place within the
// new view.
void DataSet::rebuildView(bool keepPosition) {
  onSuccessor_ = false;
  Row* cur = keepPosition ? currentRow() : nullptr;
  int oldPos = pos_;
  FilterState& fs = *filter_;
  bool restored = false;
  if (!fs.toggling) {
    fs.fullKept = false;  // rows, their range or order changed
  } else if (filtered_) {
    // The view is set aside only if it is still exactly the one last built without a filter. A
    // view already filtered, or altered by a post, fails this test.
    if (fs.fullViewGen == viewGen_) {
      fs.full.swap(view_);
      fs.fullKept = true;
      fs.fullRowsGen = rowsGen_;
    }
  } else if (fs.fullKept && fs.fullRowsGen == rowsGen_) {
    view_.swap(fs.full);
    fs.fullKept = false;
    restored = true;
  }
  if (!restored) view_.clear();
  viewChanged();
  if (!restored) {
    // Candidate positions ascend, so the rows enter the view in the same order as in a pass over
    // all of them.
    const std::vector<uint32_t>* some = filtered_ && fs.expr ? fs.candidates(rows_, rowsGen_) : nullptr;
    const auto consider = [&](Row* r) {
      if (r->status == UpdateStatus::Deleted) return;
      if (!InRange(*r)) return;
      if (filtered_ && !passes(*r)) return;
      view_.push_back(r);
    };
    if (some) {
      for (uint32_t i : *some) consider(rows_[i]);
    } else {
      view_.reserve(rows_.size());
      for (Row* r : rows_) consider(r);
    }
    // The sort is stable: rows with equal keys keep their order from rows_, so a rebuild does not
    // shuffle them.
    if (!indexList_.empty())
      std::stable_sort(view_.begin(), view_.end(), [&](const Row* a, const Row* b) { return sortLess(a, b); });
  }
  viewChanged();
  // Noted after the last viewChanged, so that a later filter can tell whether this view is
  // untouched.
  if (!filtered_) fs.fullViewGen = viewGen_;
  ++calcGen_;
  pos_ = view_.empty() ? -1 : 0;
  if (keepPosition && !view_.empty()) {
    auto it = cur ? std::find(view_.begin(), view_.end(), cur) : view_.end();
    if (it != view_.end())
      pos_ = static_cast<int>(it - view_.begin());
    else
      pos_ = std::clamp(oldPos, 0, static_cast<int>(view_.size()) - 1);
  }
  eof_ = bof_ = view_.empty();
}

// Fields are compared in turn, and the first difference decides. Equal keys give false both ways,
// as the standard sort needs.
bool DataSet::sortLess(const Row* a, const Row* b) const {
  for (Field* f : indexList_) {
    int c = compareValues(a->values[static_cast<size_t>(f->index_)], b->values[static_cast<size_t>(f->index_)]);
    if (c) return c < 0;
  }
  return false;
}

// --- cursor

void DataSet::moveTo(int pos, bool fireEvents) {
  if (fireEvents) onSuccessor_ = false;
  int old = pos_;
  pos_ = pos;
  // Done before any event and also for silent moves, so handlers and controls find the calculated
  // values of the new row ready.
  if (hasCalcFields())
    if (Row* r = currentRow()) {
      computeCalc(r->values);
      r->calcGen = calcGen_;
    }
  if (fireEvents) {
    if (!sources_.empty()) notify(DataEvent::Scrolled, nullptr, pos_ - old);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::First() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  if (CheckStale()) rebuildView(false);
  bof_ = true;
  eof_ = view_.empty();
  moveTo(view_.empty() ? -1 : 0, true);
}

void DataSet::Last() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  if (CheckStale()) rebuildView(false);
  eof_ = true;
  bof_ = view_.empty();
  moveTo(static_cast<int>(view_.size()) - 1, true);
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

// Moves by rows of the view and returns how far it really went. With 5 rows and the cursor on
// index 3, MoveBy(3) aims at 6, sets eof_, stops at index 4 and returns 1. Reaching the last row
// exactly does not set eof_; only a step past it does, which is what loops on Next rely on.
int DataSet::MoveBy(int distance) {
  checkActive();
  onSuccessor_ = false;
  if (state_ != DataSetState::Browse) CheckBrowseMode();
  // CheckBrowseMode above may have posted a row that then left the view, which puts the cursor on
  // the row after it. That already is the first step, so a plain Next stays there; moving on would
  // skip a row.
  if (onSuccessor_ && distance > 0) {
    onSuccessor_ = false;
    if (BeforeScroll) BeforeScroll(*this);
    eof_ = bof_ = false;
    moveTo(pos_, true);
    return distance - 1 == 0 ? 1 : MoveBy(distance - 1) + 1;
  }
  onSuccessor_ = false;
  if (BeforeScroll) BeforeScroll(*this);
  int n = static_cast<int>(view_.size());
  if (n == 0) {
    eof_ = bof_ = true;
    return 0;
  }
  int cur = pos_ < 0 ? 0 : pos_;
  int target = cur + distance;
  if (distance > 0) {
    bof_ = false;
    eof_ = target >= n;
    if (eof_) target = n - 1;
  } else if (distance < 0) {
    eof_ = false;
    bof_ = target < 0;
    if (bof_) target = 0;
  }
  int moved = target - cur;
  if (moved != 0 || pos_ != target) {
    moveTo(target, true);
  } else if (AfterScroll) {
    AfterScroll(*this);
  }
  return moved;
}

bool DataSet::IsEmpty() const {
  if (state_ == DataSetState::Insert) return false;
  return view_.empty();
}

int DataSet::RecNo() const {
  if (!Active() || pos_ < 0) return -1;
  return pos_ + 1;
}

void DataSet::SetRecNo(int recNo) {
  checkActive();
  CheckBrowseMode();
  int n = static_cast<int>(view_.size());
  if (n == 0) return;
  int target = std::clamp(recNo - 1, 0, n - 1);
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(target, true);
}

int DataSet::RecordCount() const {
  if (!Active()) return 0;
  return static_cast<int>(view_.size());
}

Bookmark DataSet::GetBookmark() const {
  Row* r = currentRow();
  if (!r || state_ == DataSetState::Insert) return {};
  return Bookmark{r->id};
}

int DataSet::viewIndexOf(const Bookmark& b) const {
  if (!b.valid()) return -1;
  // From the cursor on, then from the start: a walk that goes back to the
  // rows it marked in their order finds each in the steps between them.
  const int n = static_cast<int>(view_.size());
  const int from = std::clamp(pos_, 0, n);
  for (int i = from; i < n; ++i)
    if (view_[static_cast<size_t>(i)]->id == b.id) return i;
  for (int i = 0; i < from; ++i)
    if (view_[static_cast<size_t>(i)]->id == b.id) return i;
  return -1;
}

bool DataSet::BookmarkValid(const Bookmark& b) const {
  if (!b.valid() || !Active()) return false;
  return viewIndexOf(b) >= 0;
}

void DataSet::GotoBookmark(const Bookmark& b) {
  checkActive();
  CheckBrowseMode();
  const int idx = viewIndexOf(b);
  if (idx < 0) throw DatabaseError(named(Name, "Record not found"));
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(idx, true);
}

namespace {

using tables::ValueKind;

// A key value's hash as keyMatches compares it without options: texts by
// their text, numbers by their value (a text key of a number field read as
// the field reads it), blanks alike; nullopt for a key no row can match.
std::optional<std::size_t> keyHash(const Variant& v, FieldType type, bool isKey) {
  // Blanks hash to 0 and everything else has its lowest bit set, so a blank never shares a hash
  // with a value.
  if (isBlank(v)) return 0;
  if (isTextType(type)) return std::hash<std::string>()(textOf(v)) | 1;
  double x = 0;
  if (!numberOf(v, x)) {
    if (!isKey || v.kind() != ValueKind::String) return std::nullopt;
    const std::string& s = v.asString();
    std::optional<double> parsed;
    if (type == FieldType::Date || type == FieldType::DateTime)
      parsed = fmt::parseDateTime(s);
    else if (type == FieldType::Boolean)
      parsed = text::equalsNoCase(s, "True") ? 1.0 : text::equalsNoCase(s, "False") ? std::optional<double>(0.0) : std::nullopt;
    else {
      // Number texts are tried with the current decimal separator first and then with a point. A
      // text that reads as neither matches no row.
      parsed = fmt::parseFloat(s, fmt::decimalSeparator());
      if (!parsed) parsed = fmt::parseFloat(s, '.');
    }
    if (!parsed) return std::nullopt;
    x = *parsed;
  }
  if (x == 0) x = 0;  // -0 as 0
  return std::hash<double>()(x) | 1;
}

// Whether keyMatches compares the row's value as keyHash hashes it.
bool indexable(const Variant& v, FieldType type) {
  if (isBlank(v)) return true;
  if (isTextType(type)) return true;
  double x = 0;
  return v.kind() != ValueKind::String && numberOf(v, x);
}

// The order of the parts matters, so keys (1, 2) and (2, 1) as a rule get different hashes. A
// clash does no harm, as matches are checked by value.
std::size_t combine(std::size_t h, std::size_t k) { return h ^ (k + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

}  // namespace

// To be called after a row's values change in place. With the earlier values given, indexes whose
// key fields did not change are left alone; without them the row is taken as changed for every
// index.
void DataSet::rowChanged(Row* r, const Record* before) {
  ++rowsGen_;
  ++changeGen_;
  for (KeyIndex& k : keyIndexes_) {
    if (k.viewGen != viewGen_) continue;
    if (before && before->size() == r->values.size() &&
        std::all_of(k.fields.begin(), k.fields.end(), [&](int slot) {
          const auto f = static_cast<size_t>(slot);
          return (*before)[f] == r->values[f];
        }))
      continue;
    // Past a few changed rows the index is made again: as many as the
    // root of the rows, so that neither the making again nor the look at
    // the changed rows grows more than it with the rows.
    if (k.changed.size() >= std::max<std::size_t>(64, 2 * static_cast<std::size_t>(std::sqrt(static_cast<double>(view_.size()))))) {
      // ~0 fits no view, so the next use makes the index again. The limit is the larger of 64 and
      // twice the root of the row count: 64 for 400 rows (2 * 20 = 40) and 200 for 10,000 rows (2
      // * 100).
      k.viewGen = ~0ULL;
      k.changed.clear();
    } else {
      k.changed.push_back(r);
    }
  }
}

// Finds or makes the hash index of the view for these fields, or returns null when some value
// cannot be hashed the way keyMatches compares. That outcome is kept for the same view, so it is
// not tried again at each search. The pointer leads into keyIndexes_, where a ninth index pushes
// out the oldest.
DataSet::KeyIndex* DataSet::keyIndex(const std::vector<Field*>& fs) {
  std::vector<int> slots;
  for (Field* f : fs) slots.push_back(f->index_);
  KeyIndex* ix = nullptr;
  for (KeyIndex& k : keyIndexes_)
    if (k.fields == slots) ix = &k;
  if (!ix) {
    if (keyIndexes_.size() >= 8) keyIndexes_.erase(keyIndexes_.begin());
    keyIndexes_.push_back(KeyIndex{slots, ~0ULL, false, {}, {}});
    ix = &keyIndexes_.back();
  }
  if (ix->viewGen != viewGen_) {
    // Made again: the changed rows are in it as they are now.
    ix->changed.clear();
    ix->rows.clear();
    ix->usable = true;
    ix->rows.reserve(view_.size());
    for (std::size_t i = 0; i < view_.size() && ix->usable; ++i) {
      std::size_t h = 0;
      for (std::size_t k = 0; k < fs.size(); ++k) {
        const Variant& v = view_[i]->values[static_cast<size_t>(slots[k])];
        if (!indexable(v, fs[k]->type_)) {
          ix->usable = false;
          break;
        }
        h = combine(h, *keyHash(v, fs[k]->type_, false));
      }
      ix->rows.emplace(h, i);
    }
    ix->viewGen = viewGen_;
  }
  return ix->usable ? ix : nullptr;
}

// Returns the first matching place in the view, -1 for no match, and -2 when the index cannot be
// used and the caller has to look row by row.
int DataSet::indexedFind(const std::vector<Field*>& fs, const std::vector<Variant>& values) {
  KeyIndex* ix = keyIndex(fs);
  if (!ix) return -2;
  std::vector<int> slots;
  for (Field* f : fs) slots.push_back(f->index_);
  std::size_t h = 0;
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const std::optional<std::size_t> kh = keyHash(values[k], fs[k]->type_, true);
    if (!kh) return -1;
    h = combine(h, *kh);
  }
  const auto matches = [&](const Row& r) {
    for (std::size_t k = 0; k < fs.size(); ++k)
      if (!keyMatches(r.values[static_cast<size_t>(slots[k])], values[k], fs[k]->type_, 0)) return false;
    return true;
  };
  // Entries with equal hashes come in no useful order, so the lowest place is kept. That gives the
  // same row a search from the top would find.
  std::size_t best = view_.size();
  auto [from, to] = ix->rows.equal_range(h);
  for (auto it = from; it != to; ++it)
    if (it->second < best && it->second < view_.size() && matches(*view_[it->second])) best = it->second;
  // Rows changed since the index was made: looked at by their values now.
  if (!ix->changed.empty()) {
    // A changed row sits under its old hash, so the lookup above can miss it. Its place is
    // searched only below the best found so far.
    for (Row* r : ix->changed) {
      if (!matches(*r)) continue;
      for (std::size_t i = 0; i < best && i < view_.size(); ++i)
        if (view_[i] == r) {
          best = i;
          break;
        }
    }
  }
  return best < view_.size() ? static_cast<int>(best) : -1;
}

int DataSet::findRow(const std::vector<Field*>& fs, const std::vector<Variant>& values, LocateOptions opt) {
  if (values.size() != fs.size())
    throw DatabaseError(named(Name, "Locate needs one value for each key field"));
  bool calc = false;
  for (Field* f : fs)
    if (f->IsCalculated() || f->kind_ != FieldKind::Data) calc = true;
  // Exact keys of stored fields over more than a few rows: by a hash index.
  if (!calc && opt == 0 && !fs.empty() && view_.size() > 16) {
    const int found = indexedFind(fs, values);
    // Both a place and -1 are final; with -2 the search goes on below, row by row.
    if (found != -2) return found;
  }
  for (size_t i = 0; i < view_.size(); ++i) {
    Row& r = *view_[i];
    if (calc) ensureCalc(r);
    bool ok = true;
    for (size_t k = 0; k < fs.size() && ok; ++k)
      ok = keyMatches(r.values[static_cast<size_t>(fs[k]->index_)], values[k], fs[k]->type_, opt);
    if (ok) return static_cast<int>(i);
  }
  return -1;
}

// Counts the rows whose fields equal those of the marked row, that row included, so a unique key
// gives 1. Range and deletions are respected but the filter is not, so hidden duplicates count
// too. Returns -1 when the marked row is not there.
int DataSet::CountRowsLike(const Bookmark& of, const std::vector<Field*>& fields,
                           const std::function<bool(const Variant&, const Variant&)>& same) {
  checkActive();
  bool calc = false;
  for (Field* f : fields) calc = calc || f->IsCalculated();
  // The posted row is the current one but where a filter moved the cursor on.
  Row* from = currentRow();
  if (!from || from->id != of.id || state_ == DataSetState::Insert) {
    from = nullptr;
    for (Row* r : rows_)
      if (r->id == of.id && r->status != UpdateStatus::Deleted) from = r;
  }
  if (!of.valid() || !from) return -1;
  if (calc) ensureCalc(*from);
  std::vector<Variant> key;
  for (Field* f : fields) key.push_back(from->values[static_cast<size_t>(f->index_)]);
  const auto like = [&](const Row& r) {
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (!same(r.values[static_cast<size_t>(fields[k]->index_)], key[k])) return false;
    return true;
  };
  // Unfiltered, the view holds the rows that count: by its key index, the
  // rows whose key hashes as this one does (values that are the same by
  // `same` hash alike) and those changed since the index was made.
  if (!filtered_ && !calc && !fields.empty() && view_.size() > 16) {
    if (KeyIndex* ix = keyIndex(fields)) {
      std::size_t h = 0;
      bool hashed = true;
      for (std::size_t k = 0; k < fields.size() && hashed; ++k) {
        const std::optional<std::size_t> kh = keyHash(key[k], fields[k]->type_, false);
        if (!kh) hashed = false;
        else h = combine(h, *kh);
      }
      if (hashed) {
        // Held as a set because a row changed twice is listed twice but must count once. These
        // rows are left out of the pass over the index, where their hashes may be old, and judged
        // by their present values afterwards.
        const std::unordered_set<const Row*> changed(ix->changed.begin(), ix->changed.end());
        int count = 0;
        auto [lo, hi] = ix->rows.equal_range(h);
        for (auto it = lo; it != hi; ++it) {
          if (it->second >= view_.size()) continue;
          const Row* r = view_[it->second];
          if (!changed.count(r) && like(*r)) ++count;
        }
        // Dropped rows may still be listed here. dropRow emptied their values, so they are passed
        // over before their fields are read.
        for (const Row* r : changed)
          if (r->status != UpdateStatus::Deleted && !r->values.empty() && InRange(*r) && like(*r))
            ++count;
        return count;
      }
    }
  }
  int count = 0;
  for (Row* r : rows_) {
    if (r->status == UpdateStatus::Deleted || !InRange(*r)) continue;
    if (calc) ensureCalc(*r);
    if (like(*r)) ++count;
  }
  return count;
}

// Posts or cancels a pending edit first, then moves to the first match. Without a match it returns
// false, and no scroll event is fired.
bool DataSet::Locate(const std::string& keyFields, const std::vector<Variant>& values, LocateOptions options) {
  checkActive();
  CheckBrowseMode();
  if (CheckStale()) rebuildView(true);
  std::vector<Field*> fs = fieldList(keyFields);
  int idx = findRow(fs, values, options);
  if (idx < 0) return false;
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(idx, true);
  return true;
}

// Reads a value from the first matching row without moving the cursor or ending an edit, which
// lets lookup fields of other data sets call it at any time. No match gives null. Rows are read as
// stored, so values typed but not yet posted are not seen.
Variant DataSet::Lookup(const std::string& keyFields, const std::vector<Variant>& values,
                        const std::string& resultField) {
  checkActive();
  if (state_ == DataSetState::Browse && CheckStale()) rebuildView(true);
  std::vector<Field*> fs = fieldList(keyFields);
  Field& result = FieldByName(resultField);
  int idx = findRow(fs, values, 0);
  if (idx < 0) return Variant::null();
  Row& r = *view_[static_cast<size_t>(idx)];
  if (result.IsCalculated()) ensureCalc(r);
  return r.values[static_cast<size_t>(result.index_)];
}

// --- editing

bool DataSet::CanModify() const { return Active() && !ReadOnly && KindCanModify(); }

void DataSet::UpdateRecord() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw DatabaseError(named(Name, "Dataset not in edit or insert mode"));
  // Frozen controls may stand on another row than the data set.
  if (disableCount_ > 0 || sources_.empty()) return;
  // Works on a copy, since a control taking its text over may attach or detach sources during the
  // loop.
  auto sources = sources_;
  for (DataSource* s : sources) s->notify(DataEvent::UpdateData, nullptr, 0);
}

void DataSet::CheckBrowseMode() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    UpdateRecord();  // text typed into a new row makes it one to keep
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void DataSet::Edit() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (view_.empty()) {
    Insert();
    return;
  }
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeEdit) BeforeEdit(*this);
  CheckStale();  // edit the row as the file holds it now
  // CheckStale may have read the rows again and found none left, so emptiness is tested a second
  // time before the current row is used.
  if (view_.empty()) {
    Insert();
    return;
  }
  Row* r = currentRow();
  editBuf_ = r->values;
  newEdit_ = false;
  modified_ = false;
  setState(DataSetState::Edit);
  if (AfterEdit) AfterEdit(*this);
}

void DataSet::Insert() { beginInsert(false); }

void DataSet::Append() { beginInsert(true); }

// Starts a new record in editBuf_ only; no row exists until Post, so Cancel has nothing to remove.
// insertPos_ is the place in the view to insert before, or -2 for the end. If a handler throws
// during the setup, the data set is back in Browse.
void DataSet::beginInsert(bool atEnd) {
  checkActive();
  CheckBrowseMode();
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeInsert) BeforeInsert(*this);
  if (BeforeScroll) BeforeScroll(*this);
  insertPos_ = atEnd ? -2 : (pos_ < 0 ? 0 : pos_);
  editBuf_ = newRecordValues();
  newEdit_ = true;
  setState(DataSetState::Insert);
  try {
    InitNewRow();
    computeCalc(editBuf_);
    if (OnNewRecord) OnNewRecord(*this);
  } catch (...) {
    editBuf_.clear();
    setState(DataSetState::Browse);
    throw;
  }
  // Defaults set by InitNewRow and OnNewRecord do not count as changes. A new row nobody typed
  // into is therefore cancelled and not posted when the cursor moves on.
  modified_ = false;
  eof_ = atEnd;
  bof_ = false;
  notify(DataEvent::DataSetChanged);
  if (AfterInsert) AfterInsert(*this);
  if (AfterScroll) AfterScroll(*this);
}

void DataSet::placeInView(Row* r, int pos, bool isNew) {
  // An edited row is looked for where the cursor stood first; a new row
  // is in no view yet.
  auto it = view_.end();
  if (!isNew) {
    if (pos >= 0 && pos < static_cast<int>(view_.size()) && view_[static_cast<size_t>(pos)] == r)
      it = view_.begin() + pos;
    else
      it = std::find(view_.begin(), view_.end(), r);
  }
  // The row is tested with its new values: a post may take it out of the range or the filter, and
  // then it leaves the view although it stays in rows_.
  bool visible = r->status != UpdateStatus::Deleted && InRange(*r) && (!filtered_ || passes(*r));
  // An edited row that stays where it stood leaves the view as it was (its
  // key indexes look at its values: rowChanged).
  if (it != view_.end() && visible && indexList_.empty() && it - view_.begin() == pos) {
    pos_ = pos;
    return;
  }
  if (it != view_.end()) view_.erase(it);
  viewChanged();
  if (!visible) {
    // The cursor stands on the row that followed, which a move forward
    // then reaches first.
    onSuccessor_ = pos < static_cast<int>(view_.size());
    pos_ = std::min(pos, static_cast<int>(view_.size()) - 1);
    return;
  }
  if (!indexList_.empty()) {
    // upper_bound puts the row after those with an equal key. The row itself was taken out above,
    // so the rest is still in order for the search.
    auto at = std::upper_bound(view_.begin(), view_.end(), r, [&](const Row* a, const Row* b) { return sortLess(a, b); });
    pos_ = static_cast<int>(at - view_.begin());
    view_.insert(at, r);
    viewChanged();
    return;
  }
  pos = std::clamp(pos, 0, static_cast<int>(view_.size()));
  view_.insert(view_.begin() + pos, r);
  viewChanged();
  pos_ = pos;
}

// Carries the edit buffer into a row. Checks come first; then the change is logged when changes
// are tracked, or written through InternalPost. Only after that does the state go back to Browse
// and the row find its place in the view. A failed check or write throws with the buffer intact,
// so the user can correct the entry and post again.
void DataSet::Post() {
  checkActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  UpdateRecord();
  // Controls handing over their text may run handlers that post or cancel, so the state is looked
  // at again.
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  // Runs before the required fields are checked, so a handler can still fill them in.
  if (BeforePost) BeforePost(*this);
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Data && f->Required && editBuf_[static_cast<size_t>(f->index_)].isNull())
      throw DatabaseError(named(Name, "Field '" + f->DisplayLabel() + "' must have a value"));
  for (auto& f : fields_)
    if (f->IsCalculated()) editBuf_[static_cast<size_t>(f->index_)] = Variant::null();
  Row* posted = nullptr;
  int viewPos = pos_;
  const bool isNew = state_ != DataSetState::Edit;
  if (state_ == DataSetState::Edit) {
    Row* r = currentRow();
    if (TracksChanges()) {
      if (r->status == UpdateStatus::Unmodified) {
        // Old values are kept at the first change alone. Later edits leave them, so a revert goes
        // back to the values before the first edit.
        r->old = r->values;
        r->status = UpdateStatus::Modified;
      }
      Record before = std::move(r->values);
      r->values = std::move(editBuf_);
      rowChanged(r, &before);
    } else {
      Record saved = r->values;
      r->old = saved;
      // Copied and not moved, because a failed write must leave editBuf_ as the user typed it.
      r->values = editBuf_;
      rowChanged(r, &saved);
      try {
        ApplyContext ctx(*this, *r);
        InternalPost(*r, false, nullptr);
      } catch (...) {
        r->values = std::move(saved);
        rowChanged(r);
        r->old.clear();
        throw;
      }
      r->old.clear();
    }
    posted = r;
  } else {
    Row* row = newRow();
    row->values = editBuf_;
    bool append = insertPos_ == -2 || insertPos_ >= static_cast<int>(view_.size());
    Row* before = append ? nullptr : view_[static_cast<size_t>(insertPos_)];
    if (TracksChanges()) {
      row->status = UpdateStatus::Inserted;
    } else {
      // The row counts as inserted only while it is being written, and becomes Unmodified once
      // InternalPost has succeeded.
      row->status = UpdateStatus::Inserted;
      try {
        ApplyContext ctx(*this, *row);
        InternalPost(*row, true, before);
      } catch (...) {
        row->values.clear();  // never joins the rows
        throw;
      }
      row->status = UpdateStatus::Unmodified;
    }
    // The row goes before the same neighbour in rows_ as in the view. Hidden rows may lie between,
    // so a place in the view cannot serve as a place in rows_.
    auto at = before ? std::find(rows_.begin(), rows_.end(), before) : rows_.end();
    posted = row;
    rows_.insert(at, row);
    ++rowsGen_;
    viewPos = append ? static_cast<int>(view_.size()) : insertPos_;
  }
  editBuf_.clear();
  modified_ = false;
  state_ = DataSetState::Browse;
  postedId_ = posted->id;
  placeInView(posted, viewPos, isNew);
  if (!TracksChanges()) InternalAfterWrite();
  ++calcGen_;
  eof_ = bof_ = view_.empty();
  // placeInView may have put the cursor on another row, so the calculation is for the row now
  // current and not for the one posted.
  if (Row* r = currentRow()) {
    computeCalc(r->values);
    r->calcGen = calcGen_;
  }
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  if (AfterPost) AfterPost(*this);
}

// Drops the buffer and returns to the row the cursor stood on. Stored values were never touched by
// the edit, so there is nothing to put back.
void DataSet::Cancel() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  if (BeforeCancel) BeforeCancel(*this);
  editBuf_.clear();
  modified_ = false;
  setState(DataSetState::Browse);
  eof_ = bof_ = view_.empty();
  if (Row* r = currentRow()) computeCalc(r->values);
  notify(DataEvent::DataSetChanged);
  if (AfterCancel) AfterCancel(*this);
}

// Takes a row out of both lists for good. The object stays in storage_ with empty values, since
// key indexes may still hold pointers to it; the empty record marks it as gone.
void DataSet::dropRow(Row* r) {
  auto it = std::find(view_.begin(), view_.end(), r);
  if (it != view_.end()) view_.erase(it);
  viewChanged();
  rows_.erase(std::remove(rows_.begin(), rows_.end(), r), rows_.end());
  ++rowsGen_;
  r->values.clear();
  r->old.clear();
}

// Deletes the current row, or during an insert just gives up the new record. The cursor then
// stands on the row that followed, or on the last one if the end was deleted.
void DataSet::Delete() {
  checkActive();
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (view_.empty()) throw DatabaseError(named(Name, "Cannot perform this operation on an empty dataset"));
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeDelete) BeforeDelete(*this);
  if (BeforeScroll) BeforeScroll(*this);
  if (state_ == DataSetState::Edit) {
    editBuf_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
  }
  Row* r = currentRow();
  int at = pos_;
  if (TracksChanges()) {
    // A row inserted and deleted within the log leaves no trace, as nothing outside ever knew it.
    // Other rows stay in rows_ marked Deleted, with the values from before their first change.
    if (r->status == UpdateStatus::Inserted) {
      dropRow(r);
    } else {
      if (r->status == UpdateStatus::Unmodified) r->old = r->values;
      r->status = UpdateStatus::Deleted;
      ++rowsGen_;
      view_.erase(view_.begin() + at);
      viewChanged();
    }
  } else {
    {
      ApplyContext ctx(*this, *r);
      // If this throws, dropRow is not reached and the row stays in rows and view.
      InternalDelete(*r);
    }
    dropRow(r);
  }
  pos_ = std::min(at, static_cast<int>(view_.size()) - 1);
  if (!TracksChanges()) InternalAfterWrite();
  eof_ = bof_ = view_.empty();
  if (Row* c = currentRow()) computeCalc(c->values);
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  if (AfterDelete) AfterDelete(*this);
  if (AfterScroll) AfterScroll(*this);
}

// --- filter and order

void DataSet::SetFilter(const std::string& text) {
  if (text == filterText_ && (text.empty() || filter_->expr)) return;
  std::unique_ptr<detail::FilterExpr> e;
  if (!text.empty()) {
    // Parsed and bound before anything is changed, so a faulty filter text throws and the former
    // filter stays in force.
    e = std::make_unique<detail::FilterExpr>(text);
    if (Active()) e->bind(*this);
  }
  if (Active() && filtered_) CheckBrowseMode();
  filterText_ = text;
  filter_->expr = std::move(e);
  if (Active() && filtered_) {
    {
      FilterState::Toggle toggle(*filter_);
      rebuildView(false);
    }
    moveTo(pos_, false);
    notify(DataEvent::DataSetChanged);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (Active()) {
    CheckBrowseMode();
    // Bound here because a filter set before opening is bound on open only if filtering was on
    // then. The fields must be known before rebuildView evaluates it.
    if (on && filter_->expr) filter_->expr->bind(*this);
  }
  filtered_ = on;
  if (Active()) {
    {
      FilterState::Toggle toggle(*filter_);
      rebuildView(false);
    }
    moveTo(pos_, false);
    notify(DataEvent::DataSetChanged);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::SetIndexFieldNames(const std::string& names) {
  if (Active()) {
    CheckBrowseMode();
    // Names are resolved before indexFields_ is changed, so an unknown field throws and leaves the
    // former order in place.
    indexList_ = names.empty() ? std::vector<Field*>{} : fieldList(names);
    indexFields_ = names;
    rebuildView(true);
    moveTo(pos_, false);
    notify(DataEvent::DataSetChanged);
  } else {
    indexFields_ = names;
  }
}

// --- rows for grids

int DataSet::InsertRow() const {
  // The place where a grid shows the row being inserted, or -1 outside an insert. Appending to 5
  // rows gives 5, one past the last row of the view.
  if (state_ != DataSetState::Insert) return -1;
  if (insertPos_ == -2 || insertPos_ > static_cast<int>(view_.size())) return static_cast<int>(view_.size());
  return insertPos_;
}

// Rows of the view are read as they are stored: while a new row is being
// inserted before the current row, the current row is still its own (the
// new row is read through the fields). Handlers that run meanwhile
// (OnGetText, OnCalcFields) see the row read, its old values included.
Variant DataSet::RowValue(int row, const Field& f) {
  if (row < 0 || row >= static_cast<int>(view_.size())) return Variant::null();
  // The row being edited is shown from the buffer, so a grid has the typed values before they are
  // posted.
  if (row == pos_ && state_ == DataSetState::Edit) return editBuf_[static_cast<size_t>(f.index_)];
  Row& r = *view_[static_cast<size_t>(row)];
  if (f.IsCalculated()) {
    ApplyContext ctx(*this, r);
    ensureCalc(r);
  }
  return r.values[static_cast<size_t>(f.index_)];
}

std::string DataSet::RowDisplayText(int row, Field& f) {
  if (row < 0 || row >= static_cast<int>(view_.size())) return {};
  // In Edit the field already reads the current buffer, so no other row needs to be put in front
  // of it.
  if (row == pos_ && state_ == DataSetState::Edit) return f.DisplayText();
  Row& r = *view_[static_cast<size_t>(row)];
  ApplyContext ctx(*this, r);
  if (f.IsCalculated()) ensureCalc(r);
  return f.DisplayText();
}

}  // namespace rt::data
