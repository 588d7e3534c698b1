// Paradox tables: .DB data files (versions 3.0 to 7) with .MB blob files.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "runtime/tables/engine.h"
#include "runtime/text/datetime.h"

namespace rt::tables::detail {
namespace {

constexpr int64_t kMbBlock = 4096;
constexpr std::size_t kScanWindow = 1 << 16;

enum PxType : uint8_t {
  kAlpha = 0x01, kDate = 0x02, kShort = 0x03, kLong = 0x04, kCurrency = 0x05, kNumber = 0x06, kLogical = 0x09,
  kMemo = 0x0C, kBlob = 0x0D, kFmtMemo = 0x0E, kOle = 0x0F, kGraphic = 0x10, kTime = 0x14, kTimestamp = 0x15,
  kAutoInc = 0x16, kBcd = 0x17, kBytes = 0x18,
};

struct Column {
  uint8_t type = kAlpha;
  int offset = 0;
  int length = 0;  // bytes in the record
  int decimals = 0;
};

struct BlockInfo {
  uint16_t number;  // 1-based
  uint16_t count;   // records
  int64_t firstRow;
};

bool isBlobType(uint8_t t) { return t == kMemo || t == kBlob || t == kFmtMemo || t == kOle || t == kGraphic; }

bool allZero(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// Integers and doubles are stored big-endian with the sign bit flipped (a
// negative double has every bit inverted), so that bytes sort as values.
int64_t flippedInt(const unsigned char* p, int n) {
  uint64_t u = 0;
  for (int i = 0; i < n; ++i) u = (u << 8) | p[i];
  const uint64_t sign = 1ULL << (8 * n - 1);
  u ^= sign;
  if (u & sign) u |= ~((sign << 1) - 1);  // sign-extend
  return static_cast<int64_t>(u);
}
void putFlippedInt(unsigned char* p, int n, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v) ^ (1ULL << (8 * n - 1));
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(u);
    u >>= 8;
  }
}
void putFlippedDouble(unsigned char* p, double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  if (u & 0x8000000000000000ULL) u = ~u;
  else u |= 0x8000000000000000ULL;
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(u);
    u >>= 8;
  }
}

// BCD: a sign and precision byte (bit 7 set for positive numbers, every
// byte inverted for negative ones, low six bits the count of decimals) and
// 32 decimal digits in nibbles.
double decodeBcd(const unsigned char* p) {
  unsigned char b[17];
  std::memcpy(b, p, 17);
  const bool negative = !(b[0] & 0x80);
  if (negative)
    for (int i = 1; i < 17; ++i) b[i] = static_cast<unsigned char>(~b[i]);
  const int decimals = std::min(b[0] & 0x3F, 32);
  // Digits up to the first nibble that is no digit (some writers leave
  // junk after the significant ones).
  std::string digits;
  for (int i = 0; i < 32; ++i) {
    int nib = (i % 2 == 0) ? (b[1 + i / 2] >> 4) : (b[1 + i / 2] & 15);
    if (nib > 9) {
      digits.append(static_cast<std::size_t>(32 - i), '0');
      break;
    }
    digits += static_cast<char>('0' + nib);
  }
  std::string text = (negative ? "-" : "") + digits.substr(0, static_cast<std::size_t>(32 - decimals)) + "." +
                     digits.substr(static_cast<std::size_t>(32 - decimals));
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}



// The day after 9999-12-31, counted as Paradox timestamps count them.
constexpr double kTimestampDaysEnd = 3652060;

class ParadoxTable final : public WatchedTable {
 public:
  ParadoxTable(const std::string& path, OpenMode mode, bool fieldsOnly) : mode_(mode), fieldsOnly_(fieldsOnly) {
    path_ = path;
    openFiles();
  }

  Format format() const override { return Format::Paradox; }
  int keyFieldCount() const override { return keyFields_; }

  int64_t recordCount() override {
    refresh(false);
    return total_;
  }

  Record readSelected(int64_t index, const FieldSet& wanted) override {
    checkWanted(wanted);
    refresh(false);
    if (index < 0 || index >= total_)
      fail("row " + std::to_string(index) + " out of range (" + std::to_string(total_) + " rows)");
    Record r;
    decode(cachedRecord(index), r, wanted);
    return r;
  }

  // A record through a cache of its block, so that reading row by row
  // costs one read per block; valid until the next call.
  const unsigned char* cachedRecord(int64_t index) {
    auto [blk, slot] = locate(index);
    const BlockInfo& b = blocks_[blk];
    if (cacheEpoch_ != epoch_ || cacheBlock_ != b.number) {
      cache_.resize(6 + static_cast<std::size_t>(b.count) * recordSize_);
      FileLock lock(db_, false);
      db_.readExact(blockOffset(b.number), cache_.data(), cache_.size(), "block");
      cacheBlock_ = b.number;
      cacheEpoch_ = epoch_;
    }
    return cache_.data() + 6 + slot * recordSize_;
  }

  void scanSelected(const FieldSet& wanted, const std::function<bool(int64_t, const Record&)>& fn) override {
    checkWanted(wanted);
    refreshLook();
    Windows w(*this);
    Record r;
    while (const unsigned char* rec = w.next()) {
      decode(rec, r, wanted);
      if (!fn(w.index(), r)) return;
    }
  }

  std::unique_ptr<RowCursor> rows(const FieldSet& wanted) override {
    checkWanted(wanted);
    refreshLook();
    return std::make_unique<Cursor>(*this, wanted);
  }

  void verify(const Record& r) override {
    checkWritable(false);
    checkRecord(r);
    std::vector<unsigned char> rec;
    encode(r, rec, true, false);
  }

  void append(const Record& r) override {
    checkWritable(true);
    checkRecord(r);
    auto lock = lockedForWrite();
    std::vector<unsigned char> rec;
    encode(r, rec, true, true);
    insertAt(total_, rec);
    noteOwnWrite();
  }

  void insert(int64_t index, const Record& r) override {
    checkWritable(true);
    checkRecord(r);
    auto lock = lockedForWrite();
    if (index < 0 || index > total_) fail("row " + std::to_string(index) + " out of range");
    std::vector<unsigned char> rec;
    encode(r, rec, true, true);
    insertAt(index, rec);
    noteOwnWrite();
  }

  void update(int64_t index, const Record& r) override { (void)updateIf(index, r, nullptr); }
  bool updateIfUnchanged(int64_t index, const Record& r, uint64_t stamp) override { return updateIf(index, r, &stamp); }

  void removeRow(int64_t index) override {
    checkWritable(true);
    auto lock = lockedForWrite();
    if (index < 0 || index >= total_) fail("row " + std::to_string(index) + " out of range");
    blobsToFree_.clear();
    noteReplacedBlobs(cachedRecord(index), nullptr);
    removeAt(index);
    writeHeaderCounts();
    freeReplacedBlobs();
    noteOwnWrite();
  }

  std::unique_ptr<TableWrites> beginWrites() override {
    checkWritable(false);
    auto lock = lockedForWrite();
    return std::make_unique<Writes>(*this, std::move(lock));
  }

  void removeAllRows() override {
    checkWritable(true);
    rewrite(false);
  }

  void pack() override {
    checkWritable(true);
    rewrite(true);
  }

  uint64_t changeStamp() override {
    refreshLook();
    return changeStampOf(seen_);
  }

 private:
  // The writes of one statement; they end before the table is closed.
  class Writes final : public StagedWrites {
   public:
    Writes(ParadoxTable& t, std::unique_ptr<FileLock> lock) : StagedWrites(t.path_, std::move(lock), t.total_), t_(t) {
      t_.writesUnderWay_ = true;
      t_.blobsToFree_.clear();
    }
    ~Writes() override {
      t_.writesUnderWay_ = false;
      t_.blobsToFree_.clear();
    }
    void update(int64_t index, const Record& r) override { updateKeeping(index, r, {}); }
    void updateKeeping(int64_t index, const Record& r, const FieldSet& keep) override {
      checkIndex(index);
      t_.checkRecord(r);
      ops_.push_back({StagedOp::Update, index, t_.encodeUpdate(index, r, &keep)});
    }
    void removeRow(int64_t index) override {
      checkIndex(index);
      t_.checkWritable(true);
      t_.noteReplacedBlobs(t_.cachedRecord(index), nullptr);
      ops_.push_back({StagedOp::Remove, index, {}});
      markRemoved(index);
    }
    void append(const Record& r) override {
      checkOpen();
      t_.checkWritable(true);
      t_.checkRecord(r);
      StagedOp op{StagedOp::Append, 0, {}};
      t_.encode(r, op.rec, true, true);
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
      const bool replaced = t_.commitStaged(commitOrder(), stamp_);
      t_.freeReplacedBlobs();
      finish();  // the lock on the old file ends before it is closed
      t_.writesUnderWay_ = false;
      if (replaced) t_.openFiles();
    }

