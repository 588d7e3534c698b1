/*
 * Builds throwaway program installations on disk for tests: a unique temp folder, file helpers and
 * a minimal folder layout with its INI files. An Installation points the process-wide program
 * folder and settings file into a TempDir and resets both when destroyed, so two of them must not
 * overlap. The TempDir has to outlive the Installation built in it.
 */
#include "prep/shell/tests/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"

namespace fs = std::filesystem;

namespace prep::testing {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "prep-shell-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so tmpl holds the real path afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
  std::string r = relative;
  for (auto& c : r)
    if (c == '\\') c = '/';
  return path_ + "/" + r;
}

void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) { return fs::exists(path); }
void makeDirs(const std::string& path) { fs::create_directories(path); }

Installation::Installation(const TempDir& dir, bool driversRight) {
  program = dir / "prog/";
  nsi = dir / "NSI";
  db = dir / "DB";
  settings = dir / "settings.ini";
  makeDirs(program);
  makeDirs(nsi);
  makeDirs(db);
  writeFile(nsi + "/PDK.DBF", "pdk");
  writeFile(nsi + "/OBLIK.DBF", "oblik");
  writeFile(db + "/CITY.DBF", "city");
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(settings);
  // With driversRight false no settings file is written, so the driver check finds nothing to
  // read.
  if (driversRight) {
    writeFile(settings, "[PARADOX]\nLANGDRIVER=db866ru0\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
  }
  writeKaldor("[FOLDERS]\r\nNSI=" + nsi + "\r\nDatabase=" + db + "\r\n");
}

Installation::~Installation() {
  rt::os::setProgramFolder({});
  rt::os::setSettingsFile({});
}

void Installation::writeKaldor(const std::string& body) const { writeFile(program + "KALDOR.INI", body); }

bool settingsStoreWritable() {
  try {
    // The probe entry stays in the store after the check.
    rt::os::settingsWrite("probe", "probe", "1");
    return rt::os::settingsRead("probe", "probe", "") == "1";
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace prep::testing
