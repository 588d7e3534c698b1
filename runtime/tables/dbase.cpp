// dBase files: .DBF with .DBT (dBase III and IV layouts) or .FPT memo files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/tables/engine.h"
#include "runtime/text/datetime.h"

namespace rt::tables::detail {
namespace {

constexpr int32_t kJulianOfSerialZero = 2415019;  // Julian day number of 1899-12-30
constexpr std::size_t kScanChunk = 1 << 16;

enum class MemoKind { Dbt3, Dbt4, Fpt };

struct Column {
  char type = 'C';
  int offset = 0;  // within the record, after the deletion flag
  int length = 0;
  int decimals = 0;
  uint8_t flags = 0;    // Visual FoxPro: 0x02 the field takes null
  bool hidden = false;  // Visual FoxPro's _NullFlags
  bool readable = true;
  // Bits of _NullFlags: the value is null; a varchar or varbinary value
  // is shorter than its field (its length in the field's last byte).
  int nullBit = -1;
  int varBit = -1;
  FieldType ft = FieldType::String;
};

// A field as its descriptor gives it.
struct Descriptor {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  uint8_t flags = 0;
};

bool isFoxVersion(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }
bool isDBase7(uint8_t v) { return v == 0x04 || v == 0x8C; }

bool knownVersion(uint8_t v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x7B: case 0x83: case 0x8B: case 0x8C: case 0x8E: case 0xB3: case 0xCB: case 0xE5: case 0xF5:
    case 0xFB: return true;
    default: return false;
  }
}

// The code page a language-driver byte names, by number; 0 for none: no
// driver byte, or the "current ANSI code page" one (0x57), whose text is
// that of the dBase language driver.
int codePageOfDriverByte(uint8_t id) {
  switch (id) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
      return 437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25:
    case 0x37:
      return 850;
    case 0x03: case 0x58: case 0x59: return 1252;
    case 0x04: return 10000;
    case 0x08: case 0x17: case 0x66: return 865;
    case 0x13: case 0x7B: return 932;
    case 0x1C: case 0x6C: return 863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return 852;
    case 0x24: return 860;
    case 0x26: case 0x65: return 866;
    case 0x4D: case 0x7A: return 936;
    case 0x4E: case 0x79: return 949;
    case 0x4F: case 0x78: return 950;
    case 0x50: case 0x7C: return 874;
    case 0x67: return 861;
    case 0x68: return 895;
    case 0x69: return 620;
    case 0x6A: case 0x86: return 737;
    case 0x6B: case 0x88: return 857;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    case 0x96: return 10007;
    case 0x97: return 10029;
    case 0x98: return 10006;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    case 0xCC: return 1257;
    case 0xF0: return 65001;  // UTF-8 text, as some tools mark it
    default: return 0;
  }
}

// The code page of a dBase 7 header's language-driver name ("DB866RU0"
// cp866, "DB437US0" cp437, "DBWINWE0" cp1252); 0 for the plain ANSI
// "DBWINUS0" (the dBase language driver's text) and for a name it does not
// know.
int codePageOfDriverName(std::string_view name) {
  const std::string d = lowerAscii(name);
  if (d.size() >= 5 && d.compare(0, 2, "db") == 0 && std::isdigit(static_cast<unsigned char>(d[2]))) {
    int n = 0;
    std::from_chars(d.data() + 2, d.data() + d.size(), n);
    return n;
  }
  if (d.compare(0, 5, "dbwin") == 0) return d == "dbwinus0" ? 0 : 1252;
  if (d == "ascii") return 0;
  if (auto cp = codePageOfDriver(d)) return text::codePageNumber(*cp);
  return 0;
}

uint8_t driverByteOf(text::CodePage cp) {
  switch (cp) {
    case text::CodePage::CP866: return 0x65;
    case text::CodePage::CP1252: return 0x03;
    case text::CodePage::CP1251: return 0xC9;
  }
  return 0xC9;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}
std::string_view trimBoth(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  return s;
}

// The text std::to_chars writes for a whole number of at most 15 digits in
// fixed notation with `decimals` digits after the point (its digits, then
// the point and zeros); -1 for any other number.
int wholeNumberText(double d, int decimals, char* out) {
  if (!(std::fabs(d) < 1e15) || d != std::trunc(d) || decimals > 300) return -1;
  int64_t i = static_cast<int64_t>(d);
  char digits[20];
  int k = 0;
  uint64_t u = static_cast<uint64_t>(i < 0 ? -i : i);
  do {
    digits[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  int n = 0;
  if (std::signbit(d)) out[n++] = '-';
  while (k > 0) out[n++] = digits[--k];
  if (decimals > 0) {
    out[n++] = '.';
    std::memset(out + n, '0', static_cast<std::size_t>(decimals));
    n += decimals;
  }
  return n;
}

// A number field's text of the common form [-]digits[.digits], read exactly
// as std::from_chars reads it: a whole number of at most 15 digits divided
// by a power of ten of at most 22 is rounded once, from exact operands.
// Anything else (more digits, an exponent, a comma) is left to from_chars.
bool plainNumber(std::string_view s, double& out) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + static_cast<uint64_t>(ch - '0');
      decimals += point;
    } else if (ch == '.' && !point && digits > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || (point && decimals == 0)) return false;
  const double v = static_cast<double>(m) / kTens[decimals];
  out = negative ? -v : v;
  return true;
}


class DBaseTable final : public WatchedTable {
 public:
  DBaseTable(const std::string& path, OpenMode mode, bool fieldsOnly) : mode_(mode), fieldsOnly_(fieldsOnly) {
    path_ = path;
    openFiles();
  }

  Format format() const override { return Format::DBase; }
  int keyFieldCount() const override { return 0; }

  int64_t recordCount() override {
    refresh(false);
    buildMap();
    return liveCount_;
  }

  Record readSelected(int64_t index, const FieldSet& wanted) override {
    checkWanted(wanted);
    refresh(false);
    Record r;
    decode(cachedRecord(physical(index)), r, wanted);
    return r;
  }

  void scanSelected(const FieldSet& wanted, const std::function<bool(int64_t, const Record&)>& fn) override {
    checkWanted(wanted);
    refresh();
    Windows w(*this);
    Record r;
    while (const unsigned char* rec = w.next()) {
      decode(rec, r, wanted);
      if (!fn(w.index(), r)) return;
    }
  }

  std::unique_ptr<RowCursor> rows(const FieldSet& wanted) override {
    checkWanted(wanted);
    refresh();
    return std::make_unique<Cursor>(*this, wanted);
  }

  std::string storedType(int field) const override {
    for (const Column& c : cols_)
      if (!c.hidden && field-- == 0) return std::string(1, c.type);
    return {};
  }

  void verify(const Record& r) override {
    checkWritable();
    checkRecord(r);
    std::vector<unsigned char> rec;
    encode(r, rec, false);
  }

  void append(const Record& r) override {
    checkWritable();
    checkRecord(r);
    auto lock = lockedForWrite();
    std::vector<unsigned char> rec;
    encode(r, rec, true);
    const uint32_t n = headerCount_;
    rec.push_back(0x1A);  // end-of-file marker after the new last record
    dbf_.write(recordOffset(n), rec.data(), rec.size());
    writeCount(n + 1);
    if (mapValid_) {
      if (!allLive_) live_.push_back(n);
      ++liveCount_;
    }
    noteOwnWrite();
  }