   private:
    ParadoxTable& t_;
  };

  // With the write lock held: writes the changes of a TableWrites. One
  // change is written in place; several go into a copy of the file, renamed
  // over the table (true then), with the blocks where they were (the
  // primary index stays true) and the blob file kept: new blobs went past
  // its end or into blocks no record points to.
  // `stamp` is the table's change stamp after the writes, taken while no
  // other writer can write.
  bool commitStaged(const std::vector<const StagedOp*>& order, std::optional<uint64_t>& stamp) {
    if (order.empty()) {
      stamp = changeStampOf(look());
      return false;
    }
    bool updatesWritten = false;  // put into the copy as it was made
    auto apply = [&] {
      for (const StagedOp* op : order) {
        switch (op->kind) {
          case StagedOp::Update:
            if (!updatesWritten) updateAt(op->index, op->rec);
            break;
          case StagedOp::Remove: removeAt(op->index); break;
          case StagedOp::Append: insertAt(total_, op->rec); break;
        }
      }
      writeHeaderCounts();
    };
    if (order.size() == 1 && order.front()->kind == StagedOp::Update) {
      // In place: the counts as the look under the lock read them stay.
      updateAt(order.front()->index, order.front()->rec);
      const std::array<unsigned char, 12> counts = writeHeaderCounts(&seen_.counts);
      noteOwnWrite(&counts);
      stamp = changeStampOf(seen_);
      return false;
    }
    if (order.size() == 1) {
      apply();
      noteOwnWrite();
      stamp = changeStampOf(seen_);
      return false;
    }
    Replacement copy(path_);
    // The updates go into the windows of the copy as it is made (one write
    // a window; a record across a window's end is written on its own), the
    // other changes after it.
    std::vector<std::pair<int64_t, const StagedOp*>> updates;
    for (const StagedOp* op : order) {
      if (op->kind != StagedOp::Update) continue;
      auto [blk, slot] = locate(op->index);
      updates.emplace_back(blockOffset(blocks_[blk].number) + 6 + slot * recordSize_, op);
    }
    std::stable_sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const std::pair<int64_t, const StagedOp*>*> across;
    // Windows without a change are copied in the kernel, in runs.
    const int64_t size = db_.size();
    const int64_t window = static_cast<int64_t>(kScanWindow);
    std::vector<unsigned char> buf(kScanWindow);
    std::size_t next = 0;
    int64_t unchanged = 0;  // bytes from here on not yet copied
    for (int64_t off = 0; off < size; off += window) {
      const int64_t end = std::min(size, off + window);
      if (next >= updates.size() || updates[next].first >= end) continue;
      if (off > unchanged) copy.file().copyFrom(db_, unchanged, off - unchanged);
      const std::size_t n = static_cast<std::size_t>(end - off);
      db_.readExact(off, buf.data(), n, "block");
      for (; next < updates.size() && updates[next].first < end; ++next) {
        const auto& [at, op] = updates[next];
        if (at + static_cast<int64_t>(op->rec.size()) <= end) std::memcpy(buf.data() + (at - off), op->rec.data(), op->rec.size());
        else across.push_back(&updates[next]);
      }
      copy.file().write(off, buf.data(), n);
      unchanged = end;
    }
    if (size > unchanged) copy.file().copyFrom(db_, unchanged, size - unchanged);
    for (; next < updates.size(); ++next) across.push_back(&updates[next]);
    for (const auto* u : across) copy.file().write(u->first, u->second->rec.data(), u->second->rec.size());
    updatesWritten = true;
    target_ = &copy.file();
    try {
      apply();
    } catch (...) {
      target_ = nullptr;
      loadBlocks();
      throw;
    }
    target_ = nullptr;
    // The new file's stamp before it takes the table's place: a write
    // after that changes it.
    stamp = changeStampOf(lookOf(copy.file()));
    copy.commit(true);
    db_.bump();
    return true;
  }

  // The bytes of row `index` replaced by the record; blobs it holds
  // already are kept, and so are the fields of `keep`.
  std::vector<unsigned char> encodeUpdate(int64_t index, const Record& r, const FieldSet* keep = nullptr) {
    if (index < 0 || index >= total_) fail("row " + std::to_string(index) + " out of range");
    const unsigned char* old = cachedRecord(index);
    std::vector<unsigned char> rec;
    encode(r, rec, false, true, old, keep);
    if (keyFields_ > 0 && std::memcmp(old, rec.data(), static_cast<std::size_t>(keyBytes_())) != 0)
      fail("changing the key of a keyed table is not supported");
    noteReplacedBlobs(cachedRecord(index), rec.data());
    return rec;
  }

  // An update in place, unless `stamp` is given and the table changed
  // since it was taken (false then, nothing written). The header's counts
  // are written only when the update changed them; its time always.
  bool updateIf(int64_t index, const Record& r, const uint64_t* stamp) {
    checkWritable(false);
    checkRecord(r);
    auto lock = lockedForWrite();
    if (stamp && !stampIs(*stamp)) return false;
    if (index < 0 || index >= total_) fail("row " + std::to_string(index) + " out of range");
    blobsToFree_.clear();
    std::vector<unsigned char> rec = encodeUpdate(index, r);
    updateAt(index, rec);
    const std::array<unsigned char, 12> counts = writeHeaderCounts(&seen_.counts);
    freeReplacedBlobs();
    noteOwnWrite(&counts);
    return true;
  }

  void updateAt(int64_t index, const std::vector<unsigned char>& rec) {
    auto [blk, slot] = locate(index);
    out().write(blockOffset(blocks_[blk].number) + 6 + slot * recordSize_, rec.data(), rec.size());
  }

  void removeAt(int64_t index) {
    auto [blk, slot] = locate(index);
    BlockInfo& b = blocks_[blk];
    std::vector<unsigned char> block(static_cast<std::size_t>(blockSize_));
    out().readExact(blockOffset(b.number), block.data(), 6 + static_cast<std::size_t>(b.count) * recordSize_, "block");
    if (b.count == 1) {
      unlinkBlock(blk);
    } else {
      unsigned char* data = block.data() + 6;
      std::memmove(data + slot * recordSize_, data + (slot + 1) * recordSize_,
                   static_cast<std::size_t>((b.count - slot - 1) * recordSize_));
      std::memset(data + (b.count - 1) * recordSize_, 0, static_cast<std::size_t>(recordSize_));
      --b.count;
      putLe16(block.data() + 4, static_cast<uint32_t>((b.count - 1) * recordSize_));
      out().write(blockOffset(b.number), block.data(), 6 + static_cast<std::size_t>(b.count + 1) * recordSize_);
      renumber(blk);
    }
    --total_;
  }

  OpenMode mode_;
  bool fieldsOnly_;
  File db_;
  File mb_;
  std::string mbPath_;
  bool mbMissing_ = false;
  // The blocks of the blob file that no record points to (marked free, type
  // 4), by offset: their 4 KB chunks and since when they are known free.
  // Read by a walk of the blob file at the first blob written under a write
  // lock, and kept while no other handle writes the table. A freed block is
  // taken again only a while after it was freed: a reader that read a record
  // before the blob was replaced reads the blob it pointed to, never a new
  // one in its place.
  struct FreeBlob {
    int chunks;
    std::chrono::steady_clock::time_point since;
  };
  std::map<int64_t, FreeBlob> freeBlobs_;
  bool freeBlobsKnown_ = false;
  // Blocks of blobs that records replaced or removed by the writes under
  // way pointed to: freed once the records that no longer point to them are
  // written.
  std::set<int64_t> blobsToFree_;
  int recordSize_ = 0;
  int headerSize_ = 0;
  int fileType_ = 2;
  int blockSize_ = 2048;
  int version_ = 0;
  int keyFields_ = 0;
  uint32_t autoInc_ = 0;
  int fileBlocks_ = 0;
  int firstBlock_ = 0;
  int lastBlock_ = 0;
  std::vector<Column> cols_;
  std::vector<BlockInfo> blocks_;  // in chain order
  int64_t total_ = 0;
  bool chainRead_ = false;  // blocks_ and total_ hold the chain of seen_
  // One block for read(): valid while epoch_ is cacheEpoch_.
  int cacheBlock_ = 0;
  std::vector<unsigned char> cache_;
  File* target_ = nullptr;       // where block writes go: the copy a commit writes, else the table
  File& out() { return target_ ? *target_ : db_; }

