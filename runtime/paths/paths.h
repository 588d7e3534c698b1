// File-system paths as the programs spell them, and the program folder.
// A library of its own below the INI and os layers, which open every file
// through it; its functions keep the rt::os namespace of the platform calls
// they stand in for.
#pragma once

#include <string>
#include <string_view>

namespace rt::os {

// Turns the programs' separators ('\\') into '/', collapsing doubled
// separators; nothing else changes.
std::string toNativeSeparators(std::string_view spelled);

// Finds an existing file or folder whatever the letter case of each
// component of the spelled path ("DOZVIL\\UmDozV.db", "pdk.dbf"). When no
// such entry exists, the existing leading components are resolved and the
// rest is kept as spelled (the name of a new file). Relative paths resolve
// against the current directory.
std::string resolvePath(std::string_view spelled);

// Parts of a path as the programs spell it; both '\\' and '/' separate.
// extractFileName("C:\\db\\FILES\\plan.jpg") is "plan.jpg",
// extractFilePath the rest with its trailing separator ("C:\\db\\FILES\\"),
// extractFileExt the extension with its dot (".jpg", or empty), and
// changeFileExt replaces it (or appends one): ("IST.DB", ".DB0") -> "IST.DB0".
std::string extractFileName(std::string_view path);
std::string extractFilePath(std::string_view path);
std::string extractFileExt(std::string_view path);
std::string changeFileExt(std::string_view path, std::string_view ext);

// The folder of the running executable with a trailing '/'. The environment
// variable TARSA_PROGRAM_FOLDER, or setProgramFolder (tests), overrides it.
std::string programFolder();
void setProgramFolder(const std::string& folder);

}  // namespace rt::os
