/*
 * Opens, reads, writes, locks and replaces table files through POSIX calls, turning most failures
 * into a TableError that names the path. Handles on one file find a shared write counter through
 * its device and inode; that counter, the file's identity and some header bytes form the look by
 * which a handle notices changes. A whole-file replacement is built beside its target, flushed,
 * and renamed over it while the target's lock is held. Calls that change a table file first pass a
 * counting hook, and lock changes pass another, so tests can interrupt at exact points.
 */
#include "runtime/tables/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <utility>

namespace rt::tables::detail {
namespace {

std::mutex gGenMutex;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::atomic<uint64_t>>> gGenerations;

// Keyed by device and inode, so handles opened through different paths to one file share a
// counter. The map holds weak pointers: once the last handle is gone, the next open starts again
// at 0. When fstat fails, the handle gets a counter shared with nobody.
Generation generationOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::make_shared<std::atomic<uint64_t>>(0);
  std::lock_guard lock(gGenMutex);
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto& slot = gGenerations[key];
  if (auto g = slot.lock()) return g;
  auto g = std::make_shared<std::atomic<uint64_t>>(0);
  // Stored before the sweep below: an empty weak_ptr counts as expired, so the sweep would erase
  // this slot while `slot` still refers to it.
  slot = g;
  // Drop entries whose files are no longer open anywhere in the process.
  for (auto it = gGenerations.begin(); it != gGenerations.end();) {
    if (it->second.expired()) it = gGenerations.erase(it);
    else ++it;
  }
  return g;
}

std::string errnoText() { return std::strerror(errno); }

FileId idOf(const struct stat& st) {
  // The time becomes one number of nanoseconds: 2 s and 5 ns give 2000000005.
  return {st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

void fail(const std::string& path, const std::string& what) { throw TableError(path + ": " + what); }

namespace {
std::atomic<int64_t> gKillAt{0};
std::atomic<bool> gLockHookOn{false};
// A function-local static, so the hook is constructed on first use whatever the order of static
// initialisation.
std::function<void()>& lockHook() {
  static std::function<void()> fn;
  return fn;
}
void lockChanged() {
  if (gLockHookOn.load(std::memory_order_relaxed)) lockHook()();
}
}  // namespace

void onLockChange(std::function<void()> fn) {
  // The flag is on only while a non-empty function is stored, since calling an empty std::function
  // throws.
  gLockHookOn = false;
  lockHook() = std::move(fn);
  gLockHookOn = static_cast<bool>(lockHook());
}

void killBeforeWriteCall(int64_t n) { gKillAt = n; }

void beforeWriteCall() {
  // With n = 3 fetch_sub returns 3, 2, then 1, and the third call kills the process before its
  // change is made. The plain load first keeps the counter from running below zero once it is used
  // up.
  if (gKillAt.load(std::memory_order_relaxed) > 0 && gKillAt.fetch_sub(1) == 1) ::kill(::getpid(), SIGKILL);
}

File::File(File&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      dev_(o.dev_),
      ino_(o.ino_),
      write_(o.write_),
      path_(std::move(o.path_)),
      gen_(std::move(o.gen_)),
      locks_(std::exchange(o.locks_, 0)) {}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    // The old descriptor is closed first, which also ends a lock held through it; the count taken
    // over below belongs to the new one.
    close();
    fd_ = std::exchange(o.fd_, -1);
    dev_ = o.dev_;
    ino_ = o.ino_;
    write_ = o.write_;
    path_ = std::move(o.path_);
    gen_ = std::move(o.gen_);
    locks_ = std::exchange(o.locks_, 0);
  }
  return *this;
}

File::~File() { close(); }

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

File File::open(const std::string& path, bool write) {
  File f;
  // O_CLOEXEC keeps the descriptor, and any lock tied to it, from passing to a program started by
  // exec.
  f.fd_ = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (f.fd_ < 0) fail(path, std::string("cannot open the file (") + errnoText() + ")");
  struct stat st {};
  if (::fstat(f.fd_, &st) == 0) {
    // Opening a directory for reading succeeds, so the type is checked here. When this throws, the
    // destructor of `f` closes the descriptor.
    if (!S_ISREG(st.st_mode)) fail(path, "not a regular file");
    f.dev_ = st.st_dev;
    f.ino_ = st.st_ino;
  }
  f.write_ = write;
  f.path_ = path;
  f.gen_ = generationOf(f.fd_);
  return f;
}

File File::createNew(const std::string& path) {
  File f;
  // O_EXCL makes the existence check and the creation one step, so two writers cannot both get the
  // same name. On failure errno must reach the caller untouched: Replacement tells a taken name
  // from a real error by it.
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (f.fd_ < 0) return f;
  struct stat st {};
  if (::fstat(f.fd_, &st) == 0) {
    f.dev_ = st.st_dev;
    f.ino_ = st.st_ino;
  }
  f.write_ = true;
  f.path_ = path;
  f.gen_ = generationOf(f.fd_);
  return f;
}

int64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(path_, "cannot read the file's size");
  return st.st_size;
}

FileId File::id() const {
  struct stat st {};
  // A failed stat gives the default identity instead of throwing, unlike size().
  if (::fstat(fd_, &st) != 0) return {};
  return idOf(st);
}

bool ChangeCheck::due(uint64_t generation, bool force) {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const int64_t now = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  // 20 ms between looks: after one at 100 ms, a call at 115 ms is refused and one at 120 ms is
  // due. seenGen_ is not updated here, so a new generation stays due on each call until the caller
  // reports it with seen().
  if (!force && generation == seenGen_ && now - lastNs_ < 20000000) return false;
  lastNs_ = now;
  return true;
}

FileId pathId(const std::string& path) {
  struct stat st {};
  // An absent file yields inode 0, which lockForWrite takes as the sign that the table is missing.
  if (::stat(path.c_str(), &st) != 0) return {};
  return idOf(st);
}

FileLook lookAt(const File& f, int64_t off, std::size_t n, const FileId* id) {
  FileLook look;
  // The counter is loaded before the file is examined: a bump that comes later leaves this look
  // with the older number, so the next comparison differs and the handle reads again.
  look.gen = f.generation()->load();
  look.id = id ? *id : f.id();
  // At most 12 bytes are taken; bytes past the file's end stay zero, as a short read is no error
  // here.
  f.readSome(off, look.counts.data(), std::min(n, look.counts.size()));
  return look;
}

uint64_t changeStampOf(const FileLook& look) {
  uint64_t h = static_cast<uint64_t>(look.id.ino) * 1000003u;
  h ^= static_cast<uint64_t>(look.id.size) * 7919u;
  h ^= static_cast<uint64_t>(look.id.mtimeNs);
  h ^= look.gen * 0x9E3779B97F4A7C15ULL;
  // Multiplying after each byte makes its position matter, so the same bytes in another order
  // generally give another stamp. The unsigned arithmetic may wrap.
  for (unsigned char c : look.counts) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

std::size_t File::readSome(int64_t off, void* buf, std::size_t n) const {
  std::size_t got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < n) {
    // pread may return less than asked: if 1000 of 4096 bytes arrive, the next call asks for 3096
    // at off + 1000. The descriptor's own position is neither used nor moved.
    ssize_t r = ::pread(fd_, p + got, n - got, off + static_cast<int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(path_, std::string("read error (") + errnoText() + ")");
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void File::readExact(int64_t off, void* buf, std::size_t n, const char* what) const {
  if (off < 0 || readSome(off, buf, n) != n) fail(path_, std::string("the file is truncated (") + what + " past its end)");
}

void File::write(int64_t off, const void* buf, std::size_t n) {
  if (!write_) fail(path_, "the table is open read-only");
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  // Counted once per call of write(), however many pwrite calls it takes. The generation is not
  // touched; telling other handles is left to the caller, through bump().
  beforeWriteCall();
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, off + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(path_, std::string("write error (") + errnoText() + ")");
    }
    done += static_cast<std::size_t>(r);
  }
}

void File::copyFrom(const File& from, int64_t off, int64_t n) {
  if (!write_) fail(path_, "the table is open read-only");
  // The kernel copy counts as one change in total; after a fallback each write() of a piece counts
  // again.
  beforeWriteCall();
  bool kernel = true;
  std::vector<char> buf;
  while (n > 0) {
    if (kernel) {
      // copy_file_range advances the offsets it is given, so it gets copies; `off` and `n` move by
      // the returned count, and a fallback halfway continues exactly where the kernel stopped.
      loff_t in = off, out = off;
      const ssize_t r = ::copy_file_range(from.fd_, &in, fd_, &out, static_cast<std::size_t>(n), 0);
      if (r > 0) {
        off += r;
        n -= r;
        continue;
      }
      if (r == 0) fail(from.path_, "the file is truncated (data past its end)");
      if (errno == EINTR) continue;
      // A file system or kernel that cannot: through memory.
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOTSUP)
        fail(path_, std::string("write error (") + errnoText() + ")");
      kernel = false;
      // Pieces of 64 KB: 100000 bytes left go as 65536 and then 34464.
      buf.resize(1 << 16);
    }
    const std::size_t step = static_cast<std::size_t>(std::min<int64_t>(n, static_cast<int64_t>(buf.size())));
    from.readExact(off, buf.data(), step, "data");
    write(off, buf.data(), step);
    off += static_cast<int64_t>(step);
    n -= static_cast<int64_t>(step);
  }
}

void File::truncate(int64_t size) {
  beforeWriteCall();
  if (::ftruncate(fd_, size) != 0) fail(path_, std::string("cannot truncate (") + errnoText() + ")");
}

void File::sync() {
  beforeWriteCall();
  if (::fsync(fd_) != 0) fail(path_, std::string("cannot flush to disk (") + errnoText() + ")");
}

// Only the first lock on a handle touches the system. A read inside a write raises locks_ from 1
// to 2 with outer_ false, and its destructor merely lowers the count, so the write lock stays.
FileLock::FileLock(const File& f, bool exclusive) : file_(f), fd_(f.fd()), outer_(f.locks_ == 0) {
  if (outer_) lockChanged();
  ++f.locks_;
  if (!outer_) return;
  // Zeroed because the F_OFD commands require l_pid to be 0. A length of 0 covers the file to its
  // end, however far it grows.
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  while (::fcntl(f.fd(), F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    // A constructor that throws gets no destructor call, so the count is taken back here.
    --f.locks_;
    fail(f.path(), std::string("cannot lock the file (") + errnoText() + ")");
  }
}

FileLock::~FileLock() {
  if (file_.fd() != fd_) return;  // closed meanwhile, and its lock with it
  --file_.locks_;
  if (!outer_) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(file_.fd(), F_OFD_SETLK, &fl);
  lockChanged();
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) { return lowerAscii(a) == lowerAscii(b); }

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string extensionOf(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/data.v2/orders" has no extension,
  // "/data/Orders.DB" gives ".db".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return lowerAscii(path.substr(dot));
}

std::string companionPath(const std::string& mainPath, std::string_view ext) {
  auto slash = mainPath.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : mainPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? mainPath : mainPath.substr(slash + 1);
  auto dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string mainExt = dot == std::string::npos ? std::string() : name.substr(dot);
  // For "Orders.db" and ".MB" this looks for "orders.mb", so an existing "ORDERS.MB" is found.
  // With none there, the result is "Orders.mb", or "Orders.MB" when the main file is "Orders.DB".
  std::string want = lowerAscii(base + std::string(ext));
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    std::string found;
    while (dirent* e = ::readdir(d)) {
      if (lowerAscii(e->d_name) == want) {
        found = e->d_name;
        // The exact spelling ends the search; otherwise the last match the directory lists is
        // used.
        if (found == base + std::string(ext)) break;
      }
    }
    ::closedir(d);
    if (!found.empty()) return dir + found;
  }
  return dir + base + extensionInCase(ext, !mainExt.empty() && lowerAscii(mainExt) == mainExt);
}

std::string extensionInCase(std::string_view ext, bool lower) {
  std::string e(ext);
  // The cast to unsigned char is needed because tolower and toupper are undefined for negative
  // values other than EOF.
  for (char& c : e) c = lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                              : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return e;
}

Replacement::Replacement(std::string target) : target_(std::move(target)) {
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  // Another writer may be making a new file of the same table.
  std::random_device rd;
  // A name already taken leads to another random number, up to 100 tries; any other error ends the
  // attempt at once.
  for (int tries = 0; !file_.isOpen(); ++tries) {
    if (tries == 100) fail(target_, "cannot create a new file beside it");
    temp_ = target_ + ".tmp" + std::to_string(rd() % 1000000);
    file_ = File::createNew(temp_);
    if (file_.isOpen() || errno == EEXIST) continue;
    // The table's name and the real cause, not the temporary file's.
    const int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS) fail(target_, kNoWriteRight);
    fail(target_, std::string("cannot write the table (") + std::strerror(err) + ")");
  }
  // A duplicate shares the open file description, so the flock taken through it outlives
  // file_.close() in commit() and lasts until the guard is closed too.
  guard_ = ::dup(file_.fd());
  if (guard_ >= 0) ::flock(guard_, LOCK_EX);
  // The new file is the table's: its mode and owner as the old one's (an
  // owner that cannot be kept stays the writer's).
  if (replacing) {
    (void)::fchmod(file_.fd(), old.st_mode & 07777);
    (void)::fchown(file_.fd(), old.st_uid, old.st_gid);
  }
}