  // The checks of a walk along the block chain.
  class ChainWalk {
   public:
    ChainWalk(const ParadoxTable& t, int64_t available)
        : t_(t), available_(available), seen_(static_cast<std::size_t>(std::min<int64_t>(available, 65535) + 1), false) {}
    void setAvailable(int64_t available) {
      available_ = available;
      const auto n = static_cast<std::size_t>(std::min<int64_t>(available, 65535) + 1);
      if (seen_.size() < n) seen_.resize(n, false);
    }
    // Before block b's header is read: b lies in the file and was not
    // walked before.
    void enter(int b) {
      if (b < 0 || b > available_) t_.fail("damaged block chain (block " + std::to_string(b) + " lies outside the file)");
      if (seen_[static_cast<std::size_t>(b)]) t_.fail("damaged block chain (block " + std::to_string(b) + " links back)");
      seen_[static_cast<std::size_t>(b)] = true;
    }
    // Block b's header: its record count (checked against the block and
    // the `end` of the bytes there are) and the next block.
    int block(int b, const unsigned char* bh, int64_t end, int& count) const {
      const auto add = static_cast<int16_t>(le16(bh + 4));
      count = add < 0 ? 0 : add / t_.recordSize_ + 1;
      if (add >= 0 && add % t_.recordSize_ != 0) t_.fail("damaged block " + std::to_string(b) + " (record count)");
      if (6 + static_cast<int64_t>(count) * t_.recordSize_ > t_.blockSize_)
        t_.fail("damaged block " + std::to_string(b) + " (more records than fit)");
      if (t_.blockOffset(b) + 6 + static_cast<int64_t>(count) * t_.recordSize_ > end)
        t_.fail("the file is truncated (block " + std::to_string(b) + " past its end)");
      return le16(bh);
    }

   private:
    const ParadoxTable& t_;
    int64_t available_;
    std::vector<bool> seen_;
  };

  // The records in chain order, read in runs of blocks that lie one after
  // another in the file, each run under a shared lock.
  class Windows {
   public:
    explicit Windows(const ParadoxTable& t)
        : t_(t), maxRun_(std::max<std::size_t>(1, kScanWindow / static_cast<std::size_t>(t.blockSize_))),
          walking_(!t.chainRead_) {}
    // The next record's bytes; null after the last.
    const unsigned char* next() {
      if (walking_) return nextWalking();
      const auto& blocks = t_.blocks_;
      while (k_ >= j_ || slot_ >= blocks[k_].count) {
        if (k_ < j_ && ++k_ < j_) {
          slot_ = 0;
          continue;
        }
        if (j_ >= blocks.size()) return nullptr;
        readRun(j_);
      }
      const unsigned char* rec = buf_.data() + (k_ - i_) * static_cast<std::size_t>(t_.blockSize_) + 6 +
                                 static_cast<std::size_t>(slot_) * static_cast<std::size_t>(t_.recordSize_);
      ++slot_;
      ++row_;
      return rec;
    }
    // The index of the record next() gave last.
    int64_t index() const { return row_; }

   private:
    void readRun(std::size_t from) {
      const auto& blocks = t_.blocks_;
      std::size_t to = from + 1;
      while (to < blocks.size() && to - from < maxRun_ && blocks[to].number == blocks[to - 1].number + 1) ++to;
      buf_.resize((to - from) * static_cast<std::size_t>(t_.blockSize_));
      FileLock lock(t_.db_, false);
      std::size_t got = t_.db_.readSome(t_.blockOffset(blocks[from].number), buf_.data(), buf_.size());
      // The last block of a file may be cut short after its records.
      const BlockInfo& last = blocks[to - 1];
      std::size_t need = (to - 1 - from) * static_cast<std::size_t>(t_.blockSize_) + 6 +
                         static_cast<std::size_t>(last.count) * static_cast<std::size_t>(t_.recordSize_);
      if (got < need) t_.fail("the file is truncated (block " + std::to_string(last.number) + " past its end)");
      i_ = k_ = from;
      j_ = to;
      slot_ = 0;
    }

    // Without the handle's block chain: the chain is walked in the windows
    // read, each of the blocks that follow the one the chain goes to next,
    // with the checks of the chain's reading.
    const unsigned char* nextWalking() {
      while (!block_ || slot_ >= count_) {
        if (!walk_) start();
        if (nextBlock_ == 0) {
          finishWalk();
          return nullptr;
        }
        enter(nextBlock_);
      }
      const unsigned char* rec = block_ + 6 + static_cast<std::size_t>(slot_) * static_cast<std::size_t>(t_.recordSize_);
      ++slot_;
      ++row_;
      return rec;
    }
    int64_t available(int64_t size) const { return (size - t_.headerSize_ + t_.blockSize_ - 1) / t_.blockSize_; }
    void start() {
      FileLock lock(t_.db_, false);
      const int64_t size = t_.db_.size();
      unsigned char h[10] = {};
      t_.db_.readExact(6, h, 10, "header");
      walk_.emplace(t_, available(size));
      nextBlock_ = le16(h + 6) == 0 ? 0 : le16(h + 8);
      counted_ = le32(h);
      startLook_ = lookOf(t_.db_);
    }
    // At the chain's end: a file no writer changed during the walk holds
    // the rows its header counts, else its chain is damaged.
    void finishWalk() {
      if (walkChecked_) return;
      walkChecked_ = true;
      FileLock lock(t_.db_, false);
      if (lookOf(t_.db_) == startLook_ && !countAgrees(row_ + 1, counted_)) t_.failChain(row_ + 1, counted_);
    }
    // Each window is read under a lock of its own, with the file's size
    // then: another process's writes may have linked blocks past the
    // size the walk started with.
    void enter(int b) {
      const int64_t bs = t_.blockSize_;
      const bool read = b < first_ || b >= first_ + blocksRead_;
      std::optional<FileLock> lock;
      if (read) {
        lock.emplace(t_.db_, false);
        walk_->setAvailable(available(t_.db_.size()));
      }
      walk_->enter(b);
      if (read) {
        buf_.resize(maxRun_ * static_cast<std::size_t>(bs));
        got_ = static_cast<int64_t>(t_.db_.readSome(t_.blockOffset(b), buf_.data(), buf_.size()));
        first_ = b;
        blocksRead_ = static_cast<int>((got_ + bs - 1) / bs);
      }
      const int64_t at = (b - first_) * bs;
      if (at + 6 > got_) t_.fail("the file is truncated (block " + std::to_string(b) + " past its end)");
      block_ = buf_.data() + at;
      nextBlock_ = walk_->block(b, block_, t_.blockOffset(first_) + got_, count_);
      slot_ = 0;
    }

    const ParadoxTable& t_;
    std::size_t maxRun_;
    std::vector<unsigned char> buf_;
    std::size_t i_ = 0, j_ = 0, k_ = 0;  // the run read [i_, j_) and the block k_ in it
    int slot_ = 0;
    int64_t row_ = -1;
    // Walking the chain: the blocks read [first_, first_ + blocksRead_)
    // (got_ bytes), the block being read and its record count, the next.
    bool walking_ = false;
    std::optional<ChainWalk> walk_;
    int first_ = 0, blocksRead_ = 0;
    int64_t got_ = 0;
    const unsigned char* block_ = nullptr;
    int count_ = 0;
    int nextBlock_ = 0;
    int64_t counted_ = 0;  // the header's row count at the start
    FileLook startLook_;
    bool walkChecked_ = false;
  };

  template <typename, typename>
  friend class detail::WindowCursor;
  using Cursor = WindowCursor<ParadoxTable, Windows>;

  std::string mbName() const { return mbPath_.substr(mbPath_.rfind('/') + 1); }
  void checkBlobFile() const {
    if (mbMissing_) fail("the blob file " + mbName() + " is missing");
  }

  int keyBytes_() const {
    int n = 0;
    for (int i = 0; i < keyFields_ && i < static_cast<int>(cols_.size()); ++i) n += cols_[static_cast<std::size_t>(i)].length;
    return n;
  }

  int64_t blockOffset(int number) const { return headerSize_ + static_cast<int64_t>(number - 1) * blockSize_; }

  void checkWritable(bool structural) const {
    if (mode_ != OpenMode::ReadWrite) fail("the table is open read-only");
    checkFieldsWritable();
    if (structural && keyFields_ > 0) fail("adding or deleting rows of a keyed table is not supported");
  }

  void openFiles() override {
    db_ = File::open(path_, mode_ == OpenMode::ReadWrite);
    {
      // The header, the block chain and the look they are compared by, as
      // one writer left them: a writer links new blocks while the chain is
      // walked.
      FileLock lock(db_, false);
      loadHeader();
      // The block chain is read when a row is first asked for by its index
      // or counted; a scan reads it as it goes (one pass over the file).
      ++epoch_;
      blocks_.clear();
      total_ = 0;
      chainRead_ = false;
      seen_ = look();
    }
    bool blobs = std::any_of(cols_.begin(), cols_.end(), [](const Column& c) { return isBlobType(c.type); });
    freeBlobsKnown_ = false;
    freeBlobs_.clear();
    mb_.close();
    mbMissing_ = false;
    if (blobs && !fieldsOnly_) {
      mbPath_ = companionPath(path_, ".MB");
      // Without its blob file a table still reads: the blobs held in the
      // record read, and any other names the missing file.
      mbMissing_ = !fileExists(mbPath_);
      if (!mbMissing_) mb_ = File::open(mbPath_, mode_ == OpenMode::ReadWrite);
    }
  }

