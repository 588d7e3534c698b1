/*
 * Reads or writes one INI value per call through an IniFile object made for that call, so no file
 * object is kept between calls and each function names the file, section and key it works on.
 */
#include "prep/kit/inifiles.h"

#include "runtime/ini/ini.h"

namespace prep::ini {

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
  return rt::ini::IniFile(file).ReadString(section, key, defaultValue);
}

int ReadInteger(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
  return rt::ini::IniFile(file).ReadInteger(section, key, defaultValue);
}

void WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
  rt::ini::IniFile(file).WriteString(section, key, value);
}

void WriteInteger(const std::string& file, const std::string& section, const std::string& key, int value) {
  rt::ini::IniFile(file).WriteInteger(section, key, value);
}

}  // namespace prep::ini
