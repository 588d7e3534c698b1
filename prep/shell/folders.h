// Copying database folders and checking the name of a new one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace prep {

// Called after every folder entry a copy handles (the progress step).
using CopyStep = std::function<void()>;

// Copies the folder tree Source into Dest (created with its missing parents).
// A file that exists in Dest is replaced when overwrite is set and left as it
// is (a success) otherwise. The copy succeeds when every entry was copied or
// left; it fails when the source is missing, the destination cannot be made,
// any entry fails (the other entries are still copied), or Dest is Source
// itself or lies inside it (nothing is copied then).
bool CopyFolder(std::string_view source, std::string_view dest, bool overwrite, const CopyStep& step = {});

// Whether Dest is the folder Source or lies inside it (both existing or not).
bool IsInsideFolder(std::string_view dest, std::string_view source);

// A name for a new database folder: one folder level, so it may hold no
// separator and may not be "." or "..". An empty name is not valid either.
bool IsValidNewFolderName(std::string_view name);

}  // namespace prep