  void loadHeader() {
    const int64_t fileSize = db_.size();
    unsigned char h[0x78] = {};
    if (fileSize < 0x58) fail(fileSize == 0 ? "the file is empty" : "the file is truncated (header past its end)");
    db_.readExact(0, h, static_cast<std::size_t>(std::min<int64_t>(fileSize, 0x78)), "header");
    recordSize_ = le16(h);
    headerSize_ = le16(h + 2);
    fileType_ = h[4];
    blockSize_ = h[5] * 1024;
    version_ = h[0x39];
    const int nf = le16(h + 0x21);
    keyFields_ = le16(h + 0x23);
    autoInc_ = le32(h + 0x49);
    if (fileType_ != 0 && fileType_ != 2) {
      if (fileType_ <= 8) fail("an index file, not a table (file type " + std::to_string(fileType_) + ")");
      fail("not a Paradox table (file type " + std::to_string(fileType_) + ")");
    }
    if (version_ < 3 || version_ > 12) fail("not a Paradox table (unknown file version " + std::to_string(version_) + ")");
    if (h[5] < 1 || h[5] > 32) fail("damaged header (block size " + std::to_string(h[5]) + " KB)");
    if (nf < 1 || nf > 255) fail("damaged header (" + std::to_string(nf) + " fields)");
    if (recordSize_ < 1 || recordSize_ + 6 > blockSize_)
      fail("damaged header (records of " + std::to_string(recordSize_) + " bytes in blocks of " +
           std::to_string(blockSize_) + ")");
    if (keyFields_ > nf) fail("damaged header (" + std::to_string(keyFields_) + " key fields)");
    if (headerSize_ < 0x58 || headerSize_ > fileSize) fail("damaged header (header size " + std::to_string(headerSize_) + ")");
    const bool extended = version_ >= 5;
    // Tables before level 4 name no code page: theirs is the Paradox
    // language driver's.
    // A code page that cannot be read is no guess: ASCII text reads, other
    // text is refused.
    const int cpNumber = extended ? le16(h + 0x6A) : 0;
    std::optional<TextCodec> named = cpNumber ? TextCodec::ofNumber(cpNumber) : std::nullopt;
    if (cpNumber && !named) codec_ = TextCodec::unknown("code page " + std::to_string(cpNumber));
    else codec_ = named ? *named : TextCodec(driverCodePage(Format::Paradox));
    fileBlocks_ = le16(h + 0x0C);
    firstBlock_ = le16(h + 0x0E);
    lastBlock_ = le16(h + 0x10);

    std::vector<unsigned char> hdr(static_cast<std::size_t>(headerSize_));
    db_.readExact(0, hdr.data(), hdr.size(), "header");
    std::size_t p = extended ? 0x78 : 0x58;
    auto need = [&](std::size_t n) {
      if (p + n > hdr.size()) fail("damaged header (field descriptions past the header's end)");
    };
    need(static_cast<std::size_t>(nf) * 2);
    cols_.clear();
    fields_.clear();
    int offset = 0;
    for (int i = 0; i < nf; ++i) {
      Column c;
      c.type = hdr[p + 2 * static_cast<std::size_t>(i)];
      c.length = hdr[p + 2 * static_cast<std::size_t>(i) + 1];
      // A BCD descriptor holds the count of decimals; the value takes 17 bytes.
      if (c.type == kBcd) {
        c.decimals = c.length;
        c.length = 17;
      }
      c.offset = offset;
      offset += c.length;
      cols_.push_back(c);
    }
    if (offset != recordSize_)
      fail("damaged header (fields of " + std::to_string(offset) + " bytes in records of " + std::to_string(recordSize_) + ")");
    p += static_cast<std::size_t>(nf) * 2;
    p += 4 + static_cast<std::size_t>(nf) * 4;  // pointers of the writing program
    p += version_ >= 12 ? 261 : 79;             // table name
    for (int i = 0; i < nf; ++i) {
      if (p >= hdr.size()) fail("damaged header (field names past the header's end)");
      const char* s = reinterpret_cast<const char*>(hdr.data() + p);
      std::size_t n = strnlen(s, hdr.size() - p);
      if (p + n >= hdr.size()) fail("damaged header (field names past the header's end)");
      FieldDef f;
      f.name = decodeText(std::string_view(s, n));
      p += n + 1;
      const Column& c = cols_[static_cast<std::size_t>(i)];
      auto size = [&](int want) {
        if (c.length != want)
          fail("field " + f.name + " of type 0x" + hex2(c.type) + " has " + std::to_string(c.length) + " bytes");
      };
      f.size = c.length;
      switch (c.type) {
        case kAlpha: f.type = FieldType::String; break;
        case kDate: size(4); f.type = FieldType::Date; break;
        case kShort: size(2); f.type = FieldType::SmallInt; break;
        case kLong: size(4); f.type = FieldType::Integer; break;
        case kCurrency: size(8); f.type = FieldType::Currency; break;
        case kNumber: size(8); f.type = FieldType::Float; break;
        case kLogical: size(1); f.type = FieldType::Logical; break;
        case kMemo: case kBlob: case kFmtMemo: case kOle: case kGraphic:
          if (c.length < 10) fail("field " + f.name + " has a blob of " + std::to_string(c.length) + " bytes");
          f.type = c.type == kMemo ? FieldType::Memo : c.type == kBlob ? FieldType::Blob
                 : c.type == kFmtMemo ? FieldType::FmtMemo : c.type == kOle ? FieldType::Ole : FieldType::Graphic;
          f.size = c.length - 10;
          break;
        case kTime: size(4); f.type = FieldType::Time; break;
        case kTimestamp: size(8); f.type = FieldType::Timestamp; break;
        case kAutoInc: size(4); f.type = FieldType::AutoInc; break;
        case kBcd:
          f.type = FieldType::Bcd;
          f.decimals = c.decimals;
          f.size = 32;
          break;
        case kBytes: f.type = FieldType::Bytes; break;
        default:
          // Listed with its bytes' length; its value cannot be asked for.
          f.type = FieldType::Bytes;
          noteUnreadable(fields_.size(), "field " + f.name + " has an unknown type 0x" + hex2(c.type));
      }
      fields_.push_back(f);
    }
  }

  // Walks the chain of data blocks from the first one.
  void loadBlocks() {
    ++epoch_;
    blocks_.clear();
    total_ = 0;
    chainRead_ = false;
    const int64_t fileSize = db_.size();
    const int64_t available = (fileSize - headerSize_ + blockSize_ - 1) / blockSize_;
    unsigned char h[6] = {};
    db_.readExact(0x0C, h, 6, "header");
    fileBlocks_ = le16(h);
    firstBlock_ = le16(h + 2);
    lastBlock_ = le16(h + 4);
    unsigned char c[4] = {};
    db_.readExact(6, c, 4, "header");
    const int64_t counted = le32(c);
    if (fileBlocks_ == 0) {
      if (!countAgrees(0, counted)) failChain(0, counted);
      chainRead_ = true;
      return;
    }
    ChainWalk walk(*this, available);
    int b = firstBlock_;
    while (b != 0) {
      walk.enter(b);
      unsigned char bh[6];
      db_.readExact(blockOffset(b), bh, 6, "block");
      int count = 0;
      const int next = walk.block(b, bh, fileSize, count);
      if (count > 0) {
        blocks_.push_back({static_cast<uint16_t>(b), static_cast<uint16_t>(count), total_});
        total_ += count;
      }
      b = next;
    }
    // A chain of fewer or more rows than the header counts lost or gained
    // blocks: its rows cannot all be read, and no write may go over them.
    // One row more or less is a write a kill interrupted (the record is
    // written before the counts); the next write counts it again.
    if (!countAgrees(total_, counted)) {
      const int64_t rows = total_;
      blocks_.clear();
      total_ = 0;
      failChain(rows, counted);
    }
    chainRead_ = true;
  }

  static bool countAgrees(int64_t rows, int64_t counted) { return rows >= counted - 1 && rows <= counted + 1; }
  [[noreturn]] void failChain(int64_t rows, int64_t counted) const {
    fail("damaged block chain (" + std::to_string(rows) + " rows in the chain, the header counts " + std::to_string(counted) + ")");
  }


  File& mainFile() override { return db_; }
  const File& mainFile() const override { return db_; }
  // The header's row count, block counts and first and last block.
  FileLook lookWith(const FileId* id) const override { return lookOf(db_, id); }
  static FileLook lookOf(const File& f, const FileId* id = nullptr) { return lookAt(f, 6, 12, id); }
  // With a lock held, the file changed: the block chain read again.
  void reload() override {
    freeBlobsKnown_ = false;
    freeBlobs_.clear();
    unsigned char h[4];
    db_.readExact(0x49, h, 4, "header");
    autoInc_ = le32(h);
    loadBlocks();
  }
  // The block chain is read when a row is first asked for by its index or
  // counted, or a write starts.
  bool deferred() const override { return !chainRead_ && !fieldsOnly_; }
  void loadDeferred() override { loadBlocks(); }

