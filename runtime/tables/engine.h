// Internals shared by the two formats.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"
#include "runtime/tables/textcodec.h"

namespace rt::tables::detail {

// Paradox dates and the timestamps of Paradox and dBase 7 count days with
// 0001-01-01 as day 1: day 693594 is 1899-12-30, serial day 0.
inline constexpr int32_t kDaysToSerialZero = 693594;

// The largest memo or blob read: a length beyond it is a damaged file
// (a sparse memo file may seem to hold gigabytes of zeros).
inline constexpr int64_t kMaxMemoBytes = int64_t{256} << 20;
std::string memoTooLarge(const std::string& field, int64_t bytes);

// Code page of the text of a table whose header names none, and of new
// tables whose creator names none (the language driver of the format).
text::CodePage driverCodePage(Format f);

class TableBase : public Table {
 public:
  const std::string& path() const override { return path_; }
  std::optional<text::CodePage> codePage() const override { return codec_.systemCodePage(); }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  int fieldIndex(const std::string& name) const override;
  bool canRead(int field) const override {
    return field < 0 || static_cast<std::size_t>(field) >= unreadable_.size() ||
           unreadable_[static_cast<std::size_t>(field)].empty();
  }
  Record read(int64_t index) override { return readSelected(index, {}); }
  void scan(const std::function<bool(int64_t, const Record&)>& fn) override { scanSelected({}, fn); }

 protected:
  std::string path_;
  TextCodec codec_;
  std::vector<FieldDef> fields_;
  // Per field, why its value cannot be read (a type the engine does not
  // know); empty for the fields that read.
  std::vector<std::string> unreadable_;

  void checkRecord(const Record& r) const;
  // Refuses a write to a table with a field the engine cannot read: the
  // write could not keep that field's value.
  void checkFieldsWritable() const;
  // Throws for a field asked for whose value cannot be read.
  void checkWanted(const FieldSet& wanted) const;
  static bool isWanted(const FieldSet& wanted, std::size_t field) { return wanted.empty() || (field < wanted.size() && wanted[field]); }
  // Registers a field of a type the engine does not know.
  void noteUnreadable(std::size_t field, const std::string& why);
  // Text of a field in the file's code page: quotes, dashes and Ґ the code
  // page lacks take their usual stand-ins; any other character it cannot
  // hold is refused (it would be stored as '?'), as is any text for a code
  // page the system does not write.
  std::string encodeField(const FieldDef& f, std::string_view utf8) const;
  // Text of the file's code page; text that is not ASCII in a code page the
  // system cannot read is refused, naming the field.
  std::string decodeText(std::string_view bytes, const std::string& field = {}) const {
    if (!codec_.readable(bytes))
      fail((field.empty() ? std::string("a field name") : "field " + field) + ": the text is in " + codec_.description() +
           ", which the system cannot read");
    return codec_.toUtf8(bytes);
  }
  [[noreturn]] void fail(const std::string& what) const { detail::fail(path_, what); }
};

// How a handle notices the writes of other handles and processes, and how
// it takes the write lock: one protocol for both formats. A format gives
// its main file, the look of it (`lookWith`: the counts its header holds,
// with the file's identity when a stat of the path just gave it),
// how its files are opened again (`openFiles`, when another handle renamed
// a new file over the table) and what it reads again when the file changed
// (`reload`, with a lock held); a format that leaves part of its reading
// for later (Paradox's block chain) says so by `deferred` and reads it in
// `loadDeferred`.
class WatchedTable : public TableBase {
 protected:
  virtual File& mainFile() = 0;
  virtual const File& mainFile() const = 0;
  virtual FileLook lookWith(const FileId* id) const = 0;
  FileLook look() const { return lookWith(nullptr); }
  virtual void openFiles() = 0;
  virtual void reload() = 0;
  virtual bool deferred() const { return false; }
  virtual void loadDeferred() {}

  // With a lock held: reads again what the handle keeps of the file when
  // the file changed (and what was left for later where it did not). `id`:
  // as for lookWith, taken under the lock.
  void reloadIfChanged(const FileId* id = nullptr) {
    const FileLook now = lookWith(id);
    if (now == seen_) {
      if (deferred()) loadDeferred();
      return;
    }
    reload();
    ++epoch_;
    seen_ = now;
  }

