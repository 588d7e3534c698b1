/*
 * Ranks a database folder by the presence of files alone; their contents aren't read.
 */
#include "common/ui/completeness.h"

#include "common/fileops.h"
#include "runtime/paths/paths.h"

namespace common::ui {

bool DataPreparationProgramPresent() {
  // The names are appended directly, so the folder must end with a separator.
  const std::string program = rt::os::programFolder();
  return !FindExecutable(program + "tarsa6x.exe").empty() || !FindExecutable(program + "tarsa6xpl.exe").empty();
}

PreparedData TestPreparedData(const std::string& dbPath, std::span<const std::string_view> files) {
  const std::string dozvil = dbPath + "\\DOZVIL";
  // Comes first: without SUBA.DB the answer is TablesMissing even when the program is absent too.
  if (!FileExists(dozvil + "\\SUBA.DB")) return PreparedData::TablesMissing;
  if (!DataPreparationProgramPresent() || !DirectoryExists(dozvil)) return PreparedData::Incomplete;
  for (std::string_view f : files)
    if (!FileExists(dozvil + "\\" + std::string(f))) return PreparedData::Incomplete;
  return PreparedData::Complete;
}

}  // namespace common::ui