  void insert(int64_t index, const Record& r) override {
    // dBase files keep rows in physical order: an insert before the end
    // writes the table anew, so that a failure or a kill leaves the old
    // file whole.
    checkWritable();
    checkRecord(r);
    refresh();
    buildMap();
    if (index < 0 || index > liveCount_) fail("row " + std::to_string(index) + " out of range");
    if (index == liveCount_) return append(r);
    {
      auto lock = writeLock();
      reloadIfChanged();
      buildMap();
      const int64_t p = physical(index);
      std::vector<unsigned char> rec;
      encode(r, rec, true);
      writeRows(true, false, p, &rec);
    }  // the lock on the old file ends before it is closed
    openFiles();
  }

  void update(int64_t index, const Record& r) override { (void)updateIf(index, r, nullptr); }
  bool updateIfUnchanged(int64_t index, const Record& r, uint64_t stamp) override { return updateIf(index, r, &stamp); }

  // An update in place, unless `stamp` is given and the table changed
  // since it was taken (false then, nothing written).
  bool updateIf(int64_t index, const Record& r, const uint64_t* stamp) {
    checkWritable();
    checkRecord(r);
    auto lock = lockedForWrite();
    if (stamp && !stampIs(*stamp)) return false;
    int64_t p = physical(index);
    std::vector<unsigned char> rec;
    const std::vector<unsigned char> old = readRecord(p);
    encode(r, rec, true, old.data());
    dbf_.write(recordOffset(p), rec.data(), rec.size());
    touchDate();
    noteOwnWrite();
    return true;
  }

  void removeRow(int64_t index) override {
    checkWritable();
    auto lock = lockedForWrite();
    markDeleted(physical(index));
    if (allLive_) {
      live_.clear();
      live_.reserve(static_cast<std::size_t>(headerCount_));
      for (uint32_t k = 0; k < headerCount_; ++k) live_.push_back(k);
      allLive_ = false;
    }
    live_.erase(live_.begin() + index);
    --liveCount_;
    noteOwnWrite();
  }

  std::unique_ptr<TableWrites> beginWrites() override {
    checkWritable();
    auto lock = lockedForWrite();
    buildMap();
    return std::make_unique<Writes>(*this, std::move(lock));
  }

  void removeAllRows() override {
    checkWritable();
    rewrite(false);
  }

  void pack() override {
    checkWritable();
    rewrite(true);
  }

  uint64_t changeStamp() override {
    refresh();
    return changeStampOf(seen_);
  }

 private:
  OpenMode mode_;
  bool fieldsOnly_;
  File dbf_;
  File memo_;
  bool hasMemoFields_ = false;
  MemoKind memoKind_ = MemoKind::Dbt3;
  int64_t memoBlock_ = 512;
  uint8_t version_ = 0;
  bool dbase2_ = false;
  std::string missingMemo_;    // the name of a memo file that is not there
  int nullFlagsOffset_ = -1;   // Visual FoxPro's _NullFlags in the record
  int nullFlagsLength_ = 0;
  int headerLen_ = 0;
  int recordLen_ = 0;
  uint32_t headerCount_ = 0;
  std::vector<Column> cols_;  // visible columns, in field order
  // Live rows: identity while no row is marked deleted.
  bool mapValid_ = false;
  bool allLive_ = true;
  std::vector<uint32_t> live_;
  int64_t liveCount_ = 0;
  // Window of rows for read(): valid while epoch_ is cacheEpoch_.
  int64_t cacheFirst_ = 0;
  int64_t cacheCount_ = 0;
  std::vector<unsigned char> cache_;
  std::vector<std::size_t> fieldCol_;  // of each field, its column in cols_

  // The live records of the file in windows of it, up to the row count of
  // the moment it was made; each window is read under a shared lock.
  class Windows {
   public:
    explicit Windows(const DBaseTable& t)
        : t_(t),
          total_(t.headerCount_),
          per_(std::max<int64_t>(1, static_cast<int64_t>(kScanChunk) / t.recordLen_)),
          buf_(static_cast<std::size_t>(per_ * t.recordLen_)) {}
    // The next live record's bytes; null after the last.
    const unsigned char* next() {
      for (;;) {
        if (k_ == n_) {
          first_ += n_;
          if (first_ >= total_) return nullptr;
          n_ = std::min(per_, total_ - first_);
          k_ = 0;
          FileLock lock(t_.dbf_, false);
          t_.dbf_.readExact(t_.recordOffset(first_), buf_.data(), static_cast<std::size_t>(n_ * t_.recordLen_), "record");
        }
        const unsigned char* rec = buf_.data() + k_++ * t_.recordLen_;
        if (rec[0] != '*') {
          ++live_;
          return rec;
        }
      }
    }
    // The index of the record next() gave last.
    int64_t index() const { return live_; }

   private:
    const DBaseTable& t_;
    int64_t total_, per_;
    std::vector<unsigned char> buf_;
    int64_t first_ = 0, n_ = 0, k_ = 0, live_ = -1;
  };

  template <typename, typename>
  friend class detail::WindowCursor;
  using Cursor = WindowCursor<DBaseTable, Windows>;


  void checkMemoFile() const {
    if (!missingMemo_.empty()) fail("the memo file " + missingMemo_ + " is missing");
  }

  int64_t recordOffset(int64_t physicalIndex) const { return headerLen_ + physicalIndex * recordLen_; }

  // The writes of one statement; they end before the table is closed.
  class Writes final : public StagedWrites {
   public:
    Writes(DBaseTable& t, std::unique_ptr<FileLock> lock)
        : StagedWrites(t.path_, std::move(lock), t.liveCount_), t_(t) {
      t_.writesUnderWay_ = true;
    }
    ~Writes() override { t_.writesUnderWay_ = false; }
    void update(int64_t index, const Record& r) override { updateKeeping(index, r, {}); }
    void updateKeeping(int64_t index, const Record& r, const FieldSet& keep) override {
      checkIndex(index);
      t_.checkRecord(r);
      StagedOp op{StagedOp::Update, t_.physical(index), {}};
      t_.encode(r, op.rec, true, t_.cachedRecord(op.index), &keep);
      ops_.push_back(std::move(op));
    }
    void removeRow(int64_t index) override {
      checkIndex(index);
      ops_.push_back({StagedOp::Remove, t_.physical(index), {}});
      markRemoved(index);
    }
    void append(const Record& r) override {
      checkOpen();
      t_.checkRecord(r);
      StagedOp op{StagedOp::Append, 0, {}};
      t_.encode(r, op.rec, true);
      ops_.push_back(std::move(op));
    }
    std::optional<Record> stored(const FieldSet& wanted) override {
      if (ops_.empty() || ops_.back().kind == StagedOp::Remove) return std::nullopt;
      Record r;
      t_.decode(ops_.back().rec.data(), r, wanted);
      return r;
    }
    void commit() override {
      checkOpen();
      const bool replaced = t_.commitStaged(commitOrder(), onlyAppends(), stamp_);
      finish();  // the lock on the old file ends before it is closed
      t_.writesUnderWay_ = false;
      if (replaced) t_.openFiles();
    }

   private:
    DBaseTable& t_;
  };

