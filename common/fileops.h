// Small file-system helpers of the programs: existence tests on spelled
// paths (case-insensitive, '\\' separators), folder creation and file copies
// with the overwrite rule, and the programs' executables found with or
// without ".exe".
#pragma once

#include <string>
#include <string_view>

namespace common {

// The real path of a spelled path ("C:..." never occurs here; "\\" turns into
// "/"). An empty spelling stays empty.
std::string RealPath(std::string_view spelled);

bool FileExists(std::string_view spelled);
bool DirectoryExists(std::string_view spelled);
// Creates one folder level; false when it exists already or cannot be made.
bool CreateDir(std::string_view spelled);
// Creates the folder with its missing parents; true when it exists afterwards.
bool ForceDirectories(std::string_view spelled);

// Copies one file. Without overwrite an existing target is left and the copy
// fails. The target is written beside itself under a temporary name and
// renamed into place, so a failed copy never leaves a damaged target.
bool CopyFileTo(std::string_view from, std::string_view to, bool overwrite);

// An executable of the program folder as the programs spell it
// ("...\\tarsa6.exe"): the file itself when it exists, else the same name
// without ".exe" (the Linux build); empty when neither exists.
std::string FindExecutable(std::string_view spelled);

}  // namespace common