Replacement::~Replacement() {
  if (!done_) {
    // The guard is closed after the unlink, so the temporary file is never left unlocked under its
    // name.
    file_.close();
    ::unlink(temp_.c_str());
  }
  if (guard_ >= 0) ::close(guard_);
}

void removeStaleTemps(const std::string& tablePath) {
  const std::size_t slash = tablePath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
  const std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
  // The stem covers the whole family: for "Orders.DB" it is "orders", which also matches
  // "Orders.MB.tmp4821".
  const std::string stem = lowerAscii(name.substr(0, name.rfind('.')));
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    const std::size_t tmp = n.rfind(".tmp");
    // At least one character must follow ".tmp", and the next test wants digits alone, the form
    // Replacement gives its names.
    if (tmp == std::string::npos || tmp + 4 >= n.size()) continue;
    if (!std::all_of(n.begin() + static_cast<std::ptrdiff_t>(tmp + 4), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const std::string file = n.substr(0, tmp);
    if (lowerAscii(file.substr(0, file.rfind('.'))) != stem || file.rfind('.') == std::string::npos) continue;
    // Names are collected first and removed after closedir, so the directory does not change while
    // it is being read.
    stale.push_back(dir + "/" + n);
  }
  ::closedir(d);
  for (const std::string& path : stale) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Its writer locks it right after making it, under the table's write
    // lock that the caller holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      beforeWriteCall();
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

// A caller that holds the target's lock must pass true: the lock taken here is on a separate
// descriptor and would wait for the caller's own lock without end.
void Replacement::commit(bool targetLocked) {
  // The contents are flushed before the rename; otherwise a crash could leave the table's name on
  // a file whose data never reached the disk.
  file_.sync();
  file_.close();
  // Writers of the file being replaced wait until it is; they then find
  // the new file at the path. Handles of this process look again.
  int oldFd = targetLocked ? -1 : ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
  if (oldFd >= 0) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (::fcntl(oldFd, F_OFD_SETLKW, &fl) != 0 && errno == EINTR) {
    }
  }
  struct stat st {};
  // Looked up before the rename, while the path still names the old file: open handles share the
  // counter kept under the old inode.
  if (::stat(target_.c_str(), &st) == 0) {
    std::lock_guard lock(gGenMutex);
    auto it = gGenerations.find(std::make_pair(st.st_dev, st.st_ino));
    if (it != gGenerations.end())
      if (auto g = it->second.lock()) g->fetch_add(1);
  }
  beforeWriteCall();
  const bool renamed = ::rename(temp_.c_str(), target_.c_str()) == 0;
  // The text is taken now because the closes below may overwrite errno.
  std::string err = renamed ? std::string() : errnoText();
  if (oldFd >= 0) ::close(oldFd);  // ends the lock
  if (guard_ >= 0) ::close(guard_);
  guard_ = -1;
  // Set after a failed rename as well: the temporary file is removed right here, and the
  // destructor must not do it again.
  done_ = true;
  if (!renamed) {
    ::unlink(temp_.c_str());
    fail(target_, "cannot replace the file (" + err + ")");
  }
}

}  // namespace rt::tables::detail
