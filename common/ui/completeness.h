// Whether the data-preparation program has done its work in a database
// folder, as the two generators test it when a folder is opened and show it
// in their status bars. Each generator gives its own list of DOZVIL files.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace common::ui {

enum class PreparedData {
  TablesMissing,  // DOZVIL\SUBA.DB is missing
  Incomplete,     // no data-preparation program, no DOZVIL or a file of the list missing
  Complete,
};

// Tested in this order, stopping at the first that fails: DOZVIL\SUBA.DB
// (TablesMissing); the program folder holds the data-preparation program
// (tarsa6x.exe or tarsa6xpl.exe, each also without ".exe"), the folder
// DOZVIL exists and holds every file of `files` (Incomplete); else Complete.
PreparedData TestPreparedData(const std::string& dbPath, std::span<const std::string_view> files);

// Whether the program folder holds the data-preparation program.
bool DataPreparationProgramPresent();

}  // namespace common::ui
