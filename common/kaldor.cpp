/*
 * Reads two folder names from an ini file beside the program, and reports through the state
 * whether they can be used.
 */
#include "common/kaldor.h"

#include <filesystem>
#include <system_error>

#include "common/fileops.h"
#include "runtime/ini/ini.h"
#include "runtime/paths/paths.h"

namespace common {

std::string KaldorIniPath() { return rt::os::programFolder() + "KALDOR.INI"; }

KaldorIni ReadKaldorIni() {
  KaldorIni out;
  const std::string path = KaldorIniPath();
  if (!FileExists(path)) return out;
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(rt::os::resolvePath(path), sizeError);
  // A failed size query does not count as too large: reading goes on. A file of exactly 1,048,576
  // bytes is still read.
  if (!sizeError && size > kMaxKaldorBytes) {
    out.state = KaldorIni::State::TooLarge;
    return out;
  }
  const rt::ini::IniFile folders(path);
  out.NSI = folders.ReadString("FOLDERS", "NSI", "");
  out.Database = folders.ReadString("FOLDERS", "Database", "");
  out.state = KaldorIni::State::Read;
  return out;
}

}  // namespace common