  std::pair<std::size_t, int> locate(int64_t index) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                               [](int64_t i, const BlockInfo& b) { return i < b.firstRow; });
    std::size_t k = static_cast<std::size_t>(it - blocks_.begin()) - 1;
    return {k, static_cast<int>(index - blocks_[k].firstRow)};
  }

  void renumber(std::size_t from) {
    int64_t row = from == 0 ? 0 : blocks_[from - 1].firstRow + blocks_[from - 1].count;
    for (std::size_t k = from; k < blocks_.size(); ++k) {
      blocks_[k].firstRow = row;
      row += blocks_[k].count;
    }
  }

  int recordsPerBlock() const { return (blockSize_ - 6) / recordSize_; }

  // --- block chain writes ----------------------------------------------
  // A record goes to its block first; links and the header's counts last.

  void writeLink(int block, int next, int prev) {
    unsigned char h[4];
    putLe16(h, static_cast<uint32_t>(next));
    putLe16(h + 2, static_cast<uint32_t>(prev));
    out().write(blockOffset(block), h, 4);
  }

  // A new block goes past every block in the file, counted in the header
  // or not (a writer killed before its header write leaves such blocks). A
  // header that counts more blocks than the file holds is not followed: the
  // file would grow to them.
  int newBlockNumber() {
    const int64_t inFile = (out().size() - headerSize_ + blockSize_ - 1) / blockSize_;
    if (inFile >= 65535) fail("the table is full (65535 blocks)");
    fileBlocks_ = static_cast<int>(std::max<int64_t>(inFile, 0));
    if (fileBlocks_ >= 65535) fail("the table is full (65535 blocks)");
    return fileBlocks_ + 1;
  }

  // Writes the header's counts (the 12 bytes at 6 the look reads) and, from
  // version 5, its time; the counts are left unwritten when `held`, the
  // bytes the file holds, equal them. Returns the counts.
  std::array<unsigned char, 12> writeHeaderCounts(const std::array<unsigned char, 12>* held = nullptr) {
    std::array<unsigned char, 12> c{};
    unsigned char* h = c.data();
    putLe32(h, static_cast<uint32_t>(total_));
    putLe16(h + 4, static_cast<uint32_t>(fileBlocks_));
    putLe16(h + 6, static_cast<uint32_t>(fileBlocks_));
    putLe16(h + 8, static_cast<uint32_t>(blocks_.empty() ? 0 : blocks_.front().number));
    putLe16(h + 10, static_cast<uint32_t>(blocks_.empty() ? 0 : blocks_.back().number));
    if (!held || *held != c) out().write(6, h, c.size());
    firstBlock_ = blocks_.empty() ? 0 : blocks_.front().number;
    lastBlock_ = blocks_.empty() ? 0 : blocks_.back().number;
    if (version_ >= 5) {
      unsigned char t[4];
      putLe32(t, static_cast<uint32_t>(std::time(nullptr)));
      out().write(0x60, t, 4);
    }
    return c;
  }

  void insertAt(int64_t index, const std::vector<unsigned char>& rec) {
    const int per = recordsPerBlock();
    if (blocks_.empty()) {
      int n = newBlockNumber();
      std::vector<unsigned char> block(static_cast<std::size_t>(blockSize_), 0);
      putLe16(block.data() + 4, 0);
      std::memcpy(block.data() + 6, rec.data(), rec.size());
      out().write(blockOffset(n), block.data(), block.size());
      fileBlocks_ = n;
      blocks_.push_back({static_cast<uint16_t>(n), 1, 0});
      total_ = 1;
      writeHeaderCounts();
      return;
    }
    std::size_t blk;
    int slot;
    if (index == total_) {
      blk = blocks_.size() - 1;
      slot = blocks_[blk].count;
    } else {
      std::tie(blk, slot) = locate(index);
    }
    BlockInfo& b = blocks_[blk];
    if (b.count < per) {
      if (slot == b.count) {
        // The common append: the record, then the block's count.
        out().write(blockOffset(b.number) + 6 + slot * recordSize_, rec.data(), rec.size());
        ++b.count;
        unsigned char add[2];
        putLe16(add, static_cast<uint32_t>((b.count - 1) * recordSize_));
        out().write(blockOffset(b.number) + 4, add, 2);
      } else {
        // The block's count and its records in one write: a kill between
        // two writes would leave the moved last record past the count.
        std::vector<unsigned char> data(2 + static_cast<std::size_t>((b.count + 1) * recordSize_));
        unsigned char* recs = data.data() + 2;
        out().readExact(blockOffset(b.number) + 6, recs, static_cast<std::size_t>(b.count * recordSize_), "block");
        std::memmove(recs + (slot + 1) * recordSize_, recs + slot * recordSize_,
                     static_cast<std::size_t>((b.count - slot) * recordSize_));
        std::memcpy(recs + slot * recordSize_, rec.data(), rec.size());
        ++b.count;
        putLe16(data.data(), static_cast<uint32_t>((b.count - 1) * recordSize_));
        out().write(blockOffset(b.number) + 4, data.data(), data.size());
      }
      renumber(blk);
      ++total_;
      writeHeaderCounts();
      return;
    }
    // The block is full: a new block after it takes the records from the
    // insertion point on (an append starts the new block with the record).
    std::vector<unsigned char> data(static_cast<std::size_t>(b.count * recordSize_));
    out().readExact(blockOffset(b.number) + 6, data.data(), data.size(), "block");
    std::vector<unsigned char> moved;
    moved.insert(moved.end(), rec.begin(), rec.end());
    moved.insert(moved.end(), data.begin() + slot * recordSize_, data.end());
    const int movedCount = b.count - slot + 1;
    int keep = slot;
    std::vector<unsigned char> tail;  // records that stay: [0, slot)
    if (movedCount > per) {
      // Only when inserting at the block's start: the new record stays.
      keep = slot + 1;
      tail.assign(rec.begin(), rec.end());
      moved.erase(moved.begin(), moved.begin() + recordSize_);
    }
    const int n = newBlockNumber();
    const int next = blk + 1 < blocks_.size() ? blocks_[blk + 1].number : 0;
    std::vector<unsigned char> block(static_cast<std::size_t>(blockSize_), 0);
    const int newCount = static_cast<int>(moved.size()) / recordSize_;
    putLe16(block.data(), static_cast<uint32_t>(next));
    putLe16(block.data() + 2, b.number);
    putLe16(block.data() + 4, static_cast<uint32_t>((newCount - 1) * recordSize_));
    std::memcpy(block.data() + 6, moved.data(), moved.size());
    out().write(blockOffset(n), block.data(), block.size());
    fileBlocks_ = n;
    if (next) writeLink(next, le16Of(next, 0), n);
    // The old block: its next link, kept records, count.
    std::vector<unsigned char> oh(static_cast<std::size_t>(6 + keep * recordSize_));
    putLe16(oh.data(), static_cast<uint32_t>(n));
    putLe16(oh.data() + 2, static_cast<uint32_t>(blk > 0 ? blocks_[blk - 1].number : 0));
    putLe16(oh.data() + 4, static_cast<uint32_t>((keep - 1) * recordSize_));
    std::memcpy(oh.data() + 6, data.data(), static_cast<std::size_t>(slot * recordSize_));
    if (!tail.empty()) std::memcpy(oh.data() + 6 + slot * recordSize_, tail.data(), tail.size());
    if (keep == 0) {
      // Insert before the first record of a full block: the new block takes
      // all; the old one leaves the chain.
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blk) + 1,
                     BlockInfo{static_cast<uint16_t>(n), static_cast<uint16_t>(newCount), 0});
      unlinkBlock(blk);
    } else {
      out().write(blockOffset(b.number), oh.data(), oh.size());
      b.count = static_cast<uint16_t>(keep);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blk) + 1,
                     BlockInfo{static_cast<uint16_t>(n), static_cast<uint16_t>(newCount), 0});
    }
    // The blocks before this one keep their rows: a table of long records
    // (a few a block) gets a new block every few appends.
    renumber(blk);
    ++total_;
    writeHeaderCounts();
  }

  uint16_t le16Of(int block, int field) {
    unsigned char h[6];
    out().readExact(blockOffset(block), h, 6, "block");
    return le16(h + 2 * field);
  }

  // Takes a block out of the chain; it stays in the file marked empty.
  void unlinkBlock(std::size_t blk) {
    const int prev = blk > 0 ? blocks_[blk - 1].number : 0;
    const int next = blk + 1 < blocks_.size() ? blocks_[blk + 1].number : 0;
    if (next) writeLink(next, le16Of(next, 0), prev);
    if (prev) {
      writeLink(prev, next, le16Of(prev, 1));
    } else {
      // The chain starts at the next block before this one is emptied: a
      // kill in between must not leave a chain that ends at once.
      unsigned char first[2];
      putLe16(first, static_cast<uint32_t>(next));
      out().write(0x0E, first, 2);
    }
    unsigned char h[6];
    putLe16(h, 0);
    putLe16(h + 2, 0);
    putLe16(h + 4, static_cast<uint32_t>(-recordSize_) & 0xFFFF);
    out().write(blockOffset(blocks_[blk].number), h, 6);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(blk));
    renumber(blk);
  }

  // --- values ------------------------------------------------------------

  std::string readBlob(std::size_t field, const unsigned char* p, int length, bool& isNull) {
    isNull = true;
    const int lead = length - 10;
    const unsigned char* ptr = p + lead;
    const uint32_t offset = le32(ptr);
    const uint32_t size = le32(ptr + 4);
    if (size == 0) return {};
    isNull = false;
    if (offset == 0 || size <= static_cast<uint32_t>(lead)) {
      if (size > static_cast<uint32_t>(lead)) fail("field " + fields_[field].name + ": damaged blob pointer");
      return std::string(reinterpret_cast<const char*>(p), size);
    }
    checkBlobFile();
    if (!mb_.isOpen()) fail("the blob file is not open");
    const int64_t block = offset & 0xFFFFFF00u;
    const unsigned index = offset & 0xFF;
    const int64_t mbSize = mb_.size();
    auto outside = [&] {
      fail("field " + fields_[field].name + ": blob at " + std::to_string(block) + " lies outside the blob file " +
           mbName());
    };
    if (block + 12 > mbSize) outside();
    unsigned char bh[12];
    mb_.readExact(block, bh, sizeof bh, "blob");
    std::string out;
    if (index == 0xFF) {
      // A block freed since the record was read (another writer replaced or
      // removed the row meanwhile) still holds the blob: it is taken again
      // only a while after it was freed.
      const bool freedSince = bh[0] == 4 && look() != seen_;
      if (bh[0] != 2 && !freedSince)
        fail("field " + fields_[field].name + ": damaged blob block (type " + std::to_string(bh[0]) + ")");
      uint32_t len = le32(bh + 3);
      if (len > kMaxMemoBytes) fail(memoTooLarge(fields_[field].name, len));
      if (len != size || block + 9 + static_cast<int64_t>(len) > mbSize) outside();
      out.resize(len);
      mb_.readExact(block + 9, out.data(), len, "blob");
    } else {
      if (bh[0] != 3 || index > 63)
        fail("field " + fields_[field].name + ": damaged blob block (type " + std::to_string(bh[0]) + ")");
      unsigned char e[5];
      mb_.readExact(block + 12 + index * 5, e, 5, "blob");
      const int64_t start = block + static_cast<int64_t>(e[0]) * 16;
      const int64_t len = e[1] == 0 ? 0 : (static_cast<int64_t>(e[1]) - 1) * 16 + e[4];
      if (len != size || start + len > mbSize || start + len > block + kMbBlock) outside();
      out.resize(static_cast<std::size_t>(len));
      mb_.readExact(start, out.data(), out.size(), "blob");
    }
    if (cols_[field].type == kGraphic) {
      // Graphics carry an 8-byte prefix before the picture.
      if (out.size() < 8) fail("field " + fields_[field].name + ": damaged graphic");
      out.erase(0, 8);
    }
    return out;
  }

  void decode(const unsigned char* rec, Record& out, const FieldSet& wanted) {
    out.resize(fields_.size());
    const bool all = wanted.empty();
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      if (!all && !isWanted(wanted, i)) out[i] = Value::null();
      else decodeField(rec, i, out[i]);
    }
  }

  void decodeField(const unsigned char* rec, std::size_t i, Value& dst) {
    const Column& c = cols_[i];
    const unsigned char* p = rec + c.offset;
    if (c.type != kAlpha && !isBlobType(c.type) && allZero(p, c.length)) {
      dst = Value::null();
      return;
    }
    switch (c.type) {
      case kAlpha: {
        std::size_t n = strnlen(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length));
        while (n > 0 && p[n - 1] == ' ') --n;  // blanks that some writers pad with
        if (n == 0) dst = Value::null();
        else dst = Value::string(decodeText(std::string_view(reinterpret_cast<const char*>(p), n), fields_[i].name));
        break;
      }
      case kDate: dst = Value::date(static_cast<int32_t>(flippedInt(p, 4) - kDaysToSerialZero)); break;
      case kShort: case kLong: case kAutoInc: dst = Value::integer(flippedInt(p, c.length)); break;
      case kTime: dst = Value::time(static_cast<int32_t>(flippedInt(p, 4))); break;
      case kNumber: case kCurrency: dst.setReal(flippedDouble(p)); break;
      case kTimestamp: {
        // Milliseconds from 0001-01-01: a value past the years -9999 to 9999
        // (or no number) is a damaged value, never converted (real files
        // hold days before the year 1).
        const double days = flippedDouble(p) / 86400000.0;
        if (!(days > -kTimestampDaysEnd && days < kTimestampDaysEnd))
          fail("field " + fields_[i].name + ": damaged timestamp (past the years -9999 to 9999)");
        dst = Value::dateTime(days - kDaysToSerialZero);
        break;
      }
      case kLogical: dst = Value::logical((p[0] & 0x7F) != 0); break;
      // A BCD value is null while bit 6 of its first byte is clear.
      case kBcd: dst = (p[0] & 0x40) ? Value::real(decodeBcd(p)) : Value::null(); break;
      case kBytes: dst = Value::bytes(std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length))); break;
      case kMemo: case kBlob: case kFmtMemo: case kOle: case kGraphic: {
        bool isNull = true;
        std::string data = readBlob(i, p, c.length, isNull);
        if (isNull) dst = Value::null();
        else if (c.type == kMemo || c.type == kFmtMemo) dst = Value::string(decodeText(data, fields_[i].name));
        else dst = Value::bytes(std::move(data));
        break;
      }
      default: dst = Value::null();  // a type the engine does not know: never asked for
    }
  }

  // Writes a blob into the .MB file as a block of its own.
  uint32_t writeBlob(const std::string& data) {
    checkBlobFile();
    if (!mb_.isOpen()) fail("the blob file is not open");
    const int64_t chunks = (9 + static_cast<int64_t>(data.size()) + kMbBlock - 1) / kMbBlock;
    if (chunks > 0xFFFF) fail("the blob file is full");
    int64_t at = takeFreeBlob(static_cast<int>(chunks));
    if (at < 0) {
      int64_t size = mb_.size();
      at = (size + kMbBlock - 1) / kMbBlock * kMbBlock;
      if (at == 0) at = kMbBlock;
    }
    if (at + chunks * kMbBlock > 0xFFFFFF00LL) fail("the blob file is full");
    std::vector<unsigned char> block(static_cast<std::size_t>(chunks * kMbBlock), 0);
    block[0] = 2;
    putLe16(block.data() + 1, static_cast<uint32_t>(chunks));
    putLe32(block.data() + 3, static_cast<uint32_t>(data.size()));
    putLe16(block.data() + 7, 1);
    std::memcpy(block.data() + 9, data.data(), data.size());
    mb_.write(at, block.data(), block.size());
    return static_cast<uint32_t>(at) | 0xFF;
  }

  // The free blocks of the blob file, walked block by block from its
  // header. A block that cannot be read as one ends the walk: past it
  // nothing is taken again.
  void readFreeBlobs() {
    freeBlobs_.clear();
    freeBlobsKnown_ = true;
    // Blocks marked free before the blob file was last written are free
    // since then at least.
    auto now = std::chrono::steady_clock::now();
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(mbPath_, ec);
    if (!ec) {
      const auto age = std::filesystem::file_time_type::clock::now() - written;
      if (age > decltype(age)::zero())
        now -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
    }
    const int64_t size = mb_.size();
    for (int64_t at = 0; at + 3 <= size;) {
      unsigned char h[3];
      mb_.readExact(at, h, sizeof h, "blob");
      const int chunks = static_cast<int>(le16(h + 1));
      if (chunks == 0 || h[0] > 4 || (h[0] == 0) != (at == 0)) break;
      if (h[0] == 4 && at + static_cast<int64_t>(chunks) * kMbBlock <= size) freeBlobs_[at] = {chunks, now};
      at += static_cast<int64_t>(chunks) * kMbBlock;
    }
  }

  // A free block of at least `chunks` chunks, free long enough, taken
  // (what it holds beyond them stays free); -1 when there is none.
  int64_t takeFreeBlob(int chunks) {
    if (!freeBlobsKnown_) readFreeBlobs();
    const auto ripe = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (auto it = freeBlobs_.begin(); it != freeBlobs_.end(); ++it) {
      if (it->second.chunks < chunks || it->second.since > ripe) continue;
      const int64_t at = it->first;
      const FreeBlob left{it->second.chunks - chunks, it->second.since};
      freeBlobs_.erase(it);
      if (left.chunks > 0) {
        const int64_t rest = at + static_cast<int64_t>(chunks) * kMbBlock;
        markFreeBlock(rest, left.chunks);
        freeBlobs_[rest] = left;
      }
      return at;
    }
    return -1;
  }

  void markFreeBlock(int64_t at, int chunks) {
    unsigned char h[3] = {4, 0, 0};
    putLe16(h + 1, static_cast<uint32_t>(chunks));
    mb_.write(at, h, sizeof h);
  }

  // The blocks of the blobs of `oldRec` that `newRec` (null: none) no
  // longer points to, noted to be freed (blobsToFree_).
  void noteReplacedBlobs(const unsigned char* oldRec, const unsigned char* newRec) {
    if (!mb_.isOpen()) return;
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      const Column& c = cols_[i];
      if (!isBlobType(c.type)) continue;
      const int lead = c.length - 10;
      const uint32_t offset = le32(oldRec + c.offset + lead);
      const uint32_t size = le32(oldRec + c.offset + lead + 4);
      if (size == 0 || offset == 0 || size <= static_cast<uint32_t>(lead) || (offset & 0xFF) != 0xFF) continue;
      if (newRec && le32(newRec + c.offset + lead) == offset) continue;
      blobsToFree_.insert(offset & 0xFFFFFF00u);
    }
  }

  // With the write lock held, once no record written points to them: the
  // noted blocks marked free, each only when it still is the block of one
  // blob as a record pointed to it.
  void freeReplacedBlobs() {
    std::set<int64_t> blocks;
    blocks.swap(blobsToFree_);
    if (!mb_.isOpen() || mode_ != OpenMode::ReadWrite) return;
    const int64_t size = mb_.size();
    const auto now = std::chrono::steady_clock::now();
    for (int64_t at : blocks) {
      if (at < kMbBlock || at + 9 > size) continue;
      unsigned char h[9];
      mb_.readExact(at, h, sizeof h, "blob");
      const int chunks = static_cast<int>(le16(h + 1));
      if (h[0] != 2 || chunks == 0 || at + static_cast<int64_t>(chunks) * kMbBlock > size + kMbBlock) continue;
      markFreeBlock(at, chunks);
      if (freeBlobsKnown_) freeBlobs_[at] = {chunks, now};
    }
  }

  // The record's bytes. A new record's null AutoInc takes the next number,
  // and blobs go to the blob file, unless `write` is false (a check that
  // writes nothing) or the record replaces `old` and the blob is the one it
  // holds already.
  // `old` is the record replaced; the fields of `keep` keep its bytes.
  void encode(const Record& r, std::vector<unsigned char>& rec, bool isNew, bool write,
              const unsigned char* old = nullptr, const FieldSet* keep = nullptr) {
    rec.assign(static_cast<std::size_t>(recordSize_), 0);
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      const Column& c = cols_[i];
      const FieldDef& f = fields_[i];
      unsigned char* p = rec.data() + c.offset;
      if (old && keep && i < keep->size() && (*keep)[i]) {
        std::memcpy(p, old + c.offset, static_cast<std::size_t>(c.length));
        continue;
      }
      Value v = coerce(path_, f, r[i]);
      if (v.isNull()) {
        if (c.type == kAutoInc && isNew && write) {
          ++autoInc_;
          putFlippedInt(p, 4, autoInc_);
          unsigned char h[4];
          putLe32(h, autoInc_);
          out().write(0x49, h, 4);
        }
        continue;
      }
      switch (c.type) {
        case kAlpha: {
          std::string b = encodeField(f, v.asString());
          std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), static_cast<std::size_t>(c.length)));
          break;
        }
        case kDate:
          checkDate(f, v.asDate());
          putFlippedInt(p, 4, static_cast<int64_t>(v.asDate()) + kDaysToSerialZero);
          break;
        case kShort: case kLong: case kAutoInc: {
          int64_t x = v.asInteger();
          const int64_t lim = c.length == 2 ? 32767 : 2147483647;
          if (x > lim || x < -lim) fail("field " + f.name + ": " + std::to_string(x) + " is out of range");
          putFlippedInt(p, c.length, x);
          if (c.type == kAutoInc && write && x > static_cast<int64_t>(autoInc_)) {
            autoInc_ = static_cast<uint32_t>(x);
            unsigned char h[4];
            putLe32(h, autoInc_);
            out().write(0x49, h, 4);
          }
          break;
        }
        case kTime:
          if (v.asTime() < 0 || v.asTime() >= 86400000)
            fail("field " + f.name + ": the time " + std::to_string(v.asTime()) + " ms lies outside the day");
          putFlippedInt(p, 4, v.asTime());
          break;
        case kNumber: case kCurrency: {
          double d = v.asFloat();
          if (!std::isfinite(d)) fail("field " + f.name + ": not a finite number");
          putFlippedDouble(p, d);
          break;
        }
        case kTimestamp: {
          const double days = v.asDateTime();
          if (!std::isfinite(days)) fail("field " + f.name + ": not a finite date-time");
          checkDate(f, static_cast<int64_t>(std::floor(days)));
          putFlippedDouble(p, (days + kDaysToSerialZero) * 86400000.0);
          break;
        }
        case kLogical: p[0] = v.asLogical() ? 0x81 : 0x80; break;
        case kBytes: {
          const std::string& b = v.asBytes();
          std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), static_cast<std::size_t>(c.length)));
          break;
        }
        case kMemo: case kFmtMemo: case kBlob: case kOle: case kGraphic: {
          std::string data = (c.type == kMemo || c.type == kFmtMemo) ? encodeField(f, v.asString()) : v.asBytes();
          if (old && write) {
            bool oldNull = true, same = false;
            try {
              same = readBlob(i, old + c.offset, c.length, oldNull) == data && !oldNull;
            } catch (const TableError&) {
              // A damaged old blob is simply replaced.
            }
            if (same) {
              std::memcpy(p, old + c.offset, static_cast<std::size_t>(c.length));
              break;
            }
          }
          if (c.type == kGraphic) data.insert(0, std::string(8, '\0'));
          const int lead = c.length - 10;
          std::memcpy(p, data.data(), std::min<std::size_t>(data.size(), static_cast<std::size_t>(lead)));
          uint32_t offset = 0;
          if (data.size() > static_cast<std::size_t>(lead) || c.type == kGraphic) {
            checkBlobFile();
            if (write) offset = writeBlob(data);
          }
          putLe32(p + lead, offset);
          putLe32(p + lead + 4, static_cast<uint32_t>(data.size()));
          putLe16(p + lead + 8, 1);
          break;
        }
        default: fail("field " + f.name + ": writing this type is not supported");
      }
    }
  }

  // Dates from 0001-01-01 to 9999-12-31.
  void checkDate(const FieldDef& f, int64_t serial) const {
    static const int64_t first = *text::encodeDate(1, 1, 1), last = *text::encodeDate(9999, 12, 31);
    if (serial < first || serial > last) fail("field " + f.name + ": the date lies outside the years 1 to 9999");
  }

  // Writes the table anew (emptied or compacted) and renames it over the
  // old file, the blob file first.
  void rewrite(bool keepRows) {
    {
    auto lock = lockedForWrite();
    std::vector<unsigned char> hdr(static_cast<std::size_t>(headerSize_));
    db_.readExact(0, hdr.data(), hdr.size(), "header");
    Replacement out(path_);
    std::unique_ptr<Replacement> mbOut;
    File* blobTarget = nullptr;
    if (mb_.isOpen()) {
      mbOut = std::make_unique<Replacement>(mbPath_);
      std::vector<unsigned char> mh(static_cast<std::size_t>(kMbBlock), 0);
      mb_.readSome(0, mh.data(), mh.size());
      mbOut->file().write(0, mh.data(), mh.size());
      blobTarget = &mbOut->file();
    }
    int64_t rows = 0;
    int blocksOut = 0;
    if (keepRows) {
      const int per = recordsPerBlock();
      std::vector<unsigned char> block(static_cast<std::size_t>(blockSize_), 0);
      int inBlock = 0;
      auto flush = [&](bool last) {
        if (inBlock == 0) return;
        ++blocksOut;
        putLe16(block.data(), static_cast<uint32_t>(last ? 0 : blocksOut + 1));
        putLe16(block.data() + 2, static_cast<uint32_t>(blocksOut - 1));
        putLe16(block.data() + 4, static_cast<uint32_t>((inBlock - 1) * recordSize_));
        out.file().write(headerSize_ + static_cast<int64_t>(blocksOut - 1) * blockSize_, block.data(), block.size());
        std::fill(block.begin(), block.end(), 0);
        inBlock = 0;
      };
      std::vector<unsigned char> rec(static_cast<std::size_t>(recordSize_));
      for (std::size_t k = 0; k < blocks_.size(); ++k) {
        for (int s = 0; s < blocks_[k].count; ++s) {
          db_.readExact(blockOffset(blocks_[k].number) + 6 + s * recordSize_, rec.data(), rec.size(), "record");
          if (blobTarget) copyBlobs(rec, *blobTarget);
          if (inBlock == per) flush(false);
          std::memcpy(block.data() + 6 + inBlock * recordSize_, rec.data(), rec.size());
          ++inBlock;
          ++rows;
        }
      }
      flush(true);
    }
    putLe32(hdr.data() + 6, static_cast<uint32_t>(rows));
    putLe16(hdr.data() + 0x0A, static_cast<uint32_t>(blocksOut));
    putLe16(hdr.data() + 0x0C, static_cast<uint32_t>(blocksOut));
    putLe16(hdr.data() + 0x0E, static_cast<uint32_t>(blocksOut ? 1 : 0));
    putLe16(hdr.data() + 0x10, static_cast<uint32_t>(blocksOut));
    if (!keepRows) putLe32(hdr.data() + 0x49, 0);
    out.file().write(0, hdr.data(), hdr.size());
    if (mbOut) mbOut->commit();
    out.commit(true);
    db_.bump();
    }  // the lock on the old file ends before it is closed
    openFiles();
  }

  // Copies the blobs a record points to into a new blob file, rewriting
  // its pointers.
  void copyBlobs(std::vector<unsigned char>& rec, File& target) {
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      const Column& c = cols_[i];
      if (!isBlobType(c.type)) continue;
      unsigned char* p = rec.data() + c.offset;
      const int lead = c.length - 10;
      uint32_t offset = le32(p + lead);
      uint32_t size = le32(p + lead + 4);
      if (size == 0 || offset == 0 || size <= static_cast<uint32_t>(lead)) continue;
      bool isNull = false;
      std::string data = readBlob(i, p, c.length, isNull);
      if (c.type == kGraphic) data.insert(0, std::string(8, '\0'));
      std::swap(mb_, target);
      uint32_t at = 0;
      try {
        at = writeBlob(data);
      } catch (...) {
        std::swap(mb_, target);
        throw;
      }
      std::swap(mb_, target);
      putLe32(p + lead, at);
    }
  }
};

