// Placeholder store until the INI layer lands: reads nothing, so every
// reader gets its default.
#include "runtime/os/settings.h"

#include <stdexcept>

namespace rt::os {
namespace {
std::string gFile;
}

std::string settingsFile() { return gFile; }
void setSettingsFile(const std::string& path) { gFile = path; }
std::string settingsRead(const std::string&, const std::string&, const std::string& defaultValue) {
  return defaultValue;
}
bool settingsHas(const std::string&, const std::string&) { return false; }
void settingsWrite(const std::string&, const std::string&, const std::string&) {
  throw std::runtime_error("settings store not available");
}

}  // namespace rt::os
