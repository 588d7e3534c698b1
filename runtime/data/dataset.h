// Data sets: one core with the cursor, fields, editing, the cache of
// changes, the filter and the events, and thin kinds on top of it (Query,
// Table, ClientDataSet in their own headers). This header brings the whole
// core: values and errors (types.h), fields (field.h) and data sources
// (datasource.h). The members carry the names that the system's
// descriptions use (Open, First, Next, Eof, FieldByName, AsString, Locate,
// ApplyUpdates, RevertRecord ...).
//
// Conventions of this layer:
// - A property with logic behind it is a getter X() and a setter SetX(v)
//   (Field::AsString / SetAsString, DataSet::Filter / SetFilter); a plain
//   attribute is a public member (Field::Visible, Field::DisplayFormat).
// - Events are public std::function members with those names too
//   (BeforePost, OnCalcFields, OnUpdateRecord ...).
// - Failures raise DatabaseError (conversion failures ConvertError); a
//   handler abandons an operation by throwing Abort, which the operation
//   lets through unchanged, as a silent exception for the application loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/data/datasource.h"
#include "runtime/data/field.h"
#include "runtime/data/types.h"

namespace rt::data {

// A list of text lines (SQL text, statements of an update object).
class StringList {
 public:
  void Add(const std::string& line) { lines_.push_back(line); changed(); }
  void Clear() { lines_.clear(); changed(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  void Set(int i, const std::string& line) { lines_.at(static_cast<size_t>(i)) = line; changed(); }
  // Lines joined with "\n"; SetText splits at line breaks.
  std::string Text() const;
  void SetText(const std::string& text);
  void Assign(const StringList& other) { lines_ = other.lines_; changed(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::function<void()> OnChange;

 private:
  void changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::string> lines_;
};

// A position in a data set that survives moves, edits of other rows and
// filter changes.
struct Bookmark {
  int64_t id = 0;
  bool valid() const { return id != 0; }
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// Applies the cached change of one row (an update object).
class UpdateObject {
 public:
  virtual ~UpdateObject() = default;
  virtual void Apply(UpdateKind kind) = 0;
  virtual void SetDataSet(DataSet* ds) = 0;
};

class DataSet {
 public:
  using Event = std::function<void(DataSet& DataSet)>;

  DataSet();
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  std::string Name;  // component name for messages
  int Tag = 0;       // free for the program's use (the XML engine: the tag of the element)

  // --- opening
  void Open();
  void Close();
  bool Active() const { return state_ != DataSetState::Inactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  DataSetState State() const { return state_; }
  // Re-reads the data keeping the position where the row still exists.
  void Refresh();

  // --- fields
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int i) const;
  Field& FieldByName(const std::string& name) const { return FieldByName(std::string_view(name)); }
  Field& FieldByName(const char* name) const { return FieldByName(std::string_view(name)); }
  Field& FieldByName(std::string_view name) const {  // DatabaseError when absent
    if (Field* f = FindField(name)) return *f;
    fieldNotFound(name);
  }
  // Without regard to letter case; the name as written is tried first.
  // Loops read the fields of a row in the same order each time: the field
  // after the one found last is tried before the others.
  Field* FindField(std::string_view name) const {
    if (lookupHint_ < fields_.size() && namesUnique_) {
      const std::string& s = fields_[lookupHint_]->name_;
      if (s.size() == name.size() && s.compare(0, s.size(), name) == 0) return fields_[lookupHint_++].get();
    }
    return findFieldSlow(name);
  }
  Field* FindField(const std::string& name) const { return FindField(std::string_view(name)); }
  Field* FindField(const char* name) const { return FindField(std::string_view(name)); }
  rt::data::FieldDefs& FieldDefs() { return fieldDefs_; }
  // A persistent field defined by code (data, calculated or lookup); it
  // lives across close and open. When persistent data fields exist, the
  // data set has exactly the persistent fields; otherwise the data's
  // columns become fields at open, followed by the persistent calculated and
  // lookup fields. Needs a closed data set.
  Field& AddField(const std::string& name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
  void RemoveField(const std::string& name);
  // Value of a field by name (shorthand of FieldByName(name).Value()).
  Variant FieldValues(const std::string& name) const { return FieldByName(name).Value(); }

  // --- cursor
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  int RecNo() const;  // 1-based; -1 when there is no current row
  void SetRecNo(int recNo);
  int RecordCount() const;
  Bookmark GetBookmark() const;
  void GotoBookmark(const Bookmark& b);
  bool BookmarkValid(const Bookmark& b) const;
  // The row the last Post wrote, also while a filter hides it (its
  // AfterPost reads it here when the cursor had to move on).
  Bookmark PostedBookmark() const { return Bookmark{postedId_}; }
  // The rows whose `fields` hold what they hold in the row of `of` (that
  // row included) by `same`, the filter aside: the rows of a detail's
  // master row only, deleted rows not. The cursor stays where it is and
  // no control or detail hears of it. -1 when `of` is no row.
  int CountRowsLike(const Bookmark& of, const std::vector<Field*>& fields,
                    const std::function<bool(const Variant&, const Variant&)>& same);
  void FreeBookmark(Bookmark&) {}
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Locate: keyFields is one field name or a ";" list, values one per field;
  // exact and case-sensitive unless options say otherwise; null matches
  // null. Moves to the first match in the data set's order.
  bool Locate(const std::string& keyFields, const std::vector<Variant>& values, LocateOptions options = 0);
  bool Locate(const std::string& keyField, const Variant& value, LocateOptions options = 0) {
    return Locate(keyField, std::vector<Variant>{value}, options);
  }
  // The resultField of the first match, without moving; null when none.
  Variant Lookup(const std::string& keyFields, const std::vector<Variant>& values, const std::string& resultField);

  // --- editing
  void Edit();
  void Insert();  // a new row before the current one
  void Append();  // a new row at the end
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }
  bool CanModify() const;
  bool ReadOnly = false;
  // Posts a pending edit, or drops an unchanged new row (used before moves);
  // the controls write what they hold first.
  void CheckBrowseMode();
  // Asks the data-aware controls to write what they hold into the fields
  // (DataLink::UpdateData); Post and CheckBrowseMode call it. Needs edit or
  // insert state.
  void UpdateRecord();

  // --- filter
  const std::string& Filter() const { return filterText_; }
  // Parses the text at once: a text that does not parse is refused with a
  // DatabaseError naming the position, and the old filter stays.
  void SetFilter(const std::string& text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);

  // --- order: "A;B" orders the rows by these fields (in-memory tables,
  // detail ranges of tables).
  const std::string& IndexFieldNames() const { return indexFields_; }
  void SetIndexFieldNames(const std::string& names);

  // --- cached updates
  bool CachedUpdates() const { return cached_; }
  void SetCachedUpdates(bool on);
  bool UpdatesPending() const;
  void ApplyUpdates();
  void CommitUpdates();
  void CancelUpdates();
  void RevertRecord();
  UpdateStatus GetUpdateStatus() const;
  UpdateObject* GetUpdateObject() const { return updateObject_; }
  void SetUpdateObject(UpdateObject* u);

  // --- reading other rows without moving (for grids): the value of a field
  // in visible row i (0-based), calculated fields computed as needed.
  Variant RowValue(int row, const Field& f);
  // While a new row is being inserted: the visible position it will take
  // (RecordCount() when appending); -1 otherwise. Its values are the
  // fields' current values.
  int InsertRow() const;
  std::string RowDisplayText(int row, Field& f);

  // The folder that statements of update objects run in (queries and tables).
  virtual std::string DatabaseFolder() const { return {}; }

  // Events.
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeScroll, AfterScroll;
  Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  Event OnNewRecord, OnCalcFields, AfterRefresh;
  std::function<void(DataSet& DataSet, UpdateKind UpdateKind, UpdateAction& UpdateAction)> OnUpdateRecord;
  std::function<void(DataSet& DataSet, const std::exception& E, UpdateKind UpdateKind, UpdateAction& UpdateAction)>
      OnUpdateError;
  std::function<void(DataSet& DataSet, bool& Accept)> OnFilterRecord;

 protected:
  // A row of the data with its cached state.
  struct Row {
    Record values;  // one per field, in field order
    Record old;     // the data values before the cached change (empty: none)
    UpdateStatus status = UpdateStatus::Unmodified;
    int64_t id = 0;
    int64_t fileIndex = -1;  // tables: the row's index in the file
    uint64_t calcGen = 0;
  };

  // What a kind does. InternalOpen makes the fields (through
  // defineColumns) and the rows (through addRow).
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // Writes a posted row (Table, non-cached Query) at once; the core calls
  // it when changes are not cached.
  virtual void InternalPost(Row& /*row*/, bool /*inserted*/, Row* /*before*/) {}
  virtual void InternalDelete(Row& /*row*/) {}
  // Cached updates without an update object or handler.
  virtual void InternalApply(Row& row, UpdateKind kind);
  virtual bool KindCanModify() const { return true; }
  // Changes are tracked per row (cached updates, in-memory tables).
  virtual bool TracksChanges() const { return cached_; }
  virtual void UpdateFieldDefs() {}
  // Called before reading when the data may have changed elsewhere; a kind
  // re-reads and returns true.
  virtual bool CheckStale() { return false; }
  // Refresh: re-reads the data (queries run again) and returns true.
  virtual bool InternalRefresh() { return CheckStale(); }
  // Range of a detail table: the rows must match these values.
  virtual bool InRange(const Row&) const { return true; }
  // Sets the values a new row starts with (detail tables: the master's
  // key); runs in insert state before OnNewRecord.
  virtual void InitNewRow() {}
  // After a post or delete was written (tables re-read a keyed file here).
  virtual void InternalAfterWrite() {}

  // Helpers for kinds.
  // Defines the data columns of an opening data set; fields are made or
  // bound to persistent ones. Returns for each column its field slot (-1
  // when no field shows it).
  std::vector<int> defineColumns(const std::vector<FieldDef>& columns);
  Row& addRow(Record dataValues);        // values in column order
  void reserveRows(size_t n) { rows_.reserve(n); }
  // Data values of a row in column order.
  Record columnValues(const Row& row, bool old = false) const;
  std::vector<Row*>& rows() {
    ++rowsGen_;  // the kind may change them
    return rows_;
  }
  void rebuildView(bool keepPosition);
  void dataSetChanged();
  int columnCount() const { return static_cast<int>(columnSlot_.size()); }
  void checkInactive() const;
  void checkActive() const {
    if (state_ == DataSetState::Inactive) notActive();
  }
  // The place in the view of the bookmarked row; -1 when it is not shown.
  int viewIndexOf(const Bookmark& b) const;
  Row* currentRow() const {
    return pos_ >= 0 && pos_ < static_cast<int>(view_.size()) ? view_[static_cast<size_t>(pos_)] : nullptr;
  }
  void setCursor(int pos) { moveTo(pos, false); }
  // Applies one row's change through OnUpdateRecord, the update object or
  // InternalApply, with OnUpdateError; false when the change was skipped.
  bool applyOne(Row& row, UpdateKind kind);
  // Fields read this row (new values) and its old values while it lives.
  struct ApplyContext {
    ApplyContext(DataSet& ds, Row& row) : ds_(ds), temp_(ds.tempBuf_), apply_(ds.applyRow_) {
      ds.tempBuf_ = &row.values;
      ds.applyRow_ = &row;
    }
    ~ApplyContext() {
      ds_.tempBuf_ = temp_;
      ds_.applyRow_ = apply_;
    }
    ApplyContext(const ApplyContext&) = delete;
    ApplyContext& operator=(const ApplyContext&) = delete;
    DataSet& ds_;
    const Record* temp_;
    Row* apply_;
  };
  int viewSize() const { return static_cast<int>(view_.size()); }
  Row* viewRow(int i) const { return view_[static_cast<size_t>(i)]; }
  void clearRows() {
    ++rowsGen_;
    rows_.clear();
    view_.clear();
    storage_.clear();
    pos_ = -1;
  }

  rt::data::FieldDefs fieldDefs_;

 private:
  friend class Field;
  friend class DataSource;
  friend class FieldDefs;
  struct FilterState;

  const Record* activeBuffer() const {
    if (tempBuf_) return tempBuf_;
    if (calcBuf_) return calcBuf_;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return &editBuf_;
    Row* r = currentRow();
    return r ? &r->values : nullptr;
  }
  [[noreturn]] void fieldNotFound(std::string_view name) const;
  Field* findFieldSlow(std::string_view name) const;
  [[noreturn]] void notActive() const;
  bool hasCalcFields() const { return OnCalcFields || calcCount_ > 0; }
  Record* writableBuffer(const Field& f);
  void fieldChanged(Field& f);
  // Insert (before the current row) or Append (atEnd).
  void beginInsert(bool atEnd);
  void computeCalc(Record& values);
  void ensureCalc(Row& row);
  bool passes(Row& row);
  void setState(DataSetState s);
  void notify(DataEvent event, Field* f = nullptr, int distance = 0);
  void moveTo(int pos, bool fireEvents);
  int findRow(const std::vector<Field*>& fs, const std::vector<Variant>& values, LocateOptions opt);
  // The view changed (rows in or out, another order): every key index is
  // made again at its next use.
  void viewChanged() {
    ++viewGen_;
    ++changeGen_;
  }
  // A row's values changed in place: the key indexes check it at each use
  // until they are made again. With `before`, the row's values before the
  // change, an index whose key values stayed as they were is left alone.
  void rowChanged(Row* r, const Record* before = nullptr);
  std::vector<Field*> fieldList(const std::string& names) const;
  void bindFilter();
  void reindexFields();
  void dropRow(Row* r);
  void placeInView(Row* r, int pos, bool isNew);
  bool sortLess(const Row* a, const Row* b) const;
  void revertRow(Row* r);
  void calcLookup(Field& f, Record& values);
  void setLookupKeys(Field& f, const Variant& v);
  Record newRecordValues() const;
  Row* newRow();

  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<int> columnSlot_;
  bool slotsInOrder_ = true;  // column c is field slot c
  mutable size_t lookupHint_ = 0;  // FindField: the field after the one found last
  bool namesUnique_ = true;         // no two fields share a name as written (else the first one counts)
  std::deque<Row> storage_;                 // every row made since the open (stable addresses)
  std::vector<Row*> rows_;                  // natural order; deleted rows stay while cached
  std::vector<Row*> view_;                  // visible rows in order
  // Counts the changes of rows_ and of stored values in place: the filter's
  // equality indexes of the rows are made again after one.
  uint64_t rowsGen_ = 0;
  // Hash indexes of the view by key fields (Locate and Lookup on exact
  // keys), made at their first use and again after the view changed; rows
  // changed since are checked by their values at each use.
  struct KeyIndex {
    std::vector<int> fields;  // field slots
    uint64_t viewGen = ~0ULL;
    bool usable = false;      // every row's key values are of their fields' kinds
    std::unordered_multimap<std::size_t, std::size_t> rows;  // key hash to view position
    std::vector<Row*> changed;  // rows changed since it was made
  };
  std::vector<KeyIndex> keyIndexes_;
  uint64_t viewGen_ = 0;
  // Counts every change of the rows (in or out, values changed in place):
  // the data sets whose lookup fields read this one compute them again
  // when it moved on (lookupListsChanged).
  uint64_t changeGen_ = 0;
  std::vector<DataSet*> lookupLists_;  // the lookup fields' lists, taken at the open
  uint64_t listsGen_ = 0;              // the sum of their changeGen_ the rows were computed at
  bool lookupListsChanged();
  int indexedFind(const std::vector<Field*>& fs, const std::vector<Variant>& values);
  KeyIndex* keyIndex(const std::vector<Field*>& fs);  // null when unusable
  int pos_ = -1;
  bool eof_ = true, bof_ = true;
  DataSetState state_ = DataSetState::Inactive;
  Record editBuf_;
  int insertPos_ = -1;  // Insert: view position the new row takes; Append: -2
  bool newEdit_ = false;  // editBuf_ holds a new row
  bool modified_ = false;
  const Record* tempBuf_ = nullptr;  // row being filtered, computed or applied
  Record* calcBuf_ = nullptr;
  Row* applyRow_ = nullptr;
  int64_t nextId_ = 1;
  int64_t postedId_ = 0;
  uint64_t calcGen_ = 1;
  int disableCount_ = 0;
  bool pendingChange_ = false;
  std::string filterText_;
  bool filtered_ = false;
  std::unique_ptr<FilterState> filter_;
  std::string indexFields_;
  std::vector<Field*> indexList_;
  bool cached_ = false;
  UpdateObject* updateObject_ = nullptr;
  std::vector<DataSource*> sources_;
  bool inCalc_ = false;
  int calcCount_ = 0;
  bool onSuccessor_ = false;  // a posted row left the view; the cursor is on the next one
};

}  // namespace rt::data
