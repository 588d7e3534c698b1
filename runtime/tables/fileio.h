// Low-level file access of the table engine: bounded reads, writes, POSIX
// advisory locks, the in-process change counter and atomic replacement.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/tables/table.h"

namespace rt::tables::detail {

[[noreturn]] void fail(const std::string& path, const std::string& what);

// For the tests of writes under a kill: the process kills itself (SIGKILL)
// right before the n-th call from now that changes a table file (a write,
// truncate, flush, rename or unlink of the engine); 0 turns it off.
void killBeforeWriteCall(int64_t n);
// Counts one such call (and kills the process when it is the one).
void beforeWriteCall();

// For the tests of two processes at one table: `fn` runs right before this
// process takes a lock on a table file and right after it lets one go (the
// moments where another process's write may come between two steps of a
// read or a write here); an empty function turns it off.
void onLockChange(std::function<void()> fn);

// Shared by every handle of one file in this process: bumped on each write,
// so that other handles re-read their cached header.
using Generation = std::shared_ptr<std::atomic<uint64_t>>;

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileId&) const = default;
};

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  ~File();

  // Throws TableError naming the file when it cannot be opened.
  static File open(const std::string& path, bool write);
  // Creates a new file that must not exist yet; a closed File (errno
  // telling why) when one does or it cannot be made.
  static File createNew(const std::string& path);

  bool isOpen() const { return fd_ >= 0; }
  bool writable() const { return write_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  void close();

  int64_t size() const;
  FileId id() const;
  // The device and inode of the open file (as at its opening: a descriptor
  // keeps its file), without asking the system again.
  FileId identity() const { return {dev_, ino_, 0, 0}; }
  // Reads exactly n bytes at off; a short read is a damaged file.
  void readExact(int64_t off, void* buf, std::size_t n, const char* what = "data") const;
  // Reads up to n bytes; returns the count (0 at the end).
  std::size_t readSome(int64_t off, void* buf, std::size_t n) const;
  void write(int64_t off, const void* buf, std::size_t n);
  // Copies n bytes at off of `from` to the same place in this file, in the
  // kernel where the file system can (no round trip through memory).
  void copyFrom(const File& from, int64_t off, int64_t n);
  void truncate(int64_t size);
  void sync();

  const Generation& generation() const { return gen_; }
  void bump() { gen_->fetch_add(1); }

 private:
  friend class FileLock;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool write_ = false;
  std::string path_;
  Generation gen_;
  mutable int locks_ = 0;  // FileLocks held on this handle
};

// An advisory lock on the whole file, held for one operation. Open file
// description locks: handles of one process exclude each other as well.
// A lock taken while the handle holds one already (a read inside a write)
// leaves that one as it is: the file's one lock would otherwise change to
// the new kind and end with the inner lock.
class FileLock {
 public:
  FileLock(const File& f, bool exclusive);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  const File& file_;
  int fd_;  // the handle's descriptor when locked (a reopened handle holds no lock)
  bool outer_;
};

// Whether a handle should look at the file again: always after a write
// through another handle of this process, else at most every few
// milliseconds (a stat of the path and the file per look).
class ChangeCheck {
 public:
  bool due(uint64_t generation, bool force);
  void seen(uint64_t generation) { seenGen_ = generation; }
  // The handle looked at the file just now by other means (under the write
  // lock): the next look is due as if it had been taken here.
  void lookedNow(uint64_t generation) {
    (void)due(generation, true);
    seenGen_ = generation;
  }

 private:
  uint64_t seenGen_ = ~0ULL;
  int64_t lastNs_ = 0;
};

// Identity of the file now at a path (stat), or a default FileId when absent.
FileId pathId(const std::string& path);

