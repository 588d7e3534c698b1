#include "common/testing/programcopy.h"

#include <filesystem>
#include <fstream>

#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"

namespace common::testing {

namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace

ProgramCopy::ProgramCopy(const std::string& source, const std::string& folder) {
  if (!fs::exists(fs::path(source) / "KALDOR.INI")) return;
  program = folder + "/";
  db = program + "DATA/DEMO";
  nsi = program + "DATA/NSI";
  fs::copy(source, folder, fs::copy_options::recursive);
  writeFile(program + "KALDOR.INI", "[FOLDERS]\r\nNSI=" + nsi + "\r\nDatabase=" + db + "\r\n");
  writeFile(program + "settings.ini", "[PARADOX]\nLANGDRIVER=db866ru0\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(program + "settings.ini");
  present = true;
}

ProgramCopy::~ProgramCopy() {
  if (!present) return;
  rt::os::setProgramFolder({});
  rt::os::setSettingsFile({});
}

void ProgramCopy::standIn(const std::string& name) const {
  const std::string path = program + name;
  writeFile(path, "");
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace common::testing
