// Files and folders, each path as the programs spell it (backslashes, any
// letter case) and found through the case-insensitive resolver.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rt::os {

bool fileExists(const std::string& path);    // an existing regular file
bool folderExists(const std::string& path);  // an existing folder

enum class IfExists { Keep, Replace };

// Copies one file. With Keep an existing target is left as it is and the
// copy fails; with Replace the target is replaced. The copy is written to
// a new file renamed over the target, so a failed copy leaves the old
// target whole; the copy keeps the source's modification time and mode.
// A copy onto the source itself fails. On failure *error (when given)
// holds the reason.
bool copyFile(const std::string& from, const std::string& to, IfExists ifExists, std::string* error = nullptr);

// Writes the bytes as the whole file: a new file beside it, synced and
// renamed over the old one (keeping the old one's mode), so a failed write
// leaves the old file, or no file, as it was. On failure *error (when
// given) holds the reason.
bool writeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// One folder whose parent exists; fails when the name exists already.
bool createFolder(const std::string& path);
// A folder with every missing parent; true when it exists afterwards.
bool forceFolders(const std::string& path);

// Deletes a file (not a folder); false when there is none or it stays.
bool deleteFile(const std::string& path);
// Deletes an empty folder.
bool removeFolder(const std::string& path);

// Copies a folder tree into `to` (created with its parents when missing).
// Files that exist in the target are replaced with Replace and left with
// Keep (which counts as success). Hidden entries are copied; symbolic links
// are followed. A target that lies inside the source is itself never
// copied, so copying a database folder into its own sub-folder copies
// everything else. The result is false when any entry failed (the other
// entries are still copied), the source is no folder or the target cannot
// be made. `afterEntry`, when given, is called after every entry (the
// progress window's step).
bool copyFolder(const std::string& from, const std::string& to, IfExists ifExists,
                const std::function<void()>& afterEntry = {});

}  // namespace rt::os