// What a handle compares to tell whether the file changed since it read
// it: the write counter of this process, the file's identity, size and
// time, and the header's counts. A file system whose clock ticks coarsely
// gives two writes of one tick one time, and a row added to a block's free
// room leaves the size as it was, so the counts are part of it: every
// append and removal changes them (a row updated in place changes none;
// readers drop their cached rows at each look for it). Taken under a lock
// of the file, with the header and rows it goes with: a look taken after
// the lock ends may already show another process's next write and hide it
// from the handle for good.
struct FileLook {
  uint64_t gen = 0;
  FileId id;
  std::array<unsigned char, 12> counts{};
  bool operator==(const FileLook&) const = default;
};
// The look of an open file, its counts the `n` header bytes at `off`;
// `id`, when given, is the file's identity just taken by a stat of its path
// that found this very file (the same device and inode), and is not taken
// again.
FileLook lookAt(const File& f, int64_t off, std::size_t n, const FileId* id = nullptr);

// A value that changes when the look does: the handles' change stamp.
uint64_t changeStampOf(const FileLook& look);

// The exclusive lock for a write, on the file now at the path: another
// handle may have renamed a new file over the one `f` has open, and
// `refresh` (which reopens `f` then) runs before the next try. The caller
// reads what changed under the lock; `seen`, when given, receives the
// identity of the file as the lock holder found it at the path.
template <typename Refresh>
std::unique_ptr<FileLock> lockForWrite(const File& f, const std::string& path, Refresh refresh, FileId* seen = nullptr) {
  for (int tries = 0;; ++tries) {
    if (tries > 0) refresh();
    auto lock = std::make_unique<FileLock>(f, true);
    const FileId now = pathId(path);
    const FileId mine = f.identity();
    if (now.ino == mine.ino && now.dev == mine.dev) {
      if (seen) *seen = now;
      return lock;
    }
    lock.reset();
    if (now.ino == 0) refresh();  // names the missing table
    // A lock on a file no longer at the path would let two writers write
    // at once, one of them into a file nobody reads.
    if (tries >= 10000) fail(path, "the table is replaced again and again; cannot lock it");
  }
}

// The companion file (ext like ".MB") of a table file: an existing one found
// without regard to letter case, else the name spelled with the letter case
// of the main file's extension.
std::string companionPath(const std::string& mainPath, std::string_view ext);
bool fileExists(const std::string& path);
std::string extensionOf(const std::string& path);  // lower case, with the dot
// An extension (".MB") in lower or upper case letters.
std::string extensionInCase(std::string_view ext, bool lower);
std::string lowerAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

// Writes a whole new file beside the target ("<target>.tmpNNNNNN", with the
// target's mode and owner) and renames it over the target on commit();
// removes the temporary file when dropped uncommitted. The temporary file
// is locked (flock) while its writer lives, so that one a killed writer
// left is told from one being written (removeStaleTemps).
class Replacement {
 public:
  explicit Replacement(std::string target);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
  File& file() { return file_; }
  const std::string& target() const { return target_; }
  // Renames the new file over the target. Unless the caller holds it
  // already, the target's exclusive lock is taken for the rename.
  void commit(bool targetLocked = false);

 private:
  std::string target_;
  std::string temp_;
  File file_;
  int guard_ = -1;  // holds the temporary file's flock until the rename
  bool done_ = false;
};

// Removes the temporary files of new versions of a table's files (its
// family: the same name before the extension) that no living writer holds.
void removeStaleTemps(const std::string& tablePath);

// A byte as two hex digits ("7F").
inline std::string hex2(unsigned v) {
  static const char* d = "0123456789ABCDEF";
  return std::string{d[(v >> 4) & 15], d[v & 15]};
}

// Little and big endian helpers on raw bytes.
inline uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void putLe16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A double stored big-endian with the sign bit flipped for positive values
// and every bit inverted for negative ones (Paradox and dBase 7), so that
// the bytes sort as the values.
inline double flippedDouble(const unsigned char* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | p[i];
  if (u & 0x8000000000000000ULL) u &= ~0x8000000000000000ULL;
  else u = ~u;
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

}  // namespace rt::tables::detail
