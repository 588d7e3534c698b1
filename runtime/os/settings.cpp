/*
 * Keeps settings in an INI file whose path is looked up anew on each call: the one set explicitly,
 * else one derived from the environment. Reads and writes each open the file afresh, so no values
 * are held between calls; the mutex guards only the path.
 */
#include "runtime/os/settings.h"

#include <cstdlib>
#include <mutex>

#include "runtime/ini/ini.h"
#include "runtime/os/files.h"

namespace rt::os {
namespace {

std::mutex gMutex;
std::string gFile;

std::string defaultFile() {
  // A variable that is set but empty counts as not set, and the next place is tried.
  if (const char* env = std::getenv("TARSA_SETTINGS_FILE"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/tarsa/settings.ini";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/tarsa/settings.ini";
  return "tarsa-settings.ini";
}

}  // namespace

std::string settingsFile() {
  std::lock_guard lock(gMutex);
  return gFile.empty() ? defaultFile() : gFile;
}

void setSettingsFile(const std::string& path) {
  std::lock_guard lock(gMutex);
  gFile = path;
}

std::string settingsRead(const std::string& section, const std::string& key, const std::string& defaultValue) {
  return ini::IniFile(settingsFile()).readString(section, key, defaultValue);
}

bool settingsHas(const std::string& section, const std::string& key) {
  return ini::IniFile(settingsFile()).valueExists(section, key);
}

void settingsWrite(const std::string& section, const std::string& key, const std::string& value) {
  const std::string file = settingsFile();
  const std::size_t slash = file.rfind('/');
  // "settings.ini" and "/settings.ini" name no folder that would have to be made.
  if (slash != std::string::npos && slash > 0) forceFolders(file.substr(0, slash));
  // rt::ini::Error is a std::runtime_error.
  ini::IniFile(file).writeString(section, key, value);
}

}  // namespace rt::os
