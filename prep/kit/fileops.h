// The file-system helpers of common/fileops.h, as the data-preparation
// program's code names them.
#pragma once

#include "common/fileops.h"

namespace prep {

using common::CopyFileTo;
using common::CreateDir;
using common::DirectoryExists;
using common::FileExists;
using common::FindExecutable;
using common::ForceDirectories;
using common::RealPath;

}  // namespace prep