// A header template: the bytes a level 7 table carries in the fields this
// engine does not set itself.
void putHeaderConstants(unsigned char* h) {
  h[0x25] = 0x00; h[0x26] = 0xFF; h[0x27] = 0x00; h[0x28] = 0xFF;  // no password
  h[0x38] = 0;      // not write protected
  h[0x39] = 0x0C;   // file version 7
  putLe16(h + 0x3A, 1);
  h[0x3E] = 0x1F; h[0x3F] = 0x0F;
  h[0x56] = 0x20;
  putLe16(h + 0x58, 0x010C);
  putLe16(h + 0x5A, 0x010C);
}

}  // namespace

std::unique_ptr<Table> openParadox(const std::string& path, OpenMode mode, bool fieldsOnly) {
  return std::make_unique<ParadoxTable>(path, mode, fieldsOnly);
}

void createParadox(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp) {
  std::vector<std::pair<uint8_t, uint8_t>> desc;
  int recordSize = 0;
  bool blobs = false;
  for (const FieldDef& f : fields) {
    uint8_t type = 0;
    int len = 0;
    switch (f.type) {
      case FieldType::String:
        type = kAlpha;
        len = f.size;
        if (len < 1 || len > 255) fail(path, "field " + f.name + ": Alpha fields hold 1 to 255 characters");
        break;
      case FieldType::Float: type = kNumber; len = 8; break;
      case FieldType::Currency: type = kCurrency; len = 8; break;
      case FieldType::SmallInt: type = kShort; len = 2; break;
      case FieldType::Integer: type = kLong; len = 4; break;
      case FieldType::AutoInc: type = kAutoInc; len = 4; break;
      case FieldType::Date: type = kDate; len = 4; break;
      case FieldType::Time: type = kTime; len = 4; break;
      case FieldType::Timestamp: type = kTimestamp; len = 8; break;
      case FieldType::Logical: type = kLogical; len = 1; break;
      case FieldType::Memo:
      case FieldType::FmtMemo:
      case FieldType::Blob:
      case FieldType::Graphic:
      case FieldType::Ole:
        type = f.type == FieldType::Memo ? kMemo : f.type == FieldType::FmtMemo ? kFmtMemo
             : f.type == FieldType::Blob ? kBlob : f.type == FieldType::Graphic ? kGraphic : kOle;
        // In-record part of 1 to 240 bytes; larger sizes get the largest.
        len = std::clamp(f.size, f.type == FieldType::Memo || f.type == FieldType::FmtMemo ? 1 : 0, 240) + 10;
        blobs = true;
        break;
      case FieldType::Bytes:
        type = kBytes;
        len = f.size;
        if (len < 1 || len > 255) fail(path, "field " + f.name + ": Bytes fields hold 1 to 255 bytes");
        break;
      case FieldType::Bcd: fail(path, "field " + f.name + ": new BCD fields are not supported");
    }
    std::string name = text::fromUtf8(f.name, cp);
    if (name.size() > 25) fail(path, "field name " + f.name + " is longer than 25 characters");
    desc.emplace_back(type, static_cast<uint8_t>(len));
    recordSize += len;
  }
  if (fields.size() > 255) fail(path, "a table holds at most 255 fields");
  int blockKb = 2;
  while (recordSize + 6 > blockKb * 1024 && blockKb < 32) blockKb *= 2;
  if (recordSize + 6 > blockKb * 1024) fail(path, "records of " + std::to_string(recordSize) + " bytes are too long");

  std::vector<unsigned char> tail;  // field info, pointers, names ...
  for (auto [t, l] : desc) {
    tail.push_back(t);
    tail.push_back(l);
  }
  tail.resize(tail.size() + 4 + 4 * fields.size(), 0);
  std::string tableName = path.substr(path.rfind('/') + 1);
  std::string tn = text::fromUtf8(tableName, cp);
  tn.resize(261, '\0');
  tn.back() = '\0';
  tail.insert(tail.end(), tn.begin(), tn.end());
  for (const FieldDef& f : fields) {
    std::string name = text::fromUtf8(f.name, cp);
    tail.insert(tail.end(), name.begin(), name.end());
    tail.push_back(0);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    tail.push_back(static_cast<unsigned char>((i + 1) & 0xFF));
    tail.push_back(static_cast<unsigned char>((i + 1) >> 8));
  }
  const std::string sortName = cp == text::CodePage::CP866 ? "db866ru0" : cp == text::CodePage::CP1251 ? "ancyrr" : "ascii";
  tail.insert(tail.end(), sortName.begin(), sortName.end());
  tail.push_back(0);
  std::size_t headerSize = 0x78 + tail.size();
  headerSize = (headerSize + 0x7FF) / 0x800 * 0x800;
  std::vector<unsigned char> h(headerSize, 0);
  putHeaderConstants(h.data());
  putLe16(h.data(), static_cast<uint32_t>(recordSize));
  putLe16(h.data() + 2, static_cast<uint32_t>(headerSize));
  h[4] = 2;  // non-keyed table
  h[5] = static_cast<unsigned char>(blockKb);
  putLe16(h.data() + 0x21, static_cast<uint32_t>(fields.size()));
  putLe16(h.data() + 0x23, 0);
  putLe32(h.data() + 0x60, static_cast<uint32_t>(std::time(nullptr)));
  putLe16(h.data() + 0x64, static_cast<uint32_t>(fields.size() + 1));
  putLe16(h.data() + 0x6A, static_cast<uint32_t>(text::codePageNumber(cp)));
  std::memcpy(h.data() + 0x78, tail.data(), tail.size());

  Replacement out(path);
  out.file().write(0, h.data(), h.size());
  std::unique_ptr<Replacement> mbOut;
  const std::string mbPath = companionPath(path, ".MB");
  if (blobs) {
    mbOut = std::make_unique<Replacement>(mbPath);
    // The header block: type 0, one 4 KB chunk, then the constants that
    // every blob file of the other Paradox writers carries (block sizes
    // 0x1000 ...); the free-space hints after 0x38 stay zero.
    static const unsigned char kMbHeader[0x2B] = {
        0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00, 0x10,
        0x00, 0x10, 0x40, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x02};
    std::vector<unsigned char> mh(static_cast<std::size_t>(kMbBlock), 0);
    std::memcpy(mh.data(), kMbHeader, sizeof kMbHeader);
    mbOut->file().write(0, mh.data(), mh.size());
  }
  // The rest of an older family (primary and secondary indexes, validity
  // checks) would not match the new table.
  removeCompanions(path, Format::Paradox, {".db", ".mb"});
  if (mbOut) mbOut->commit();
  else if (fileExists(mbPath)) std::remove(mbPath.c_str());
  out.commit();
}

}  // namespace rt::tables::detail
