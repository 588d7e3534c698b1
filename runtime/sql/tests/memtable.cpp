/*
 * Keeps tables as rows in memory and serves them through the Table interface, so that statements
 * can run with no files behind them. The store maps an upper-cased path to shared data, and its
 * provider looks that map up at each call and wraps the data found in a new handle. Handles on one
 * table share its rows and its stamp, which goes up with each change. Writes go either straight to
 * the shared rows or through a batch that works on a copy until its commit.
 */
#include "runtime/sql/tests/memtable.h"

#include <cctype>

#include "runtime/text/datetime.h"

namespace rt::sql::test {

using namespace tables;

namespace {

class MemTable : public Table {
 public:
  MemTable(std::string path, std::shared_ptr<MemData> d) : path_(std::move(path)), d_(std::move(d)) {}
  Format format() const override { return Format::Paradox; }
  const std::string& path() const override { return path_; }
  std::optional<text::CodePage> codePage() const override { return text::CodePage::CP1251; }
  const std::vector<FieldDef>& fields() const override { return d_->fields; }
  // Names match by exact letter case, unlike table paths; -1 means no such field.
  int fieldIndex(const std::string& name) const override {
    for (size_t i = 0; i < d_->fields.size(); ++i)
      if (d_->fields[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int keyFieldCount() const override { return 0; }
  int64_t recordCount() override { return static_cast<int64_t>(d_->rows.size()); }
  Record read(int64_t i) override { return d_->rows.at(static_cast<size_t>(i)); }
  void scan(const std::function<bool(int64_t, const Record&)>& fn) override {
    for (size_t i = 0; i < d_->rows.size(); ++i)
      if (!fn(static_cast<int64_t>(i), d_->rows[i])) break;
  }
  void append(const Record& r) override {
    d_->rows.push_back(r);
    ++d_->stamp;
  }
  // Takes i from 0 to the row count, where the count itself appends.
  void insert(int64_t i, const Record& r) override {
    d_->rows.insert(d_->rows.begin() + i, r);
    ++d_->stamp;
  }
  void update(int64_t i, const Record& r) override {
    // Throws before anything is touched, so rows and stamp stay as they were. The default of -1
    // matches no row.
    if (i == d_->failUpdateAt) throw TableError(path_ + ": disk full");
    d_->rows.at(static_cast<size_t>(i)) = r;
    ++d_->stamp;
  }
  void removeRow(int64_t i) override {
    d_->rows.erase(d_->rows.begin() + i);
    ++d_->stamp;
  }
  void removeAllRows() override {
    d_->rows.clear();
    ++d_->stamp;
  }
  void pack() override {}
  uint64_t changeStamp() override { return d_->stamp; }

  // Whole or nothing: the changes go to a copy of the rows, which takes
  // their place at the commit.
  class Writes : public TableWrites {
   public:
    // start_ and removed_ take their values from rows_, so rows_ must stay declared before them.
    explicit Writes(MemTable& t) : t_(t), rows_(t.d_->rows), start_(static_cast<int64_t>(rows_.size())), removed_(rows_.size()) {}
    void update(int64_t i, const Record& r) override { updateKeeping(i, r, {}); }
    // An empty keep writes every field. With three fields and keep {false, true}, fields 0 and 2
    // are taken from r and field 1 stays.
    void updateKeeping(int64_t i, const Record& r, const FieldSet& keep) override {
      if (i == t_.d_->failUpdateAt) throw TableError(t_.path_ + ": disk full");
      Record& row = rows_.at(static_cast<size_t>(i));
      for (size_t f = 0; f < r.size() && f < row.size(); ++f)
        if (f >= keep.size() || !keep[f]) row[f] = r[f];
      last_ = row;
    }
    // Only marks the row, so the indexes of the others hold until the commit. Appended rows have
    // no mark, and at() throws for them.
    void removeRow(int64_t i) override { removed_.at(static_cast<size_t>(i)) = true; }
    void append(const Record& r) override {
      rows_.push_back(r);
      last_ = r;
    }
    int64_t startCount() const override { return start_; }
    void commit() override {
      std::vector<Record> kept;
      // Rows past removed_ are appended ones and stay: with 3 rows at the start, row 1 removed and
      // one appended, rows 0, 2 and 3 remain.
      for (size_t i = 0; i < rows_.size(); ++i)
        if (i >= removed_.size() || !removed_[i]) kept.push_back(rows_[i]);
      t_.d_->rows = std::move(kept);
      ++t_.d_->stamp;
      committed_ = t_.d_->stamp;
    }
    // The rows are kept as given.
    std::optional<Record> stored(const FieldSet& wanted) override {
      Record r = last_;
      // An empty wanted asks for the whole row; otherwise fields not asked for become null.
      for (size_t f = 0; f < r.size(); ++f)
        if (!wanted.empty() && (f >= wanted.size() || !wanted[f])) r[f] = Value::null();
      return r;
    }
    std::optional<uint64_t> committedStamp() const override { return committed_; }

   private:
    MemTable& t_;
    std::vector<Record> rows_;
    int64_t start_;
    std::vector<bool> removed_;
    Record last_;
    std::optional<uint64_t> committed_;
  };
  std::unique_ptr<TableWrites> beginWrites() override { return std::make_unique<Writes>(*this); }

 private:
  std::string path_;
  std::shared_ptr<MemData> d_;
};

std::string key(const std::string& p) {
  std::string k = p;
  // toupper is undefined for negative values, which bytes of Cyrillic text can be as plain char,
  // hence the cast.
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

}  // namespace

MemData& MemStore::add(const std::string& path, std::vector<FieldDef> fields, std::vector<Record> rows) {
  auto d = std::make_shared<MemData>();
  d->fields = std::move(fields);
  d->rows = std::move(rows);
  // Replaces a table of the same path; handles already open keep the old data alive and go on
  // using it.
  tables_[key(path)] = d;
  return *d;
}

TableProvider MemStore::provider() {
  // Both functions hold this, so the store must outlive every session given the provider.
  return {[this](const std::string& p) { return tables_.count(key(p)) > 0; },
          [this](const std::string& p, OpenMode) -> std::unique_ptr<Table> {
            auto it = tables_.find(key(p));
            if (it == tables_.end()) throw TableError(p + ": the table does not exist");
            ++opens;
            return std::make_unique<MemTable>(p, it->second);
          }};
}

FieldDef str(const std::string& name, int size) { return {name, FieldType::String, size, 0}; }
FieldDef num(const std::string& name) { return {name, FieldType::Float, 8, 0}; }
FieldDef integer(const std::string& name) { return {name, FieldType::Integer, 4, 0}; }
FieldDef date(const std::string& name) { return {name, FieldType::Date, 4, 0}; }
FieldDef memo(const std::string& name) { return {name, FieldType::Memo, 10, 0}; }
Value S(const std::string& s) { return Value::string(s); }
Value N(double d) { return Value::real(d); }
Value I(int64_t i) { return Value::integer(i); }
// The date must be a valid one, as the result is dereferenced unchecked.
Value D(int y, int m, int d) { return Value::date(*text::encodeDate(y, m, d)); }

}  // namespace rt::sql::test