  // With the write lock held: writes the changes of a TableWrites. Appends
  // go past the last row and the row count is written last; one other
  // change is written in place; several go into a new file renamed over
  // the table (true then).
  // `stamp` is the table's change stamp after the writes, taken while no
  // other writer can write.
  bool commitStaged(const std::vector<const StagedOp*>& order, bool onlyAppends, std::optional<uint64_t>& stamp) {
    if (order.empty()) {
      stamp = changeStampOf(look());
      return false;
    }
    if (onlyAppends) {
      const uint32_t n = headerCount_;
      std::vector<unsigned char> buf;
      buf.reserve(order.size() * static_cast<std::size_t>(recordLen_) + 1);
      for (const StagedOp* op : order) buf.insert(buf.end(), op->rec.begin(), op->rec.end());
      buf.push_back(0x1A);
      if (static_cast<uint64_t>(n) + order.size() > 0xFFFFFFFFull) fail("the table is full");
      dbf_.write(recordOffset(n), buf.data(), buf.size());
      writeCount(static_cast<uint32_t>(n + order.size()));
      mapValid_ = false;
      noteOwnWrite();
      stamp = changeStampOf(seen_);
      return false;
    }
    if (order.size() == 1) {
      const StagedOp& op = *order.front();
      if (op.kind == StagedOp::Update) {
        dbf_.write(recordOffset(op.index), op.rec.data(), op.rec.size());
        touchDate();
      } else {
        markDeleted(op.index);
      }
      mapValid_ = false;
      noteOwnWrite();
      stamp = changeStampOf(seen_);
      return false;
    }
    Replacement out(path_);
    // The header, then the rows window by window with the updates and
    // removals that fall in each window put in: one write a window.
    std::vector<const StagedOp*> inPlace;
    std::vector<const StagedOp*> appends;
    for (const StagedOp* op : order) (op->kind == StagedOp::Append ? appends : inPlace).push_back(op);
    std::stable_sort(inPlace.begin(), inPlace.end(), [](const StagedOp* a, const StagedOp* b) { return a->index < b->index; });
    const int64_t per = std::max<int64_t>(1, static_cast<int64_t>(kScanChunk) / recordLen_);
    std::vector<unsigned char> buf(std::max<std::size_t>(static_cast<std::size_t>(headerLen_),
                                                         static_cast<std::size_t>(per * recordLen_)));
    dbf_.readExact(0, buf.data(), static_cast<std::size_t>(headerLen_), "header");
    out.file().write(0, buf.data(), static_cast<std::size_t>(headerLen_));
    // Windows without a change are copied in the kernel, in runs.
    std::size_t next = 0;
    int64_t unchanged = 0;  // rows from here on not yet copied
    const int64_t total = headerCount_;
    auto copyUnchanged = [&](int64_t upTo) {
      if (upTo > unchanged) out.file().copyFrom(dbf_, recordOffset(unchanged), (upTo - unchanged) * recordLen_);
    };
    for (int64_t first = 0; first < total; first += per) {
      const int64_t rows = std::min<int64_t>(per, total - first);
      if (next >= inPlace.size() || inPlace[next]->index >= first + rows) continue;
      copyUnchanged(first);
      const std::size_t n = static_cast<std::size_t>(rows * recordLen_);
      dbf_.readExact(recordOffset(first), buf.data(), n, "record");
      for (; next < inPlace.size() && inPlace[next]->index < first + rows; ++next) {
        const StagedOp& op = *inPlace[next];
        unsigned char* at = buf.data() + (op.index - first) * recordLen_;
        if (op.kind == StagedOp::Update) std::memcpy(at, op.rec.data(), op.rec.size());
        else *at = '*';
      }
      out.file().write(recordOffset(first), buf.data(), n);
      unchanged = first + rows;
    }
    copyUnchanged(total);
    uint32_t count = headerCount_;
    for (const StagedOp* op : appends) {
      if (count == 0xFFFFFFFFu) fail("the table is full");
      out.file().write(recordOffset(count++), op->rec.data(), op->rec.size());
    }
    const unsigned char eof = 0x1A;
    out.file().write(recordOffset(count), &eof, 1);
    if (!dbase2_) {
      text::YMD t = text::decodeDate(text::today());
      unsigned char h[7] = {static_cast<unsigned char>((t.year - 1900) & 0xFF), static_cast<unsigned char>(t.month),
                            static_cast<unsigned char>(t.day)};
      putLe32(h + 3, count);
      out.file().write(1, h, 7);
    }
    // The new file's stamp before it takes the table's place: a write
    // after that changes it.
    stamp = changeStampOf(lookOf(out.file()));
    out.commit(true);
    dbf_.bump();
    return true;
  }

  // A record through a window of the file, so that reading row by row
  // costs one read per window; valid until the next call.
  const unsigned char* cachedRecord(int64_t p) {
    if (cacheEpoch_ != epoch_ || p < cacheFirst_ || p >= cacheFirst_ + cacheCount_) {
      const int64_t per = std::max<int64_t>(1, static_cast<int64_t>(kScanChunk) / recordLen_);
      cacheFirst_ = p - p % per;
      cacheCount_ = std::min<int64_t>(per, static_cast<int64_t>(headerCount_) - cacheFirst_);
      cache_.resize(static_cast<std::size_t>(cacheCount_ * recordLen_));
      FileLock lock(dbf_, false);
      dbf_.readExact(recordOffset(cacheFirst_), cache_.data(), cache_.size(), "record");
      cacheEpoch_ = epoch_;
    }
    return cache_.data() + (p - cacheFirst_) * recordLen_;
  }

  std::vector<unsigned char> readRecord(int64_t physicalIndex) const {
    std::vector<unsigned char> rec(static_cast<std::size_t>(recordLen_));
    dbf_.readExact(recordOffset(physicalIndex), rec.data(), rec.size(), "record");
    return rec;
  }

  void markDeleted(int64_t physicalIndex) {
    const unsigned char star = '*';
    dbf_.write(recordOffset(physicalIndex), &star, 1);
    touchDate();
  }

  void checkWritable() const {
    if (mode_ != OpenMode::ReadWrite) fail("the table is open read-only");
    if (dbase2_) fail("dBase II files are read only");
    checkFieldsWritable();
  }

  void openFiles() override {
    dbf_ = File::open(path_, mode_ == OpenMode::ReadWrite);
    {
      // The header, the row count, the file's size and the look they are
      // compared by, as one writer left them.
      FileLock lock(dbf_, false);
      load();
      seen_ = look();
    }
    memo_.close();
    missingMemo_.clear();
    std::string mp;
    if (hasMemoFields_ && !fieldsOnly_) {
      const bool fox = memoKind_ == MemoKind::Fpt;
      mp = companionPath(path_, fox ? ".FPT" : ".DBT");
      if (!fileExists(mp)) {
        std::string other = companionPath(path_, fox ? ".DBT" : ".FPT");
        if (fileExists(other)) mp = other;
      }
    }
    // Without its memo file a table still reads: blank memos are null, and
    // reading any other names the missing file.
    if (!mp.empty() && !fileExists(mp)) missingMemo_ = mp.substr(mp.rfind('/') + 1);
    if (!mp.empty() && missingMemo_.empty()) {
      memo_ = File::open(mp, mode_ == OpenMode::ReadWrite);
      unsigned char h[32] = {};
      std::size_t got = memo_.readSome(0, h, sizeof h);
      if (extensionOf(mp) == ".fpt") {
        memoKind_ = MemoKind::Fpt;
        if (got < 8) fail("the memo file " + mp + " is damaged (short header)");
        memoBlock_ = be16(h + 6);
        if (memoBlock_ == 0) memoBlock_ = 64;  // FoxPro's default
      } else {
        if (got < 4) fail("the memo file " + mp + " is damaged (short header)");
        memoBlock_ = 512;
        if (memoKind_ == MemoKind::Dbt4 && got >= 22 && le16(h + 20) >= 32) memoBlock_ = le16(h + 20);
      }
    }
    mapValid_ = false;
    ++epoch_;
  }

