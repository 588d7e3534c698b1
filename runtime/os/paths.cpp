/*
 * Turns paths with backslashes and arbitrary letter case into names that exist on a case-sensitive
 * file system, and keeps the folder the program runs from. A path is first given forward slashes
 * and tried as it stands; only when that misses is it rebuilt name by name, comparing folded names
 * with the folder's entries. The program folder is worked out on first use and then remembered
 * under a mutex, unless it has been set beforehand.
 */
#include "runtime/os/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace rt::os {
namespace {

// lstat makes a symbolic link count as existing even when its target is gone.
bool entryExists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// ASCII and Cyrillic-insensitive comparison of two UTF-8 names. Names on
// the originals' file system ignore letter case of Latin letters; Cyrillic
// names are compared through the text layer's case folding when available,
// here by a simple fold of the two-byte Cyrillic block.
std::string foldName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c == 0xD0 || c == 0xD1) && i + 1 < s.size()) {
      // Cyrillic: U+0400..U+047F in two bytes.
      unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      // А is D0 90, that is 0x410, and becomes 0x430 or D0 B0. Р, 0x420, becomes 0x440 or D1 80:
      // the first byte can change as well, so both are built anew.
      if (cp >= 0x410 && cp <= 0x42F) cp += 0x20;        // А..Я
      else if (cp >= 0x400 && cp <= 0x40F) cp += 0x50;   // Ѐ..Џ (Є І Ї Ў ...)
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    } else if (c == 0xD2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x90) {
      out += "\xD2\x91";  // Ґ -> ґ
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::mutex gFolderMutex;
// Empty means not yet worked out; otherwise it ends in '/', so that a file name can be appended
// directly.
std::string gProgramFolder;

}  // namespace

std::string toNativeSeparators(std::string_view spelled) {
  std::string out;
  out.reserve(spelled.size());
  for (char ch : spelled) {
    char c = ch == '\\' ? '/' : ch;
    // Runs of slashes shrink to one, except that two at the very start are kept: "a\\\\b" gives
    // "a/b", while "\\\\srv" gives "//srv".
    if (c == '/' && !out.empty() && out.back() == '/' && out.size() > 1) continue;
    out += c;
  }
  return out;
}

std::string resolvePath(std::string_view spelled) {
  std::string path = toNativeSeparators(spelled);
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
    if (part.empty()) continue;
    std::string base = result.empty() ? std::string(".") : result;
    std::string chosen = part;
    if (resolving && part != "." && part != "..") {
      std::string candidate = result + part;
      // The exact spelling wins; the folder is searched only when it is missing, and then the
      // first entry that folds alike is taken.
      if (!entryExists(result.empty() ? part : candidate)) {
        bool found = false;
        if (DIR* d = ::opendir(base.c_str())) {
          const std::string want = foldName(part);
          while (dirent* e = ::readdir(d)) {
            if (foldName(e->d_name) == want) {
              chosen = e->d_name;
              found = true;
              break;
            }
          }
          ::closedir(d);
        }
        // Below a missing name there is nothing to search, so the remaining names stay as spelled.
        // A path for a file yet to be created thus gets its existing folders corrected:
        // "/DATA/New.txt" becomes "/data/New.txt" when only "data" exists.
        if (!found) resolving = false;
      }
    }
    result += chosen;
    if (k + 1 < parts.size()) result += '/';
  }
  return result;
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
      folder.assign(buf.data(), static_cast<std::size_t>(n));
      // readlink adds no terminating zero, so the length it returns bounds the text. Cutting after
      // the last slash turns "/opt/x/prog" into "/opt/x/".
      folder = folder.substr(0, folder.rfind('/') + 1);
    } else {
      folder = "./";
    }
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  gProgramFolder = folder;
  return folder;
}

// An empty folder clears the remembered one, and the next programFolder call works it out again.
void setProgramFolder(const std::string& folder) {
  std::lock_guard lock(gFolderMutex);
  gProgramFolder = toNativeSeparators(folder);
  if (!gProgramFolder.empty() && gProgramFolder.back() != '/') gProgramFolder += '/';
}

}  // namespace rt::os
