#include "common/testing/programcopy.h"

#include <filesystem>
#include <fstream>

#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"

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
  // KALDOR.INI is cp1251 text, as the programs read and write it: a folder
  // with Cyrillic letters in its name is named as they would name it.
  writeFile(program + "KALDOR.INI",
            rt::text::fromUtf8("[FOLDERS]\r\nNSI=" + nsi + "\r\nDatabase=" + db + "\r\n", rt::text::CodePage::CP1251));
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
