// INI access of the shell: KALDOR.INI, REPORT.INI and T6.INI read and written
// key by key, with the semantics of the programs' INI files (sections and
// keys without letter case, first match wins, text in cp1251, the rest of the
// file kept as it is).
#pragma once

#include <string>

namespace prep::ini {

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue);
// A value that is not a whole number reads as the default.
int ReadInteger(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
// Throws rt::ini::Error when the file cannot be written.
void WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);
void WriteInteger(const std::string& file, const std::string& section, const std::string& key, int value);

}  // namespace prep::ini
