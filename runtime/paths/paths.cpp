/*
 * Turns paths as the programs spell them into paths on a case-sensitive file system, and finds the
 * program folder. resolvePath first normalizes the separators, then walks the components and
 * matches each missing one against its folder's entries without letter case. The extract functions
 * work on the text alone and never touch the disk. The program folder is cached behind a mutex,
 * and an empty cache means that it has yet to be worked out.
 */
#include "runtime/paths/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/text/strings.h"

namespace rt::os {
namespace {

// lstat does not follow links, so a link with a missing target still counts as an entry.
bool entryExists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Names compare without letter case, since the programs and their stored
// texts name one file in several spellings ("pdk.dbf", "PDK.DBF"): Latin,
// Latin-1 and Cyrillic letters folded by the text layer.
std::string foldName(std::string_view s) { return rt::text::toLower(s); }

std::mutex gFolderMutex;
std::string gProgramFolder;

}  // namespace

std::string toNativeSeparators(std::string_view spelled) {
  std::string out;
  out.reserve(spelled.size());
  for (char ch : spelled) {
    char c = ch == '\\' ? '/' : ch;
    // A pair at the very start stays, since out then holds just one character: "\\\\a\\\\b"
    // becomes "//a/b".
    if (c == '/' && !out.empty() && out.back() == '/' && out.size() > 1) continue;
    out += c;
  }
  return out;
}

std::string resolvePath(std::string_view spelled) {
  std::string path = toNativeSeparators(spelled);
  // An exact spelling wins outright and needs no folder to be read.
  if (path.empty() || entryExists(path)) return path;

  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);

  std::string result;
  std::size_t first = 0;
  if (path[0] == '/') {
    result = "/";
    first = 1;  // parts[0] is the empty root
  }
  bool resolving = true;
  for (std::size_t k = first; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    // A trailing separator leaves an empty last part; its '/' was already added after the part
    // before.
    if (part.empty()) continue;
    std::string base = result.empty() ? std::string(".") : result;
    std::string chosen = part;
    if (resolving && part != "." && part != "..") {
      std::string candidate = result + part;
      if (!entryExists(result.empty() ? part : candidate)) {
        bool found = false;
        if (DIR* d = ::opendir(base.c_str())) {
          const std::string want = foldName(part);
          // Of several spellings of one name, the same one every time.
          while (dirent* e = ::readdir(d)) {
            // The smallest name by bytes is taken, because readdir gives no set order: A.DB before
            // a.db.
            if (foldName(e->d_name) == want && (!found || std::string_view(e->d_name) < chosen)) {
              chosen = e->d_name;
              found = true;
            }
          }
          ::closedir(d);
        }
        // Nothing can exist below a missing component, so the rest is kept as spelled without
        // further lookups.
        if (!found) resolving = false;
      }
    }
    result += chosen;
    if (k + 1 < parts.size()) result += '/';
  }
  return result;
}

namespace {

std::size_t nameStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// Only a dot inside the file name counts: "/db.d/README" has none and gives the path's length,
// which makes the extension empty.
std::size_t extStart(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < nameStart(path) ? path.size() : dot;
}

}  // namespace

std::string extractFileName(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string extractFilePath(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string extractFileExt(std::string_view path) { return std::string(path.substr(extStart(path))); }

std::string changeFileExt(std::string_view path, std::string_view ext) {
  return std::string(path.substr(0, extStart(path))) + std::string(ext);
}

std::string programFolder() {
  std::lock_guard lock(gFolderMutex);
  if (!gProgramFolder.empty()) return gProgramFolder;
  std::string folder;
  if (const char* env = std::getenv("TARSA_PROGRAM_FOLDER"); env && *env) {
    folder = toNativeSeparators(env);
  } else {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n > 0) {
      // readlink does not end its text with a zero, so the returned length is used.
      folder.assign(buf.data(), static_cast<std::size_t>(n));
      folder = folder.substr(0, folder.rfind('/') + 1);
    } else {
      folder = "./";
    }
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Once cached, a change of the environment variable goes unseen until setProgramFolder("")
  // clears the value.
  gProgramFolder = folder;
  return folder;
}

void setProgramFolder(const std::string& folder) {
  std::lock_guard lock(gFolderMutex);
  gProgramFolder = toNativeSeparators(folder);
  // An empty folder gets no '/', or it would pass for a set one.
  if (!gProgramFolder.empty() && gProgramFolder.back() != '/') gProgramFolder += '/';
}

}  // namespace rt::os
