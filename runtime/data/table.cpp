/*
 * Holds the records of one table file in memory and writes edits through to it, with each row's
 * place in the file in fileIndex. stamp_ is the file's change stamp after the last load or own
 * write; when the file shows another one, fileIndex may be out of date and remap() finds the
 * record by its values. Writes that needed this, and posts to a file with key fields, set reload_,
 * and InternalAfterWrite() then reads the file again. For a detail table bindMaster() pairs
 * columns with master fields in range_, masterChanged() takes over their values and InRange()
 * filters the rows by them.
 */
#include "runtime/data/table.h"

#include <algorithm>

#include "runtime/data/textfmt.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"

namespace rt::data {

// Several file types share one field type, so the exact file type cannot be told from the result.
// An unlisted type becomes String.
FieldType fieldTypeOf(tables::FieldType t) {
  using T = tables::FieldType;
  switch (t) {
    case T::String: return FieldType::String;
    case T::Memo:
    case T::FmtMemo: return FieldType::Memo;
    case T::Blob:
    case T::Graphic:
    case T::Ole:
    case T::Bytes: return FieldType::Blob;
    case T::Float:
    case T::Bcd: return FieldType::Float;
    case T::Currency: return FieldType::Currency;
    case T::Integer: return FieldType::Integer;
    case T::SmallInt: return FieldType::SmallInt;
    case T::AutoInc: return FieldType::AutoInc;
    case T::Logical: return FieldType::Boolean;
    case T::Date: return FieldType::Date;
    case T::Time: return FieldType::Time;
    case T::Timestamp: return FieldType::DateTime;
  }
  return FieldType::String;
}

namespace {

// Not an exact inverse of fieldTypeOf(): FmtMemo comes back as Memo, Bcd as Float, and Graphic,
// Ole and Bytes as Blob. CreateTable() from the definitions of such a file therefore makes the
// plainer types.
tables::FieldType toTables(FieldType t) {
  using T = tables::FieldType;
  switch (t) {
    case FieldType::String: return T::String;
    case FieldType::Memo: return T::Memo;
    case FieldType::Float: return T::Float;
    case FieldType::Currency: return T::Currency;
    case FieldType::Integer: return T::Integer;
    case FieldType::SmallInt: return T::SmallInt;
    case FieldType::AutoInc: return T::AutoInc;
    case FieldType::Boolean: return T::Logical;
    case FieldType::Date: return T::Date;
    case FieldType::Time: return T::Time;
    case FieldType::DateTime: return T::Timestamp;
    case FieldType::Blob: return T::Blob;
  }
  return T::String;
}

// The size is carried over for String fields only; the others get 0, while the decimals are kept
// for each field.
std::vector<FieldDef> defsOf(const std::vector<tables::FieldDef>& fs) {
  std::vector<FieldDef> out;
  for (auto& f : fs) {
    FieldType t = fieldTypeOf(f.type);
    out.push_back(FieldDef{f.name, t, t == FieldType::String ? f.size : 0, false, f.decimals});
  }
  return out;
}

// Null and the empty string count as the same absence of a value when master and detail are
// matched.
bool blank(const Variant& v) { return v.isNull() || (v.kind() == tables::ValueKind::String && v.asString().empty()); }

// Puts numbers, logicals, dates and times on one scale, so a logical true is 1. On false, out is
// left untouched.
bool numberOf(const Variant& v, double& out) {
  switch (v.kind()) {
    case tables::ValueKind::Float: out = v.asFloat(); return true;
    case tables::ValueKind::Integer: out = static_cast<double>(v.asInteger()); return true;
    case tables::ValueKind::Logical: out = v.asLogical(); return true;
    case tables::ValueKind::Date: out = v.asDate(); return true;
    case tables::ValueKind::Time: out = v.asTime(); return true;
    case tables::ValueKind::DateTime: out = v.asDateTime(); return true;
    default: return false;
  }
}

// Blanks are settled first, so null matches "" but never 0. Then values of different numeric kinds
// meet as doubles: the integer 5 equals the float 5.0. What is left, such as two strings, is
// compared by Variant itself.
bool sameValue(const Variant& a, const Variant& b) {
  if (blank(a) || blank(b)) return blank(a) && blank(b);
  double x, y;
  if (numberOf(a, x) && numberOf(b, y)) return x == y;
  return a == b;
}

// Being noreturn, it can end a catch block after which the code goes on to use what the try block
// set, as CheckStale() does with s.
template <class E>
[[noreturn]] void rethrowAs(const E& e) {
  throw DatabaseError(e.what());
}

}  // namespace

class Table::MasterLink : public DataLink {
 public:
  explicit MasterLink(Table& t) : t_(t) {}
  void DataSetChanged() override { t_.masterChanged(); }
  void RecordChanged(Field* f) override {
    if (!f) t_.masterChanged();
  }
  void Scrolled(int) override { t_.masterChanged(); }
  bool IsDetail() const override { return true; }
  void SourceDestroyed(DataSource* s) override {
    if (t_.masterSource_ == s) {
      // The source is forgotten first, so no RemoveLink() reaches it later. range_ points at
      // fields of the master and is emptied before the forced refresh, after which the detail
      // shows all its rows.
      t_.masterSource_ = nullptr;
      t_.range_.clear();
      t_.masterChanged(true);
    }
  }