  // The file looked at again (what the handle keeps of it read again where
  // it changed), and what was left for later read.
  void refresh(bool force = true) {
    refreshLook(force);
    if (!deferred()) return;
    FileLock lock(mainFile(), false);
    reloadIfChanged();
  }

  // The file looked at again: always after a write through another handle
  // of this process (or when `force`), else at most every few milliseconds.
  void refreshLook(bool force = true) {
    File& f = mainFile();
    if (!check_.due(f.generation()->load(), force)) return;
    check_.seen(f.generation()->load());
    // The rows read() keeps may have been written in place meanwhile.
    cacheEpoch_ = ~0ULL;
    const FileId now = pathId(path_);
    const FileId mine = f.identity();
    if (now.ino != mine.ino || now.dev != mine.dev) {
      // The table was re-created or rewritten through another handle.
      if (now.ino == 0) fail("the table no longer exists");
      openFiles();
      return;
    }
    // A file that looks as it did when read needs no lock; one that
    // changed is looked at again under the lock, with what it is read by.
    // The stat of the path found the open file, so it gives its size and
    // time as well.
    if (lookWith(&now) == seen_) return;
    FileLock lock(f, false);
    reloadIfChanged();
  }

  // The exclusive lock on the file now at the path; `seen` as for
  // lockForWrite.
  std::unique_ptr<FileLock> writeLock(FileId* seen = nullptr) {
    if (writesUnderWay_) fail("the table has writes under way");
    auto lock = lockForWrite(mainFile(), path_, [this] { refresh(true); }, seen);
    // Records read for the write are read under its lock.
    cacheEpoch_ = ~0ULL;
    return lock;
  }

  // The start of every write: the file looked at, its write lock taken and
  // what the handle keeps of it as the lock holder sees it.
  std::unique_ptr<FileLock> lockedForWrite() {
    FileId id;
    auto lock = writeLock(&id);
    reloadIfChanged(&id);
    check_.lookedNow(mainFile().generation()->load());
    // New files of the table that a killed writer left: the first write of
    // a handle removes them, under the lock.
    if (!tempsSwept_) {
      tempsSwept_ = true;
      removeStaleTemps(path_);
    }
    return lock;
  }

  // With the write lock held, after a write through this handle; `counts`,
  // when given, are the header bytes of the look as the write left them
  // (the lock holder knows them without reading them back).
  void noteOwnWrite(const std::array<unsigned char, 12>* counts = nullptr) {
    ++epoch_;
    mainFile().bump();
    if (counts) {
      seen_.gen = mainFile().generation()->load();
      seen_.id = mainFile().id();
      seen_.counts = *counts;
    } else {
      seen_ = look();
    }
    check_.lookedNow(mainFile().generation()->load());
  }

  // With the write lock held (lockedForWrite): whether the file is as it
  // was when the caller took `stamp` from changeStamp() or writtenStamp().
  bool stampIs(uint64_t stamp) const { return changeStampOf(seen_) == stamp; }

 public:
  std::optional<uint64_t> writtenStamp() const override { return changeStampOf(seen_); }
  std::optional<std::pair<dev_t, ino_t>> fileIdentity() const override {
    const FileId id = mainFile().identity();
    return std::make_pair(id.dev, id.ino);
  }

 protected:

  FileLook seen_;  // the file as what the handle keeps of it was read
  ChangeCheck check_;
  // The rows read() keeps are valid while epoch_ is cacheEpoch_.
  uint64_t epoch_ = 0;
  uint64_t cacheEpoch_ = ~0ULL;
  bool writesUnderWay_ = false;  // a TableWrites holds the lock
  bool tempsSwept_ = false;
};

// The values of a cursor's row, each decoded at its first ask.
class LazyRow {
 public:
  LazyRow(std::size_t fields, const FieldSet& wanted) : values_(fields), at_(fields, 0) {
    for (std::size_t i = 0; i < fields; ++i)
      if (!wanted.empty() && (i >= wanted.size() || !wanted[i])) at_[i] = kNever;
  }
  void nextRow() { ++row_; }
  // The field's value, decoded by decode(Value&) unless it is this row's.
  template <typename Decode>
  const Value& get(std::size_t field, Decode decode) {
    if (field >= values_.size() || at_[field] == kNever) return null_;
    if (at_[field] != row_) {
      decode(values_[field]);
      at_[field] = row_;
    }
    return values_[field];
  }

