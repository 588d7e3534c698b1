/*
 * Tests, copies, writes, makes and removes files and folders through POSIX calls, reporting
 * failure as false. Each public function first turns its path into the spelling found on disk, and
 * the helpers work on that result. Copying and writing both fill a temporary file in the target's
 * folder and move it into place as the last step, so an earlier failure leaves the target
 * untouched. A folder copy makes its target first, then walks the source recursively and passes
 * regular files to the same single-file copy.
 */
#include "runtime/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "runtime/paths/paths.h"

namespace rt::os {
namespace {

// A lone "/" is kept so that the root does not become an empty name; "/a//" gives "/a".
std::string stripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool statOf(const std::string& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// Gives the absolute path with links resolved, or an empty string when realpath fails. copyFolder
// counts on the empty result to stop. realpath allocates its answer, hence the free.
std::string realOf(const std::string& p) {
  std::string out;
  if (char* r = ::realpath(p.c_str(), nullptr)) {
    out = r;
    std::free(r);
  }
  return out;
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Reads errno as the last failed call left it, so callers take the text before they close or
// unlink anything.
std::string errnoText() { return std::strerror(errno); }

// write may accept fewer bytes than offered, so the rest is offered again until none is left; a
// call interrupted by a signal is repeated. On false, errno still tells why.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the bytes, mode and times of `src` into a new file beside `dst`
// and moves it into place (only when `dst` is missing with Keep).
bool copyResolved(const std::string& src, const std::string& dst, IfExists ifExists, std::string* error) {
  struct stat sst {};
  if (!statOf(src, sst) || !S_ISREG(sst.st_mode)) {
    setError(error, "no such file: " + src);
    return false;
  }
  struct stat dst_st {};
  const bool dstExists = statOf(dst, dst_st);
  if (dstExists) {
    // Device and inode are compared, not names, so a hard link or a symbolic link to the source
    // also counts as the source.
    if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) {
      setError(error, "a file cannot be copied onto itself: " + dst);
      return false;
    }
    if (!S_ISREG(dst_st.st_mode)) {
      setError(error, "the target is not a file: " + dst);
      return false;
    }
    if (ifExists == IfExists::Keep) {
      setError(error, "the file exists: " + dst);
      return false;
    }
  }
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    setError(error, src + ": " + errnoText());
    return false;
  }
  const std::size_t slash = dst.rfind('/');
  // The temporary file must lie in the target's own folder, because link and rename do not cross
  // file systems. "/a/b.txt" gives "/a/.b.txt.XXXXXX" and a bare "b.txt" gives ".b.txt.XXXXXX";
  // mkstemp fills in the X's within the string.
  std::string tmp = (slash == std::string::npos ? std::string() : dst.substr(0, slash + 1)) + "." +
                    (slash == std::string::npos ? dst : dst.substr(slash + 1)) + ".XXXXXX";
  const int out = ::mkstemp(tmp.data());
  if (out < 0) {
    setError(error, dst + ": " + errnoText());
    ::close(in);
    return false;
  }
  bool ok = true;
  std::string why;
  std::vector<char> buf(1 << 16);
  while (ok) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      why = src + ": " + errnoText();
    } else if (n == 0) {
      break;
    } else if (!writeAll(out, buf.data(), static_cast<std::size_t>(n))) {
      ok = false;
      why = dst + ": " + errnoText();
    }
  }
  ::close(in);
  if (ok) {
    ::fchmod(out, sst.st_mode & 07777);
    // The times are set after the last write, which would otherwise move the modification time to
    // now.
    const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(out, times);
    // The bytes are forced to disk before the file gets its final name, so that name does not come
    // to stand for contents still unwritten.
    if (::fsync(out) != 0) {
      ok = false;
      why = dst + ": " + errnoText();
    }
  }
  // The file is closed whether or not the copy went well; testing ok second keeps an earlier
  // reason from being overwritten.
  if (::close(out) != 0 && ok) {
    ok = false;
    why = dst + ": " + errnoText();
  }
  if (ok) {
    if (ifExists == IfExists::Keep) {
      // Never replaces a file that appeared meanwhile.
      if (::link(tmp.c_str(), dst.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
      }
      if (errno == EEXIST) {
        ok = false;
        why = "the file exists: " + dst;
      } else if (::rename(tmp.c_str(), dst.c_str()) != 0) {  // a file system without links
        ok = false;
        why = dst + ": " + errnoText();
      }
    } else if (::rename(tmp.c_str(), dst.c_str()) != 0) {
      ok = false;
      why = dst + ": " + errnoText();
    }
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    setError(error, why);
  }
  return ok;
}

// The state of one folder copy. copyTree and copyEntry call each other down the tree; afterEntry
// is a reference, so the caller's function must outlive the copy.
struct TreeCopy {
  IfExists ifExists;
  const std::function<void()>& afterEntry;
  std::string excluded;  // real path of the target
  std::set<std::pair<dev_t, ino_t>> open;  // folders being copied (link loops)

  bool copyTree(const std::string& src, const std::string& dst) {
    struct stat st {};
    if (!statOf(src, st)) return false;
    // A folder already open further up means that a link leads back to an ancestor; it is refused,
    // or the descent would not end. The entry is erased on the way out, so the same folder reached
    // twice side by side is copied twice.
    if (!open.insert({st.st_dev, st.st_ino}).second) return false;
    DIR* d = ::opendir(src.c_str());
    if (!d) {
      open.erase({st.st_dev, st.st_ino});
      return false;
    }
    // The names are collected and the folder closed before anything is copied. Deep trees then
    // hold no chain of open folders, and entries made meanwhile, as when the target lies inside
    // the source, do not disturb the reading.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    bool all = true;
    for (const std::string& name : names) {
      // copyEntry stands before && so that it still runs after an earlier entry has failed.
      all = copyEntry(src + "/" + name, dst, name) && all;
      if (afterEntry) afterEntry();
    }
    open.erase({st.st_dev, st.st_ino});
    return all;
  }