 private:
  Table& t_;
};

Table::Table() : link_(std::make_unique<MasterLink>(*this)) {}

Table::~Table() {
  // The source would otherwise keep a pointer to a link that dies with this table.
  if (masterSource_) masterSource_->RemoveLink(link_.get());
}

void Table::SetDatabaseName(const std::string& folder) {
  // file_ and the rows belong to the old path, so the folder and the name change only while
  // closed.
  checkInactive();
  folder_ = folder;
}

void Table::SetTableName(const std::string& name) {
  checkInactive();
  name_ = name;
}

std::string Table::FilePath() const {
  std::string spelled = folder_.empty() ? name_ : folder_ + "\\" + name_;
  std::string base = os::resolvePath(spelled);
  // Only the part after the last slash of either kind is searched for a dot: in "a.b\items" the
  // leaf is "items", so the extensions are still tried.
  std::string leaf = name_.substr(name_.find_last_of("/\\") == std::string::npos ? 0 : name_.find_last_of("/\\") + 1);
  if (leaf.find('.') != std::string::npos) return base;
  for (const char* ext : {".db", ".dbf"}) {
    std::string p = os::resolvePath(spelled + ext);
    if (tables::Table::exists(p)) return p;
  }
  // Neither file exists, so this is the path that CreateTable() will use.
  return os::resolvePath(spelled + ".db");
}

bool Table::Exists() const { return tables::Table::exists(FilePath()); }

void Table::CreateTable() {
  checkInactive();
  std::vector<tables::FieldDef> defs;
  for (auto& d : fieldDefs_.Items()) defs.push_back(tables::FieldDef{d.Name, toTables(d.DataType), d.Size, d.Decimals});
  try {
    tables::Table::create(FilePath(), defs);
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::DeleteTable() {
  checkInactive();
  try {
    tables::Table::removeFiles(FilePath());
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::EmptyTable() {
  try {
    if (Active()) {
      // Ends an edit in progress before the row it belongs to is removed.
      Cancel();
      file_->removeAllRows();
      stamp_ = file_->changeStamp();
      reload();
      dataSetChanged();
    } else {
      // A closed table uses a handle of its own, which is released at the end of this block; the
      // data set stays closed.
      auto t = tables::Table::open(FilePath(), tables::OpenMode::ReadWrite);
      t->removeAllRows();
    }
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::UpdateFieldDefs() {
  try {
    fieldDefs_.Items() = defsOf(tables::Table::readFields(FilePath()));
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::InternalOpen() {
  std::string path = FilePath();
  readOnlyFile_ = false;
  try {
    // Any failure to open for writing leads to a read-only attempt, and KindCanModify() then
    // refuses edits. If that fails too, its error is the one reported.
    try {
      file_ = tables::Table::open(path, tables::OpenMode::ReadWrite);
    } catch (const tables::TableError&) {
      file_ = tables::Table::open(path, tables::OpenMode::ReadOnly);
      readOnlyFile_ = true;
    }
    // The order matters: bindMaster() looks up detail fields by name and needs the columns, and
    // range_ should be set before there are rows to filter.
    defineColumns(defsOf(file_->fields()));
    bindMaster();
    loadRows();
  } catch (const tables::TableError& e) {
    file_.reset();
    rethrowAs(e);
  }
}

void Table::InternalClose() {
  file_.reset();
  // The pointers to master fields are not kept over a close; InternalOpen() binds them again.
  range_.clear();
}

void Table::loadRows() {
  stamp_ = file_->changeStamp();
  // A negative count would turn into a huge size in the cast, hence the lower bound of 0.
  reserveRows(static_cast<size_t>(std::max<int64_t>(0, file_->recordCount())));
  file_->scan([&](int64_t index, const tables::Record& r) {
    // The index passed by the scan is the record's place in the file, which later updates and
    // deletes go by. Returning true continues the scan.
    addRow(r).fileIndex = index;
    return true;
  });
  stamp_ = file_->changeStamp();
}

// Reads the file again; the cursor stays on the same record (the same
// values), else on the record now at the same place in the file.
void Table::reload() {
  // The values are copied because clearRows() takes the row away. cur stays empty when there is no
  // current row, and the cursor then goes to the first one.
  Record cur;
  int64_t fileIndex = -1;
  if (Row* r = currentRow()) {
    cur = columnValues(*r);
    fileIndex = r->fileIndex;
  }
  clearRows();
  loadRows();
  rebuildView(false);
  // -1 stands for an empty view and -2, inside the loop, for no row with equal values so far. Of
  // several equal rows the first in the view wins.
  int pos = viewSize() > 0 ? 0 : -1;
  int byIndex = -1;
  if (!cur.empty()) {
    for (int i = 0; i < viewSize(); ++i) {
      if (columnValues(*viewRow(i)) == cur) {
        byIndex = -1;
        pos = i;
        break;
      }
      if (byIndex < 0 && viewRow(i)->fileIndex >= fileIndex) byIndex = i;
      pos = -2;
    }
    // If the record at file index 5 was deleted elsewhere, the one that followed it now has index
    // 5 and is chosen. If no row lies at or after the old place, the last row of the view is
    // taken.
    if (pos == -2) pos = byIndex >= 0 ? byIndex : viewSize() - 1;
  }
  setCursor(pos);
}

// The file's stamp as this data set's own write left it: a write by
// another program after it is then seen as a change.
uint64_t Table::writtenStamp() {
  if (const auto s = file_->writtenStamp()) return *s;
  return file_->changeStamp();
}

bool Table::CheckStale() {
  // True is returned only after a reload, when rows and cursor may have changed; a closed table is
  // never stale.
  if (!file_) return false;
  uint64_t s;
  try {
    s = file_->changeStamp();
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
  if (s == stamp_) return false;
  reload();
  return true;
}

// The file index of the record holding these values now; the file changed
// elsewhere since it was read.
int64_t Table::remap(const Record& values, int64_t hint) {
  // Once one index is in doubt the others are too, so the whole file is read again after the
  // write, even when the hint proves right.
  reload_ = true;
  // The record is often still in its place, which saves the scan. The range is tested first
  // because the file may have become shorter.
  if (hint >= 0 && hint < file_->recordCount() && file_->read(hint) == values) return hint;
  int64_t found = -1;
  file_->scan([&](int64_t index, const tables::Record& r) {
    if (r == values) {
      found = index;
      return false;
    }
    return true;
  });
  // No record has the expected values any more, so the write is refused and nothing is
  // overwritten.
  if (found < 0) throw DatabaseError((Name.empty() ? std::string() : Name + ": ") + "Record changed by another user");
  return found;
}

// Keeps the indexes of the loaded rows in step with the file. After an insert at 3, rows 3 and 4
// become 4 and 5; after a delete at 3, the call with 4 and -1 turns 4 into 3. The row being
// written is left out, as its caller deals with it.
void Table::shiftFrom(int64_t index, int64_t by, const Row* except) {
  for (auto& r : rows())
    if (r != except && r->fileIndex >= index) r->fileIndex += by;
}

void Table::InternalPost(Row& row, bool inserted, Row* before) {
  try {
    Record rec = columnValues(row);
    if (inserted) {
      if (before) {
        // The new record goes in front of before, so it is that row, not the new one, that has to
        // be found again in a changed file.
        const bool stale = file_->changeStamp() != stamp_;
        int64_t at = stale ? remap(columnValues(*before), before->fileIndex) : before->fileIndex;
        file_->insert(at, rec);
        shiftFrom(at, 1, &row);
        row.fileIndex = at;
      } else {
        // An append needs no earlier index, so the stamp is not compared here.
        file_->append(rec);
        row.fileIndex = file_->recordCount() - 1;
      }
    } else if (!file_->updateIfUnchanged(row.fileIndex, rec, stamp_)) {
      // The file changed since the row was read: the row is found again.
      int64_t at = remap(columnValues(row, true), row.fileIndex);
      // The search used columnValues(row, true), since the file still holds the former values; the
      // edited ones are written only now.
      file_->update(at, rec);
      row.fileIndex = at;
    }
    // In a file with key fields the place of a record may depend on its key, so the indexes kept
    // here are read anew.
    if (file_->keyFieldCount() > 0) reload_ = true;
    // Taken after the write, or the table's own change would look like someone else's the next
    // time.
    stamp_ = writtenStamp();
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::InternalDelete(Row& row) {
  try {
    bool stale = file_->changeStamp() != stamp_;
    int64_t at = stale ? remap(columnValues(row), row.fileIndex) : row.fileIndex;
    file_->removeRow(at);
    shiftFrom(at + 1, -1, &row);
    stamp_ = writtenStamp();
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

void Table::InternalApply(Row& row, UpdateKind kind) {
  try {
    bool stale = file_->changeStamp() != stamp_;
    switch (kind) {
      case UpdateKind::Modify: {
        // A cached edit exists only in memory, so the file is searched for the former values and
        // then given the present ones.
        int64_t at = stale ? remap(columnValues(row, true), row.fileIndex) : row.fileIndex;
        file_->update(at, columnValues(row));
        row.fileIndex = at;
        break;
      }
      case UpdateKind::Insert:
        // Cached inserts go to the end of the file, whatever their place in the view.
        file_->append(columnValues(row));
        row.fileIndex = file_->recordCount() - 1;
        break;
      case UpdateKind::Delete: {
        // The row may have been edited before it was deleted: read as A, changed to B and deleted,
        // it is still A in the file.
        int64_t at = stale ? remap(columnValues(row, true), row.fileIndex) : row.fileIndex;
        file_->removeRow(at);
        shiftFrom(at + 1, -1, &row);
        break;
      }
    }
    stamp_ = writtenStamp();
  } catch (const tables::TableError& e) {
    rethrowAs(e);
  }
}

// The reload waits until here because it clears the rows, while InternalPost() and InternalApply()
// still hold a reference to one of them.
void Table::InternalAfterWrite() {
  if (!reload_) return;
  reload_ = false;
  reload();
}

// --- master and detail

void Table::SetMasterSource(DataSource* source) {
  if (source == masterSource_) return;
  if (masterSource_) masterSource_->RemoveLink(link_.get());
  masterSource_ = source;
  if (masterSource_) masterSource_->AddLink(link_.get());
  if (Active()) {
    bindMaster();
    // Forced because bindMaster() has already stored the new values: an unforced call would find
    // them equal and leave the old view standing.
    masterChanged(true);
  }
}

void Table::SetMasterFields(const std::string& fields) {
  masterFields_ = fields;
  if (Active()) {
    bindMaster();
    masterChanged(true);
  }
}

// Without an active master or master fields range_ stays empty, and the table shows every row.
void Table::bindMaster() {
  range_.clear();
  rangeValues_.clear();
  DataSet* m = masterSource_ ? masterSource_->DataSet() : nullptr;
  if (!m || !m->Active() || masterFields_.empty()) return;
  auto names = [](const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    // The added ";" closes the last name, so "A; B" gives A and B; empty entries are skipped.
    for (char c : s + ";") {
      if (c == ';') {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else if (c != ' ') {
        cur.push_back(c);
      }
    }
    return out;
  };
  auto masters = names(masterFields_);
  auto details = IndexFieldNames().empty() ? masters : names(IndexFieldNames());
  // Names pair by position. A master name beyond the last detail name must still exist, as it is
  // looked up before the break, but does not filter.
  for (size_t i = 0; i < masters.size(); ++i) {
    Field& mf = m->FieldByName(masters[i]);
    if (i >= details.size()) break;
    range_.emplace_back(FieldByName(details[i]).Index(), &mf);
    rangeValues_.push_back(mf.Value());
  }
}

void Table::masterChanged(bool force) {
  if (!Active()) return;
  DataSet* m = masterSource_ ? masterSource_->DataSet() : nullptr;
  if (m && m->Active() && range_.empty() && !masterFields_.empty()) bindMaster();
  // Must come before the loop below, which reads through the master's field pointers.
  if (!m || !m->Active()) range_.clear();
  std::vector<Variant> now;
  for (auto& [slot, mf] : range_) now.push_back(mf->Value());
  // Moving between master records with equal linking values leaves the detail rows and cursor
  // alone.
  if (!force && now == rangeValues_ && !range_.empty()) return;
  // An open edit is settled while rangeValues_ still holds the values it was made under.
  CheckBrowseMode();
  rangeValues_ = std::move(now);
  rebuildView(false);
  setCursor(viewSize() > 0 ? 0 : -1);
  dataSetChanged();
  if (AfterScroll) AfterScroll(*this);
}

// Compares with the copied rangeValues_, not the live master fields, so the two vectors must stay
// parallel. An empty range accepts each row.
bool Table::InRange(const Row& row) const {
  for (size_t i = 0; i < range_.size(); ++i)
    if (!sameValue(row.values[static_cast<size_t>(range_[i].first)], rangeValues_[i])) return false;
  return true;
}

// A new row under a master value of 7 starts with 7 in the linked field and so passes InRange().
// Null master values are not copied.
void Table::InitNewRow() {
  for (size_t i = 0; i < range_.size(); ++i)
    if (!rangeValues_[i].isNull()) Fields(range_[i].first).SetValue(rangeValues_[i]);
}

}  // namespace rt::data
