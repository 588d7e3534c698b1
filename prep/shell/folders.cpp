/*
 * Guards and starts folder copies. Paths are normalised first, so that the test for copying a
 * folder into itself compares real locations rather than spellings.
 */
#include "prep/shell/folders.h"

#include <filesystem>
#include <system_error>

#include "prep/kit/fileops.h"
#include "runtime/os/files.h"

namespace fs = std::filesystem;

namespace prep {
namespace {

std::string withSeparator(std::string_view p) {
  std::string s(p);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  s += '\\';
  return s;
}

fs::path canonicalOf(std::string_view spelled) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, which a new destination
  // needs. On an error the path is only made absolute and tidied as text.
  fs::path p = fs::weakly_canonical(fs::path(RealPath(spelled)), ec);
  if (ec) p = fs::absolute(fs::path(RealPath(spelled)), ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

}  // namespace

bool IsInsideFolder(std::string_view dest, std::string_view source) {
  fs::path d = canonicalOf(dest);
  fs::path s = canonicalOf(source);
  if (d == s) return true;
  std::string ds = d.string(), ss = s.string();
  // The added separator makes the prefix test respect folder names: against source /a/db, the path
  // /a/db/x matches but /a/db2 does not. The root already ends in one.
  if (ss != "/") ss += '/';
  return ds.compare(0, ss.size(), ss) == 0;
}

bool CopyFolder(std::string_view source, std::string_view dest, bool overwrite, const CopyStep& step) {
  std::string src = withSeparator(source);
  std::string dst = withSeparator(dest);
  if (!DirectoryExists(src)) return false;
  // A copy into the source itself or into one of its folders is refused.
  if (IsInsideFolder(dst, src)) return false;
  return rt::os::copyFolder(src, dst, overwrite ? rt::os::IfExists::Replace : rt::os::IfExists::Keep, step);
}

bool IsValidNewFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

}  // namespace prep
