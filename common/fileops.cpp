/*
 * Puts a check for empty paths in front of the runtime's file calls, so that an empty spelling
 * fails here and never reaches them. The executable search tries the name as spelled first and a
 * shortened one second.
 */
#include "common/fileops.h"

#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"

namespace common {

std::string RealPath(std::string_view spelled) {
  if (spelled.empty()) return {};
  return rt::os::resolvePath(spelled);
}

bool FileExists(std::string_view spelled) { return !spelled.empty() && rt::os::fileExists(std::string(spelled)); }

bool DirectoryExists(std::string_view spelled) {
  return !spelled.empty() && rt::os::folderExists(std::string(spelled));
}

bool CreateDir(std::string_view spelled) { return !spelled.empty() && rt::os::createFolder(std::string(spelled)); }

bool ForceDirectories(std::string_view spelled) {
  return !spelled.empty() && rt::os::forceFolders(std::string(spelled));
}

bool CopyFileTo(std::string_view from, std::string_view to, bool overwrite) {
  if (from.empty() || to.empty()) return false;
  return rt::os::copyFile(std::string(from), std::string(to),
                          overwrite ? rt::os::IfExists::Replace : rt::os::IfExists::Keep);
}

std::string FindExecutable(std::string_view spelled) {
  if (FileExists(spelled)) return RealPath(spelled);
  std::string s(spelled);
  // The suffix is cut only when something stands before it, so a bare ".exe" never becomes an
  // empty name; "tarsa6.EXE" is tried again as "tarsa6".
  if (s.size() > 4 && rt::text::equalsNoCase(s.substr(s.size() - 4), ".exe")) {
    s.resize(s.size() - 4);
    if (FileExists(s)) return RealPath(s);
  }
  return {};
}

}  // namespace common
