/*
 * Makes the build folders, moves finished tables out of them and settles the folders that killed
 * programs left. A BuildFolder holds a lock on its folder while it lives, and recovery asks for
 * the same lock without waiting, so it passes over a running build. The mark decides what becomes
 * of a leftover: a whole build is moved in, a copy set aside is put back, and a folder with
 * neither is deleted. The main file moves last and the folder goes after it, so a move cut short
 * can be run again.
 */
#include "common/tablebuild.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace common {

namespace fs = std::filesystem;
namespace tb = rt::tables;

namespace {

constexpr const char* kDropPrefix = ".tarsa-drop-";
constexpr const char* kWholeMark = ".whole";
constexpr const char* kAsideMark = ".aside";

std::string makeFolder(const std::string& realFolder, const std::string& prefix, const std::string& table) {
  // mkdtemp writes the folder's real name over the six X's, so the pattern is the path returned.
  std::string pattern = realFolder + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    const int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS) throw tb::TableError(table + ": " + tb::kNoWriteRight);
    throw tb::TableError(table + ": cannot make a folder for the new table (" + std::strerror(err) + ")");
  }
  return pattern;
}

// Writes a mark naming a table; the mark appears whole (renamed in).
void writeMark(const std::string& folder, const char* mark, const std::string& name) {
  const fs::path tmp = fs::path(folder) / (std::string(mark) + ".new");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << name;
    if (!out) throw tb::TableError(folder + ": cannot write the build's mark");
  }
  fs::rename(tmp, fs::path(folder) / mark);
}

// Keeps a missing mark (nullopt) apart from an empty one (an empty string), for which tableIn
// searches the folder instead.
std::optional<std::string> readMark(const fs::path& folder, const char* mark) {
  std::error_code ec;
  if (!fs::exists(folder / mark, ec)) return std::nullopt;
  std::ifstream in(folder / mark, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes a folder: renamed out of the builds' names first.
void removeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path target = folder;
  const std::string name = folder.filename().string();
  // If the deletion is cut short after this rename, what remains has the drop prefix, and recovery
  // deletes it without reading its marks. When the rename fails, the folder is deleted under its
  // old name.
  if (name.starts_with(kBuildFolderPrefix)) {
    const fs::path dropped = folder.parent_path() / (kDropPrefix + name.substr(std::strlen(kBuildFolderPrefix)));
    fs::rename(folder, dropped, ec);
    if (!ec) target = dropped;
  }
  fs::remove_all(target, ec);
}

// The file of a folder with this name in any letter case; the name as
// given when there is none.
std::string findNoCase(const std::string& realFolder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(realFolder, ec))
    if (rt::text::equalsNoCase(e.path().filename().string(), name)) return e.path().string();
  return (fs::path(realFolder) / name).string();
}

// The main file of the table a build folder holds: the one its mark names,
// else (a mark of an older build) its one Paradox or dBase table; empty
// when there is none.
std::string tableIn(const fs::path& folder, const std::string& named) {
  std::error_code ec;
  if (!named.empty() && fs::exists(folder / named, ec)) return named;
  for (const auto& f : fs::directory_iterator(folder, ec)) {
    const std::string ext = rt::text::toLower(f.path().extension().string());
    if (ext == ".db" || ext == ".dbf") return f.path().filename().string();
  }
  return {};
}