  // The version byte, the date of the last write and the row count.
  FileLook lookWith(const FileId* id) const override { return lookOf(dbf_, id); }
  FileLook lookOf(const File& f, const FileId* id = nullptr) const { return lookAt(f, 0, dbase2_ ? 3 : 8, id); }

  // Parses the header and field descriptors, checking every length
  // against the file.
  void load() {
    const int64_t fileSize = dbf_.size();
    unsigned char h[32] = {};
    if (fileSize < 1) fail("the file is empty");
    dbf_.readExact(0, h, std::min<int64_t>(32, fileSize) == 32 ? 32 : static_cast<std::size_t>(fileSize), "header");
    version_ = h[0];
    if (!knownVersion(version_))
      fail("not a dBase file (unknown version byte 0x" + hex2(version_) + ")");
    if (fileSize < 32 && version_ != 0x02) fail("the file is truncated (header past its end)");
    cols_.clear();
    fieldCol_.clear();
    fields_.clear();
    unreadable_.clear();
    hasMemoFields_ = false;
    nullFlagsOffset_ = -1;
    nullFlagsLength_ = 0;
    if (version_ == 0x02) return loadDBase2(fileSize);
    headerCount_ = le32(h + 4);
    headerLen_ = le16(h + 8);
    recordLen_ = le16(h + 10);
    const bool v7 = isDBase7(version_);
    const int descLen = v7 ? 48 : 32;
    const int firstDesc = v7 ? 68 : 32;
    if (headerLen_ < firstDesc + 1 || headerLen_ > fileSize) fail("damaged header (header length " + std::to_string(headerLen_) + ")");
    if (recordLen_ < 1) fail("damaged header (record length 0)");
    std::vector<unsigned char> hdr(static_cast<std::size_t>(headerLen_));
    dbf_.readExact(0, hdr.data(), hdr.size(), "header");
    // The code page: a dBase 7 header names its language driver, others
    // carry a driver byte.
    int cpNumber = 0;
    if (v7) cpNumber = codePageOfDriverName(std::string_view(reinterpret_cast<const char*>(hdr.data() + 32),
                                                             strnlen(reinterpret_cast<const char*>(hdr.data() + 32), 32)));
    if (cpNumber == 0) cpNumber = codePageOfDriverByte(h[29]);
    // A code page that cannot be read, or a driver byte of no code page
    // known, is no guess: ASCII text reads, other text is refused.
    std::optional<TextCodec> named = cpNumber ? TextCodec::ofNumber(cpNumber) : std::nullopt;
    if (cpNumber && !named) codec_ = TextCodec::unknown("code page " + std::to_string(cpNumber));
    else if (!cpNumber && !v7 && h[29] != 0 && h[29] != 0x57) codec_ = TextCodec::unknown("the code page of language driver 0x" + hex2(h[29]));
    else codec_ = named ? *named : TextCodec(driverCodePage(Format::DBase));
    memoKind_ = (version_ == 0x83 || version_ == 0x03 || version_ == 0xE5) ? MemoKind::Dbt3
                : (isFoxVersion(version_) || version_ == 0xF5 || version_ == 0xFB) ? MemoKind::Fpt
                                                                                  : MemoKind::Dbt4;
    std::vector<Descriptor> descs;
    for (int p = firstDesc; p + descLen <= headerLen_ && hdr[static_cast<std::size_t>(p)] != 0x0D; p += descLen) {
      const unsigned char* d = hdr.data() + p;
      Descriptor c;
      if (v7) {
        c.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 32));
        c.type = static_cast<char>(d[32]);
        c.length = d[33];
        c.decimals = d[34];
      } else {
        c.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        c.type = static_cast<char>(d[11]);
        c.length = d[16];
        c.decimals = d[17];
        c.flags = isFoxVersion(version_) ? d[18] : 0;
      }
      descs.push_back(c);
    }
    // Long character fields keep the high byte of their length in the
    // decimals byte. Some writers set that byte on short fields too: the
    // record length tells which was meant.
    int plain = 1, extended = 1;
    for (const Descriptor& c : descs) {
      plain += c.length;
      extended += c.length + (!v7 && (c.type == 'C' || c.type == 'V') ? c.decimals * 256 : 0);
    }
    const bool longFields = extended != plain && extended == recordLen_;
    int offset = 0;
    for (Descriptor& c : descs) {
      if (!v7 && (c.type == 'C' || c.type == 'V') && c.decimals > 0) {
        if (longFields) c.length += c.decimals * 256;
        c.decimals = 0;
      }
      addColumn(c, offset);
      offset += c.length;
    }
    if (offset + 1 > recordLen_)
      fail("damaged header (fields of " + std::to_string(offset + 1) + " bytes in records of " +
           std::to_string(recordLen_) + ")");
    // A field of no bytes where the fields do not fill the record: its
    // length was damaged, and every field after it would read shifted.
    if (offset + 1 != recordLen_)
      for (const Descriptor& c : descs)
        if (c.length == 0)
          fail("damaged header (field " + decodeText(c.name) + " has no bytes, and the fields of " + std::to_string(offset + 1) +
               " bytes disagree with records of " + std::to_string(recordLen_) + ")");
    assignNullFlags();
    checkCount(fileSize);
  }

  void loadDBase2(int64_t fileSize) {
    unsigned char h[521] = {};
    if (fileSize < 521) fail("the file is truncated (dBase II header past its end)");
    dbf_.readExact(0, h, sizeof h, "header");
    headerCount_ = le16(h + 1);
    recordLen_ = le16(h + 6);
    headerLen_ = 521;
    dbase2_ = true;
    codec_ = TextCodec(driverCodePage(Format::DBase));
    int offset = 0;
    for (int p = 8; p + 16 <= 520 && h[p] != 0x0D; p += 16) {
      const unsigned char* d = h + p;
      Descriptor c;
      c.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
      c.type = static_cast<char>(d[11]);
      c.length = d[12];
      c.decimals = d[15];
      addColumn(c, offset);
      offset += c.length;
    }
    if (recordLen_ < 1 || offset + 1 > recordLen_) fail("damaged header (record length)");
    checkCount(fileSize);
  }

  void checkCount(int64_t fileSize) {
    const int64_t need = headerLen_ + static_cast<int64_t>(headerCount_) * recordLen_;
    if (need > fileSize) {
      int64_t holds = (fileSize - headerLen_) / recordLen_;
      fail("the header claims " + std::to_string(headerCount_) + " records, the file holds " +
           std::to_string(std::max<int64_t>(0, holds)));
    }
  }

  void addColumn(const Descriptor& d, int offset) {
    Column c;
    c.type = d.type;
    c.offset = offset;
    c.length = d.length;
    c.decimals = d.decimals;
    c.flags = d.flags;
    FieldDef f;
    f.name = decodeText(d.name);
    f.size = c.length;
    f.decimals = c.decimals;
    const bool fox = isFoxVersion(version_);
    // A field of no bytes reads null whatever its type.
    auto need = [&](int len) {
      if (c.length != len && c.length != 0)
        fail("field " + f.name + " of type " + std::string(1, c.type) + " has length " + std::to_string(c.length));
    };
    switch (c.type) {
      case 'C': case 'V': c.ft = FieldType::String; break;
      case 'N': case 'F':
        c.ft = FieldType::Float;
        if (c.length > 64) fail("field " + f.name + " has length " + std::to_string(c.length));
        break;
      case 'D':
        // The date is in the first eight digits of a longer field.
        if (c.length != 0 && c.length < 8) need(8);
        c.ft = FieldType::Date;
        break;
      case 'L': need(1); c.ft = FieldType::Logical; break;
      case 'M': c.ft = FieldType::Memo; break;
      case 'G': c.ft = FieldType::Ole; break;
      case 'P': c.ft = FieldType::Graphic; break;
      case 'W': c.ft = FieldType::Blob; break;  // Visual FoxPro blob
      case 'Q': c.ft = FieldType::Bytes; break;  // Visual FoxPro varbinary
      case 'B':
        if (fox) { need(8); c.ft = FieldType::Float; }
        else c.ft = FieldType::Blob;
        break;
      case 'I': need(4); c.ft = FieldType::Integer; break;
      case '+': need(4); c.ft = FieldType::AutoInc; break;
      case 'Y': need(8); c.ft = FieldType::Currency; break;
      case 'T': case '@': need(8); c.ft = FieldType::Timestamp; break;
      case 'O': need(8); c.ft = FieldType::Float; break;
      case '0': c.hidden = true; break;
      default:
        // Listed with its bytes' length; its value cannot be asked for.
        c.readable = false;
        c.ft = FieldType::Bytes;
        break;
    }
    if (c.length > 0 && (c.ft == FieldType::Memo || c.ft == FieldType::Ole || c.ft == FieldType::Graphic ||
                         c.ft == FieldType::Blob)) {
      if (c.length != 10 && c.length != 4) fail("field " + f.name + " has a memo pointer of " + std::to_string(c.length) + " bytes");
      hasMemoFields_ = true;
    }
    if (c.hidden) {
      if (lowerAscii(d.name) == "_nullflags") {
        nullFlagsOffset_ = c.offset;
        nullFlagsLength_ = c.length;
      }
      cols_.push_back(c);
      return;
    }
    if (!c.readable) noteUnreadable(fields_.size(), "field " + f.name + " has an unknown type '" + std::string(1, c.type) + "'");
    f.type = c.ft;
    fieldCol_.push_back(cols_.size());
    cols_.push_back(c);
    fields_.push_back(f);
  }

  // Visual FoxPro's _NullFlags: in field order, a bit for each varchar and
  // varbinary field (set when its value is shorter than the field), then
  // one for each field that takes null (set when it is null).
  void assignNullFlags() {
    if (nullFlagsOffset_ < 0 || !isFoxVersion(version_)) return;
    int next = 0;
    for (Column& c : cols_) {
      if (c.hidden) continue;
      if (c.type == 'V' || c.type == 'Q') c.varBit = next++;
      if (c.flags & 0x02) c.nullBit = next++;
    }
    for (Column& c : cols_) {
      if (c.varBit >= nullFlagsLength_ * 8) c.varBit = -1;
      if (c.nullBit >= nullFlagsLength_ * 8) c.nullBit = -1;
    }
  }

  void reloadCount() {
    unsigned char h[8];
    if (dbase2_) {
      dbf_.readExact(0, h, 3, "header");
      headerCount_ = le16(h + 1);
    } else {
      dbf_.readExact(0, h, 8, "header");
      headerCount_ = le32(h + 4);
    }
    checkCount(dbf_.size());
  }

  File& mainFile() override { return dbf_; }
  const File& mainFile() const override { return dbf_; }
  // With a lock held, the file changed: the row count read again and the
  // row map dropped.
  void reload() override {
    reloadCount();
    mapValid_ = false;
  }

  void buildMap() {
    if (mapValid_) return;
    live_.clear();
    allLive_ = true;
    const int64_t total = headerCount_;
    std::vector<unsigned char> buf(std::max<std::size_t>(kScanChunk, static_cast<std::size_t>(recordLen_)));
    const int64_t per = static_cast<int64_t>(buf.size()) / recordLen_;
    for (int64_t first = 0; first < total; first += per) {
      int64_t n = std::min(per, total - first);
      {
        FileLock lock(dbf_, false);
        dbf_.readExact(recordOffset(first), buf.data(), static_cast<std::size_t>(n * recordLen_), "record");
      }
      for (int64_t k = 0; k < n; ++k) {
        bool deleted = buf[static_cast<std::size_t>(k * recordLen_)] == '*';
        if (deleted && allLive_) {
          allLive_ = false;
          for (int64_t j = 0; j < first + k; ++j) live_.push_back(static_cast<uint32_t>(j));
        }
        if (!deleted && !allLive_) live_.push_back(static_cast<uint32_t>(first + k));
      }
    }
    liveCount_ = allLive_ ? total : static_cast<int64_t>(live_.size());
    mapValid_ = true;
  }

  int64_t physical(int64_t index) {
    buildMap();
    if (index < 0 || index >= liveCount_)
      fail("row " + std::to_string(index) + " out of range (" + std::to_string(liveCount_) + " rows)");
    return allLive_ ? index : live_[static_cast<std::size_t>(index)];
  }

  void touchDate() {
    if (dbase2_) return;
    text::YMD t = text::decodeDate(text::today());
    unsigned char d[3] = {static_cast<unsigned char>((t.year - 1900) & 0xFF), static_cast<unsigned char>(t.month),
                          static_cast<unsigned char>(t.day)};
    dbf_.write(1, d, 3);
  }

  void writeCount(uint32_t n) {
    // The count goes last: a reader never sees a row that is not whole.
    text::YMD t = text::decodeDate(text::today());
    unsigned char h[7] = {static_cast<unsigned char>((t.year - 1900) & 0xFF), static_cast<unsigned char>(t.month),
                          static_cast<unsigned char>(t.day)};
    putLe32(h + 3, n);
    dbf_.write(1, h, 7);
    headerCount_ = n;
  }

  // --- reading values ----------------------------------------------------

  std::string readMemoBytes(const Column& c, const unsigned char* p, bool& isNull) {
    isNull = true;
    uint32_t block = 0;
    if (c.length == 4) {
      block = le32(p);
    } else {
      std::string_view s = trimBoth(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length)));
      if (s.empty()) return {};
      auto res = std::from_chars(s.data(), s.data() + s.size(), block);
      if (res.ec != std::errc() || res.ptr != s.data() + s.size()) fail("field " + fieldName(c) + ": damaged memo pointer");
    }
    if (block == 0) return {};
    checkMemoFile();
    if (!memo_.isOpen()) fail("the memo file is not open");
    const int64_t memoSize = memo_.size();
    const int64_t start = static_cast<int64_t>(block) * memoBlock_;
    if (start >= memoSize)
      fail("field " + fieldName(c) + ": memo block " + std::to_string(block) + " lies outside the memo file");
    std::string out;
    if (memoKind_ == MemoKind::Fpt) {
      unsigned char h[8];
      memo_.readExact(start, h, 8, "memo");
      uint32_t len = be32(h + 4);
      if (len > kMaxMemoBytes) fail(memoTooLarge(fieldName(c), len));
      if (start + 8 + static_cast<int64_t>(len) > memoSize)
        fail("field " + fieldName(c) + ": memo of " + std::to_string(len) + " bytes runs past the end of the memo file");
      out.resize(len);
      memo_.readExact(start + 8, out.data(), len, "memo");
    } else {
      unsigned char h[8] = {};
      std::size_t got = memo_.readSome(start, h, 8);
      if (got == 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        uint32_t len = le32(h + 4);
        if (len > kMaxMemoBytes) fail(memoTooLarge(fieldName(c), len));
        if (len < 8 || start + static_cast<int64_t>(len) > memoSize)
          fail("field " + fieldName(c) + ": memo of " + std::to_string(len) + " bytes runs past the end of the memo file");
        out.resize(len - 8);
        memo_.readExact(start + 8, out.data(), len - 8, "memo");
      } else {
        // dBase III: text up to the end-of-text mark.
        char buf[4096];
        for (int64_t off = start; off < memoSize;) {
          std::size_t n = memo_.readSome(off, buf, sizeof buf);
          if (n == 0) break;
          const void* mark = std::memchr(buf, 0x1A, n);
          if (mark) {
            out.append(buf, static_cast<const char*>(mark) - buf);
            break;
          }
          out.append(buf, n);
          off += static_cast<int64_t>(n);
          if (static_cast<int64_t>(out.size()) > kMaxMemoBytes) fail(memoTooLarge(fieldName(c), static_cast<int64_t>(out.size())));
        }
      }
    }
    isNull = out.empty();
    return out;
  }

  std::string fieldName(const Column& c) const {
    for (std::size_t i = 0, v = 0; i < cols_.size(); ++i) {
      if (cols_[i].hidden) continue;
      if (&cols_[i] == &c) return fields_[v].name;
      ++v;
    }
    return "?";
  }

  // A bit of the record's _NullFlags.
  bool flagBit(const unsigned char* rec, int bit) const {
    return bit >= 0 && (rec[1 + nullFlagsOffset_ + bit / 8] >> (bit % 8) & 1) != 0;
  }

  void decode(const unsigned char* rec, Record& out, const FieldSet& wanted) {
    out.resize(fields_.size());
    const bool all = wanted.empty();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!all && !isWanted(wanted, i)) out[i] = Value::null();
      else decodeField(rec, i, out[i]);
    }
  }

  void decodeField(const unsigned char* rec, std::size_t index, Value& dst) {
    const Column& c = cols_[fieldCol_[index]];
    const unsigned char* p = rec + 1 + c.offset;
    std::string_view raw(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length));
    if (c.length == 0 || flagBit(rec, c.nullBit)) {
      dst = Value::null();
      return;
    }
    switch (c.type) {
      case 'C': case 'V': {
        std::string_view s = raw;
        // A varchar shorter than its field keeps its length in the
        // field's last byte.
        if (flagBit(rec, c.varBit)) s = raw.substr(0, std::min<std::size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
        // The value ends at its first NUL (some writers pad with them).
        s = s.substr(0, std::min(s.size(), s.find('\0')));
        s = trimRight(s);
        if (s.empty()) dst = Value::null();
        else dst = Value::string(decodeText(s, fields_[index].name));
        break;
      }
      case 'Q': {
        std::string_view s = raw;
        if (flagBit(rec, c.varBit)) s = raw.substr(0, std::min<std::size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
        dst = s.empty() ? Value::null() : Value::bytes(std::string(s));
        break;
      }
      case 'N': case 'F': {
        std::string_view s = trimBoth(raw);
        double d = 0;
        if (s.empty()) { dst = Value::null(); break; }
        const char* b = s.data();
        const char* e = s.data() + s.size();
        if (*b == '+') ++b;
        if (plainNumber(std::string_view(b, static_cast<std::size_t>(e - b)), d)) {
          dst.setReal(d);
          break;
        }
        auto res = std::from_chars(b, e, d);
        if (res.ec != std::errc() || res.ptr != e) {
          std::string t(s);
          for (char& ch : t) if (ch == ',') ch = '.';
          res = std::from_chars(t.data(), t.data() + t.size(), d);
          if (res.ec != std::errc() || res.ptr != t.data() + t.size()) { dst = Value::null(); break; }
        }
        dst = Value::real(d);
        break;
      }
      case 'D': {
        // YYYYMMDD; anything else (blanks, a damaged date) is blank.
        int digits[8];
        bool ok = c.length >= 8;
        for (int i = 0; ok && i < 8; ++i) {
          digits[i] = p[i] - '0';
          ok = digits[i] >= 0 && digits[i] <= 9;
        }
        auto serial = ok ? text::encodeDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                                            digits[4] * 10 + digits[5], digits[6] * 10 + digits[7])
                         : std::nullopt;
        dst = serial ? Value::date(*serial) : Value::null();
        break;
      }
      case 'L': {
        char ch = raw[0];
        if (ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y') dst = Value::logical(true);
        else if (ch == 'F' || ch == 'f' || ch == 'N' || ch == 'n') dst = Value::logical(false);
        else dst = Value::null();
        break;
      }
      case 'M': case 'G': case 'P': case 'B': case 'W': {
        if (c.type == 'B' && c.ft == FieldType::Float) {
          double d;
          std::memcpy(&d, p, 8);
          dst = Value::real(d);
          break;
        }
        bool isNull = true;
        std::string bytes = readMemoBytes(c, p, isNull);
        if (isNull) dst = Value::null();
        else if (c.type == 'M') dst = Value::string(decodeText(bytes, fields_[index].name));
        else dst = Value::bytes(std::move(bytes));
        break;
      }
      case 'I': case '+': {
        if (isDBase7(version_)) {
          uint32_t u = be32(p);
          dst = u == 0 ? Value::null() : Value::integer(static_cast<int32_t>(u ^ 0x80000000u));
        } else {
          dst = Value::integer(static_cast<int32_t>(le32(p)));
        }
        break;
      }
      case 'Y': {
        uint64_t u = static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
        dst = Value::real(static_cast<double>(static_cast<int64_t>(u)) / 10000.0);
        break;
      }
      case 'T': {
        // Visual FoxPro: the Julian day and the milliseconds of the day,
        // little-endian.
        const uint32_t day = le32(p), ms = le32(p + 4);
        if (day == 0 && ms == 0) dst = Value::null();
        else dst = Value::dateTime(static_cast<double>(static_cast<int64_t>(day) - kJulianOfSerialZero) + text::timeToFraction(static_cast<int32_t>(ms)));
        break;
      }
      case '@': {
        // dBase 7: one big-endian double of milliseconds, the days
        // counted as Paradox counts them (0001-01-01 is day 1).
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | p[i];
        double ms;
        std::memcpy(&ms, &u, 8);
        if (u == 0) dst = Value::null();
        else dst = Value::dateTime(ms / 86400000.0 - kDaysToSerialZero);
        break;
      }
      case 'O': {
        bool zero = true;
        for (int i = 0; i < 8; ++i) zero = zero && p[i] == 0;
        dst = zero ? Value::null() : Value::real(flippedDouble(p));
        break;
      }
      default: dst = Value::null();
    }
  }

  // --- writing values ----------------------------------------------------

  uint32_t writeMemo(const std::string& bytes) {
    checkMemoFile();
    if (!memo_.isOpen()) fail("the memo file is not open");
    unsigned char h[8] = {};
    memo_.readExact(0, h, 4, "memo header");
    const int64_t bs = memoBlock_;
    // The new memo goes at the end of the file. The header's next free
    // block is not followed: one past the end (a damaged or hostile header)
    // would grow the file to it.
    const int64_t size = memo_.size();
    const int64_t endBlock = std::max<int64_t>(1, (size + bs - 1) / bs);
    if (endBlock > 0xFFFFFFFFLL) fail("the memo file is full");
    uint32_t next = static_cast<uint32_t>(endBlock);
    std::string block;
    switch (memoKind_) {
      case MemoKind::Dbt3:
        block = bytes;
        block += "\x1A\x1A";
        break;
      case MemoKind::Dbt4: {
        unsigned char mh[8] = {0xFF, 0xFF, 0x08, 0x00};
        putLe32(mh + 4, static_cast<uint32_t>(bytes.size() + 8));
        block.assign(reinterpret_cast<char*>(mh), 8);
        block += bytes;
        break;
      }
      case MemoKind::Fpt: {
        unsigned char mh[8];
        putBe32(mh, 1);
        putBe32(mh + 4, static_cast<uint32_t>(bytes.size()));
        block.assign(reinterpret_cast<char*>(mh), 8);
        block += bytes;
        break;
      }
    }
    int64_t blocks = (static_cast<int64_t>(block.size()) + bs - 1) / bs;
    block.resize(static_cast<std::size_t>(blocks * bs), '\0');
    if (static_cast<int64_t>(next) + blocks > 0xFFFFFFFFLL) fail("the memo file is full");
    memo_.write(static_cast<int64_t>(next) * bs, block.data(), block.size());
    unsigned char nh[4];
    if (memoKind_ == MemoKind::Fpt) putBe32(nh, static_cast<uint32_t>(next + blocks));
    else putLe32(nh, static_cast<uint32_t>(next + blocks));
    memo_.write(0, nh, 4);
    return next;
  }

  // The record's bytes. Memos go to the memo file as they are met, unless
  // `write` is false (a check that writes nothing) or the record replaces
  // `old` and the memo is the one it holds already.
  // `old` is the record replaced; the fields of `keep` keep its bytes.
  void encode(const Record& r, std::vector<unsigned char>& rec, bool write, const unsigned char* old = nullptr,
              const FieldSet* keep = nullptr) {
    rec.assign(static_cast<std::size_t>(recordLen_), ' ');
    if (nullFlagsOffset_ >= 0) std::memset(rec.data() + 1 + nullFlagsOffset_, 0, static_cast<std::size_t>(nullFlagsLength_));
    std::size_t v = 0;
    for (const Column& c : cols_) {
      if (c.hidden) {
        if (c.offset != nullFlagsOffset_) std::memset(rec.data() + 1 + c.offset, 0, static_cast<std::size_t>(c.length));
        continue;
      }
      const FieldDef& f = fields_[v];
      char* p = reinterpret_cast<char*>(rec.data() + 1 + c.offset);
      const std::size_t len = static_cast<std::size_t>(c.length);
      if (old && keep && v < keep->size() && (*keep)[v]) {
        ++v;
        std::memcpy(p, old + 1 + c.offset, len);
        for (int bit : {c.nullBit, c.varBit}) {
          if (bit < 0) continue;
          const std::size_t at = static_cast<std::size_t>(1 + nullFlagsOffset_ + bit / 8);
          const auto mask = static_cast<unsigned char>(1 << (bit % 8));
          rec[at] = static_cast<unsigned char>((rec[at] & ~mask) | (old[at] & mask));
        }
        continue;
      }
      Value val = coerce(path_, f, r[v]);
      ++v;
      if (val.isNull()) {
        if (c.type == 'I' || c.type == 'Y' || c.type == 'T' || c.type == 'O' || c.type == '@' || c.type == '+' ||
            (c.type == 'B' && c.ft == FieldType::Float) || (c.length == 4 && c.ft != FieldType::String))
          std::memset(p, 0, len);
        if (c.nullBit >= 0) rec[static_cast<std::size_t>(1 + nullFlagsOffset_ + c.nullBit / 8)] |= static_cast<unsigned char>(1 << (c.nullBit % 8));
        continue;
      }
      if (c.length == 0) continue;
      switch (c.type) {
        case 'C': {
          std::string b = encodeField(f, val.asString());
          std::memcpy(p, b.data(), std::min(len, b.size()));
          break;
        }
        case 'N': case 'F': {
          double d = val.asFloat();
          if (!std::isfinite(d)) fail("field " + f.name + ": not a finite number");
          // Rounded to the field's decimals; to_chars: the C locale's dot
          // whatever the process's locale. A number that does not fit is
          // refused, never stored with fewer decimals or another magnitude.
          char buf[400];
          int n = wholeNumberText(d, c.decimals, buf);
          if (n < 0) {
            auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, c.decimals);
            n = res.ec == std::errc() ? static_cast<int>(res.ptr - buf) : -1;
          }
          if (n > 1 && buf[0] == '-' && std::string_view(buf + 1, static_cast<std::size_t>(n - 1)).find_first_not_of("0.") == std::string_view::npos) {
            std::memmove(buf, buf + 1, static_cast<std::size_t>(n - 1));  // no "-0.00"
            --n;
          }
          if (n < 0 || n > c.length)
            fail("field " + f.name + ": the value " + shortestNumber(d) + " does not fit in " +
                 std::to_string(c.length) + " characters");
          std::memcpy(p + (c.length - n), buf, static_cast<std::size_t>(n));
          break;
        }
        case 'D': {
          text::YMD ymd = text::decodeDate(val.asDate());
          if (ymd.year < 1 || ymd.year > 9999) fail("field " + f.name + ": date out of range");
          char buf[16];
          std::snprintf(buf, sizeof buf, "%04d%02d%02d", ymd.year, ymd.month, ymd.day);
          std::memcpy(p, buf, 8);
          break;
        }
        case 'L': p[0] = val.asLogical() ? 'T' : 'F'; break;
        case 'M': case 'G': case 'P': case 'B': {
          if (c.type == 'B' && c.ft == FieldType::Float) {
            double d = val.asFloat();
            std::memcpy(p, &d, 8);
            break;
          }
          std::string bytes = c.type == 'M' ? encodeField(f, val.asString()) : val.asBytes();
          if (!write) {
            checkMemoFile();
            break;
          }
          if (old) {
            bool oldNull = true, same = false;
            const unsigned char* oldPointer = old + 1 + c.offset;
            try {
              same = readMemoBytes(c, oldPointer, oldNull) == bytes && !oldNull;
            } catch (const TableError&) {
              // A damaged old memo is simply replaced.
            }
            if (same) {
              std::memcpy(p, oldPointer, len);
              break;
            }
          }
          uint32_t block = writeMemo(bytes);
          if (c.length == 4) {
            putLe32(reinterpret_cast<unsigned char*>(p), block);
          } else {
            char buf[16];
            int n = std::snprintf(buf, sizeof buf, "%*u", c.length, block);
            std::memcpy(p, buf, static_cast<std::size_t>(n));
          }
          break;
        }
        case 'I': case '+': {
          int64_t i = val.asInteger();
          if (i < INT32_MIN || i > INT32_MAX) fail("field " + f.name + ": integer out of range");
          if (isDBase7(version_)) putBe32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(i) ^ 0x80000000u);
          else putLe32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(i));
          break;
        }
        default:
          fail("field " + f.name + ": writing " + fieldTypeName(f.type, Format::DBase) + " fields is not supported");
      }
    }
  }

  // Writes the table anew (emptied, or packed without deleted rows) and
  // renames it over the old file.
  void rewrite(bool keepLive) {
    {
      auto lock = lockedForWrite();
      writeRows(keepLive, true, -1, nullptr);
    }  // the lock on the old file ends before it is closed
    openFiles();
  }

  // With the write lock held: writes a new file of the rows (none unless
  // keepRows; without the deleted ones when dropDeleted; `inserted` before
  // physical row `at`) and renames it over the table. An emptied table
  // also gets a fresh memo file, renamed into place after the table.
  void writeRows(bool keepRows, bool dropDeleted, int64_t at, const std::vector<unsigned char>* inserted) {
    Replacement out(path_);
    std::vector<unsigned char> hdr(static_cast<std::size_t>(headerLen_));
    dbf_.readExact(0, hdr.data(), hdr.size(), "header");
    uint32_t kept = 0;
    auto put = [&](const unsigned char* rec) {
      out.file().write(headerLen_ + static_cast<int64_t>(kept) * recordLen_, rec, static_cast<std::size_t>(recordLen_));
      ++kept;
    };
    if (keepRows) {
      std::vector<unsigned char> buf(static_cast<std::size_t>(recordLen_));
      for (uint32_t k = 0; k < headerCount_; ++k) {
        if (inserted && k == at) put(inserted->data());
        dbf_.readExact(recordOffset(k), buf.data(), buf.size(), "record");
        if (dropDeleted && buf[0] == '*') continue;
        put(buf.data());
      }
    }
    const unsigned char eof = 0x1A;
    out.file().write(headerLen_ + static_cast<int64_t>(kept) * recordLen_, &eof, 1);
    text::YMD t = text::decodeDate(text::today());
    hdr[1] = static_cast<unsigned char>((t.year - 1900) & 0xFF);
    hdr[2] = static_cast<unsigned char>(t.month);
    hdr[3] = static_cast<unsigned char>(t.day);
    putLe32(hdr.data() + 4, kept);
    out.file().write(0, hdr.data(), hdr.size());
    std::unique_ptr<Replacement> memoOut;
    if (!keepRows && memo_.isOpen()) {
      memoOut = std::make_unique<Replacement>(memo_.path());
      std::vector<unsigned char> mh(static_cast<std::size_t>(memoBlock_), 0);
      memo_.readSome(0, mh.data(), std::min<std::size_t>(mh.size(), 512));
      if (memoKind_ == MemoKind::Fpt) putBe32(mh.data(), static_cast<uint32_t>(std::max<int64_t>(1, 512 / memoBlock_)));
      else putLe32(mh.data(), 1);
      if (memoKind_ == MemoKind::Fpt && memoBlock_ < 512) mh.resize(512, 0);
      memoOut->file().write(0, mh.data(), mh.size());
    }
    // The table first: an old table never points into the new memo file.
    out.commit(true);
    if (memoOut) memoOut->commit();
    dbf_.bump();
  }
};

}  // namespace