  bool copyEntry(const std::string& srcPath, const std::string& dstDir, const std::string& name) {
    struct stat st {};
    if (!statOf(srcPath, st)) return false;
    // An existing entry of another letter case is the same entry.
    const std::string dstPath = stripSlash(resolvePath(dstDir + "/" + name));
    if (S_ISDIR(st.st_mode)) {
      // Meeting the target inside the source is expected, so it is skipped as a success.
      if (realOf(srcPath) == excluded) return true;
      struct stat dst_st {};
      if (statOf(dstPath, dst_st)) {
        if (!S_ISDIR(dst_st.st_mode)) return false;
      } else if (::mkdir(dstPath.c_str(), 0777) != 0) {
        return false;
      }
      return copyTree(srcPath, dstPath);
    }
    if (!S_ISREG(st.st_mode)) return false;
    struct stat dst_st {};
    // Keep is settled here, which is why the copy below can ask for Replace.
    if (ifExists == IfExists::Keep && statOf(dstPath, dst_st)) return true;
    return copyResolved(srcPath, dstPath, IfExists::Replace, nullptr);
  }
};

}  // namespace

bool fileExists(const std::string& path) {
  struct stat st {};
  return statOf(resolvePath(path), st) && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path) {
  struct stat st {};
  return statOf(resolvePath(path), st) && S_ISDIR(st.st_mode);
}

bool copyFile(const std::string& from, const std::string& to, IfExists ifExists, std::string* error) {
  return copyResolved(resolvePath(from), resolvePath(to), ifExists, error);
}

bool writeFile(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string dst = resolvePath(path);
  struct stat st {};
  const bool exists = statOf(dst, st);
  if (exists && !S_ISREG(st.st_mode)) {
    setError(error, "the target is not a file: " + dst);
    return false;
  }
  // A new name beside the target, created with the usual mode (the umask
  // applied); a file that replaces another takes that one's mode.
  const std::size_t slash = dst.rfind('/');
  const std::string stem = (slash == std::string::npos ? std::string() : dst.substr(0, slash + 1)) + "." +
                           (slash == std::string::npos ? dst : dst.substr(slash + 1)) + ".";
  std::random_device random;
  std::string tmp;
  int out = -1;
  // O_EXCL refuses a name already taken, and only that error leads to another random number; a
  // missing folder or a lack of rights ends the loop at once.
  for (int tries = 0; out < 0 && tries < 100; ++tries) {
    tmp = stem + std::to_string(random() % 1000000);
    out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    setError(error, dst + ": " + errnoText());
    return false;
  }
  std::string why;
  // The steps stop at the first that fails, so errno belongs to that step. The mode is set
  // explicitly only for a replaced file, since the umask has cut the mode given to open.
  if (!writeAll(out, bytes.data(), bytes.size()) || (exists && ::fchmod(out, st.st_mode & 07777) != 0) ||
      ::fsync(out) != 0)
    why = dst + ": " + errnoText();
  if (::close(out) != 0 && why.empty()) why = dst + ": " + errnoText();
  if (why.empty() && ::rename(tmp.c_str(), dst.c_str()) != 0) why = dst + ": " + errnoText();
  if (why.empty()) return true;
  ::unlink(tmp.c_str());
  setError(error, why);
  return false;
}

bool createFolder(const std::string& path) {
  const std::string p = stripSlash(resolvePath(path));
  return !p.empty() && ::mkdir(p.c_str(), 0777) == 0;
}

bool forceFolders(const std::string& path) {
  const std::string p = stripSlash(resolvePath(path));
  if (p.empty()) return false;
  struct stat st {};
  if (statOf(p, st)) return S_ISDIR(st.st_mode);
  // Walks the prefixes from the top: "/a/b" is tried as "/a", then as "/a/b" when find returns
  // npos and substr takes the whole path. Searching from index 1 passes over the leading slash,
  // which would give an empty prefix.
  for (std::size_t pos = p.find('/', 1); ; pos = p.find('/', pos + 1)) {
    const std::string prefix = p.substr(0, pos);
    if (!statOf(prefix, st)) {
      // EEXIST is accepted because another program may have made the folder since the check; the
      // final test decides whether it really is one.
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
    if (pos == std::string::npos) break;
  }
  return statOf(p, st) && S_ISDIR(st.st_mode);
}

bool deleteFile(const std::string& path) {
  const std::string p = resolvePath(path);
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link is deleted even when it points to a folder
  // or to nothing.
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool removeFolder(const std::string& path) {
  const std::string p = stripSlash(resolvePath(path));
  return !p.empty() && ::rmdir(p.c_str()) == 0;
}

bool copyFolder(const std::string& from, const std::string& to, IfExists ifExists,
                const std::function<void()>& afterEntry) {
  const std::string src = stripSlash(resolvePath(from));
  struct stat st {};
  if (!statOf(src, st) || !S_ISDIR(st.st_mode)) return false;
  if (!forceFolders(to)) return false;
  const std::string dst = stripSlash(resolvePath(to));
  TreeCopy copy{ifExists, afterEntry, realOf(dst), {}};
  // The real path exists only once forceFolders has made the target. Without it the target could
  // not be recognised inside the source, so the copy is refused, as is a copy of a folder onto
  // itself.
  if (copy.excluded.empty() || copy.excluded == realOf(src)) return false;
  return copy.copyTree(src, dst);
}

}  // namespace rt::os
