// The settings store that stands in for the registry keys the programs read
// and write (the database engine's language-driver values). It is a small
// INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/tarsa/settings.ini, else ~/.config/tarsa/settings.ini);
// TARSA_SETTINGS_FILE or setSettingsFile (tests) points it elsewhere.
#pragma once

#include <string>
#include <vector>

namespace rt::os {

std::string settingsFile();
void setSettingsFile(const std::string& path);

// Section and key compared without letter case, like registry keys.
std::string settingsRead(const std::string& section, const std::string& key, const std::string& defaultValue = {});
bool settingsHas(const std::string& section, const std::string& key);
// Throws std::runtime_error when the store cannot be written.
void settingsWrite(const std::string& section, const std::string& key, const std::string& value);

}  // namespace rt::os