// The folder locked for its recovery; -1 when a running build holds it.
int lockFree(const fs::path& folder) {
  // The caller must close the descriptor returned, which also lets the lock go.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

BuildFolder::BuildFolder(const std::string& realFolder, const std::string& table)
    : path_(makeFolder(realFolder, kBuildFolderPrefix, table)) {
  // The system drops this lock when the process dies, which is how recovery can take over a killed
  // build. Between the making of the folder and this lock it stands unlocked; RecoverTableBuilds
  // allows for that by the age of empty folders.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

BuildFolder::~BuildFolder() { remove(); }

void BuildFolder::markWhole(const std::string& name) const { writeMark(path_, kWholeMark, name); }
void BuildFolder::markAside(const std::string& name) const { writeMark(path_, kAsideMark, name); }

void BuildFolder::remove() {
  // Runs again from the destructor after an explicit call; the emptied path makes the second run
  // do nothing.
  if (path_.empty()) return;
  removeFolder(path_);
  path_.clear();
  // The lock is let go only after the deletion, so that recovery does not step into it.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void MoveIn(const std::string& build, const std::string& realFolder, const std::string& table, const std::string& oldTable) {
  const fs::path from(build);
  // A missing main file means an earlier run already moved it. The old table's path may then name
  // the new table, so nothing is removed there and only the folder is left to delete.
  if (fs::exists(from / table)) {
    if (tb::Table::exists(oldTable)) tb::Table::removeFiles(oldTable);
    for (const auto& entry : fs::directory_iterator(from)) {
      const std::string name = entry.path().filename().string();
      // Marks and other dot files stay behind. The build folder lies inside realFolder, so these
      // are renames within one directory tree and not copies.
      if (name != kWholeMark && name != table && !name.starts_with(".")) fs::rename(entry.path(), fs::path(realFolder) / name);
    }
    fs::rename(from / table, fs::path(realFolder) / table);
  }
  removeFolder(from);
}

void EndInterruptedMoves(const std::string& realFolder, const std::string& name, const std::string& oldTable) {
  std::error_code ec;
  // Collected first and moved afterwards, since MoveIn adds and removes entries in the very folder
  // being listed.
  std::vector<std::pair<fs::path, std::string>> whole;
  for (const auto& entry : fs::directory_iterator(realFolder, ec)) {
    if (!entry.path().filename().string().starts_with(kBuildFolderPrefix) || !entry.is_directory(ec)) continue;
    const std::optional<std::string> table = readMark(entry.path(), kWholeMark);
    if (!table) continue;
    const std::string file = tableIn(entry.path(), *table);
    if (rt::text::equalsNoCase(file, name)) whole.emplace_back(entry.path(), file);
  }
  for (const auto& [build, table] : whole) {
    const int fd = lockFree(build);
    if (fd < 0) continue;
    MoveIn(build.string(), realFolder, table, oldTable);
    ::close(fd);
  }
}

void RecoverTableBuilds(const std::string& realFolder) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(realFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if ((name.starts_with(kBuildFolderPrefix) || name.starts_with(kDropPrefix)) && entry.is_directory(ec))
      folders.push_back(entry.path());
  }
  for (const fs::path& folder : folders) {
    // Caught for each folder by itself, so one that fails does not keep the others from being
    // recovered.
    try {
      const int fd = lockFree(folder);
      if (fd < 0) continue;  // a running build's, or gone meanwhile
      struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
      } unlock{fd};
      if (folder.filename().string().starts_with(kDropPrefix)) {
        removeFolder(folder);
        continue;
      }
      // A folder just made holds nothing yet, and its maker may not have
      // locked it: left alone for a while.
      if (fs::is_empty(folder, ec)) {
        // An empty folder changed 3 seconds ago is skipped; one of 10 seconds or more goes on, has
        // no mark and is deleted at the end.
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, ec);
        if (!ec && age < std::chrono::seconds(10)) continue;
      }
      // Tested before the aside mark, so a folder holding both gets its finished table moved in
      // and not the old copy put back.
      if (const auto whole = readMark(folder, kWholeMark)) {
        const std::string table = tableIn(folder, *whole);
        // The old table is looked up in any letter case: a build of "OBJ.DB" replaces an existing
        // "obj.db" instead of standing beside it.
        if (!table.empty()) MoveIn(folder.string(), realFolder, table, findNoCase(realFolder, table));
        removeFolder(folder);
        continue;
      }
      if (const auto aside = readMark(folder, kAsideMark); aside && !aside->empty()) {
        const std::string table = findNoCase(realFolder, *aside);
        const std::string copy = (folder / *aside).string();
        // Without a copy in the folder the present table is left as it is.
        if (tb::Table::exists(copy)) {
          if (tb::Table::exists(table)) tb::Table::removeFiles(table);
          // Copied and not moved, so that a kill midway leaves the copy and its mark for another
          // try; the folder is deleted only afterwards.
          tb::Table::copy(copy, table, false);
        }
      }
      removeFolder(folder);
    } catch (const std::exception&) {
      // Left for the next open.
    }
  }
}

void RecoverDatabaseBuilds(const std::string& realDbFolder) {
  if (realDbFolder.empty()) return;
  RecoverTableBuilds(realDbFolder);
  // Recovery does not go down into subfolders by itself, so this one is named here, found in any
  // letter case and passed over when it is not a folder.
  const std::string dozvil = findNoCase(realDbFolder, "DOZVIL");
  std::error_code ec;
  if (fs::is_directory(dozvil, ec)) RecoverTableBuilds(dozvil);
}

}  // namespace common