std::unique_ptr<Table> openDBase(const std::string& path, OpenMode mode, bool fieldsOnly) {
  return std::make_unique<DBaseTable>(path, mode, fieldsOnly);
}

void createDBase(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp) {
  bool memo = false;
  std::vector<unsigned char> hdr(32 + 32 * fields.size() + 1, 0);
  int recordLen = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    std::string name = text::fromUtf8(f.name, cp);
    if (name.size() > 10) fail(path, "field name " + f.name + " is longer than 10 characters");
    char type = 0;
    int len = f.size, dec = 0;
    switch (f.type) {
      case FieldType::String:
        type = 'C';
        if (len < 1 || len > 254) fail(path, "field " + f.name + ": character fields hold 1 to 254 characters");
        break;
      case FieldType::Float:
      case FieldType::Currency:
      case FieldType::Bcd:
      case FieldType::Integer:
      case FieldType::SmallInt:
      case FieldType::AutoInc:
        type = 'N';
        if (len == 0) len = f.type == FieldType::SmallInt ? 6 : f.type == FieldType::Float ? 20 : 11;
        dec = f.decimals;
        if (len < 1 || len > 20) fail(path, "field " + f.name + ": numeric fields are 1 to 20 characters wide");
        if (dec < 0 || dec > 15 || (dec > 0 && dec > len - 2))
          fail(path, "field " + f.name + ": " + std::to_string(dec) + " decimals do not fit in " + std::to_string(len) + " characters");
        break;
      case FieldType::Date: type = 'D'; len = 8; break;
      case FieldType::Logical: type = 'L'; len = 1; break;
      case FieldType::Memo:
      case FieldType::FmtMemo: type = 'M'; len = 10; memo = true; break;
      default: fail(path, std::string("field ") + f.name + ": dBase tables here hold no " + fieldTypeName(f.type, Format::Paradox) + " fields");
    }
    unsigned char* d = hdr.data() + 32 + 32 * i;
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<unsigned char>(type);
    d[16] = static_cast<unsigned char>(len);
    d[17] = static_cast<unsigned char>(dec);
    recordLen += len;
  }
  if (recordLen > 0xFFFF) fail(path, "records longer than 65535 bytes");
  hdr.back() = 0x0D;
  text::YMD t = text::decodeDate(text::today());
  hdr[0] = memo ? 0x83 : 0x03;
  hdr[1] = static_cast<unsigned char>((t.year - 1900) & 0xFF);
  hdr[2] = static_cast<unsigned char>(t.month);
  hdr[3] = static_cast<unsigned char>(t.day);
  putLe16(hdr.data() + 8, static_cast<uint32_t>(hdr.size()));
  putLe16(hdr.data() + 10, static_cast<uint32_t>(recordLen));
  hdr[29] = driverByteOf(cp);
  hdr.push_back(0x1A);

  // Replace the whole family: stale memo and index files of an older table
  // of that name would be read as this table's.
  Replacement out(path);
  out.file().write(0, hdr.data(), hdr.size());
  std::unique_ptr<Replacement> memoOut;
  const std::string memoPath = companionPath(path, ".DBT");
  if (memo) {
    memoOut = std::make_unique<Replacement>(memoPath);
    std::vector<unsigned char> mh(512, 0);
    putLe32(mh.data(), 1);
    mh[16] = 0x03;
    memoOut->file().write(0, mh.data(), mh.size());
  }
  removeCompanions(path, Format::DBase, {".dbf", ".dbt"});
  if (memoOut) memoOut->commit();
  else if (fileExists(memoPath)) std::remove(memoPath.c_str());
  out.commit();
}

}  // namespace rt::tables::detail