 private:
  static constexpr uint64_t kNever = ~uint64_t{0};
  std::vector<Value> values_;
  std::vector<uint64_t> at_;  // the row each value was decoded for
  uint64_t row_ = 0;
  Value null_;
};

// A table's rows in the order its scan windows give their records, each
// field decoded by the table (its decodeField) at its first ask.
template <typename TableT, typename WindowsT>
class WindowCursor final : public RowCursor {
 public:
  WindowCursor(TableT& t, const FieldSet& wanted) : t_(t), windows_(t), values_(t.fields().size(), wanted) {}
  bool next() override {
    rec_ = windows_.next();
    values_.nextRow();
    return rec_ != nullptr;
  }
  int64_t index() const override { return windows_.index(); }
  const Value& value(std::size_t field) override {
    return values_.get(field, [&](Value& dst) { t_.decodeField(rec_, field, dst); });
  }

 private:
  TableT& t_;
  WindowsT windows_;
  LazyRow values_;
  const unsigned char* rec_ = nullptr;
};

// A change that TableWrites holds until its commit: the record's bytes are
// encoded (and its memos written past the end of the memo file, where no
// row of the table points yet) when the change is made.
struct StagedOp {
  enum Kind { Update, Remove, Append } kind = Update;
  int64_t index = 0;  // the row at the start (Update, Remove)
  std::vector<unsigned char> rec;
};

// What the formats' TableWrites share: the write lock, the changes, the
// checks of row indexes.
class StagedWrites : public TableWrites {
 public:
  int64_t startCount() const override { return start_; }
  std::optional<uint64_t> committedStamp() const override { return stamp_; }

 protected:
  StagedWrites(std::string path, std::unique_ptr<FileLock> lock, int64_t startCount)
      : path_(std::move(path)), lock_(std::move(lock)), start_(startCount) {}
  // Throws unless `index` names a row of the start that is not removed.
  void checkIndex(int64_t index) const;
  void markRemoved(int64_t index) {
    // Made at the first removal: a statement that removes nothing costs
    // nothing by the table's size.
    if (removed_.empty()) removed_.assign(static_cast<std::size_t>(start_), 0);
    removed_[static_cast<std::size_t>(index)] = 1;
  }
  void checkOpen() const;
  // Updates in order, then removals from the last row to the first (so
  // that each index still names its row), then appends.
  std::vector<const StagedOp*> commitOrder() const;
  bool onlyAppends() const;
  void finish() {
    done_ = true;
    lock_.reset();
  }

  std::string path_;
  std::unique_ptr<FileLock> lock_;
  int64_t start_ = 0;
  std::vector<char> removed_;  // by row of the start; empty while none is
  std::vector<StagedOp> ops_;
  bool done_ = false;
  std::optional<uint64_t> stamp_;  // set by the commit
};

// Brings a value to the kind the field holds (numbers from text, dates from
// date-times ...); throws TableError naming the field when impossible. Empty
// text becomes null.
Value coerce(const std::string& path, const FieldDef& f, const Value& v);

// Shortest text of a double that reads back to the same value ("3000",
// "0.5", "-12.25").
std::string shortestNumber(double d);

// Deletes the files of a table's family except those with the given
// extensions (lower case, with the dot).
void removeCompanions(const std::string& path, Format f, const std::vector<std::string>& keepExts);

std::unique_ptr<Table> openDBase(const std::string& path, OpenMode mode, bool fieldsOnly);
void createDBase(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp);
std::unique_ptr<Table> openParadox(const std::string& path, OpenMode mode, bool fieldsOnly);
void createParadox(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp);

}  // namespace rt::tables::detail
