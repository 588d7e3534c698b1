// The data module of the data-preparation program: the folders of the
// installation and of the open database, the settings values several pages
// read, the scratch copy of the table rebuild, and the shared routines.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "prep/shell/merge.h"

namespace prep {

class TData {
 public:
  // Folders: no trailing separator.
  std::string NSIPath;       // reference folder (KALDOR.INI FOLDERS/NSI)
  std::string DBPath;        // open database folder
  std::string DozvilPath;    // DBPath + "\DOZVIL"
  std::string FilesPath;     // DBPath + "\FILES"
  std::string BackupPath;    // program folder + "backup"
  std::string DefaultsPath;  // program folder + "defaults"

  std::array<int, 30> Usual{};   // REPORT.INI HAZARD_CLASS Usual0..Usual29
  std::array<int, 30> Hazard{};  // Hazard0..Hazard29
  int ObjHazardClass = 0;        // 1..3, 0 = not set (T6.INI)
  int CityCode = 1;              // CITY of the open database

  // The copy between CopyToTemp and MergeFromTemp.
  TempCopy CDSTemp;

  // Copies the table's field definitions and rows into CDSTemp (replacing
  // any earlier copy). Throws rt::tables::TableError.
  void CopyToTemp(const std::string& tablePath);
  // Merges the saved rows back into the re-created and refilled table (see
  // MergeSaved), then closes the copy. Nothing happens without a copy.
  void MergeFromTemp(const std::string& tablePath, const std::string& key = {}, const std::string& key2 = {},
                     const std::string& key3 = {}, const std::string& keep1 = {}, const std::string& keep2 = {},
                     const std::string& keep3 = {});

  // In every line, every occurrence of oldText becomes newText.
  static void ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText);
  static std::string DecodeStoredText(std::string_view s);
  static std::string EncodeStoredText(std::string_view s);

  bool BuildVentShares() const;
  bool BuildVentEmissions() const;
};

// The one instance, created at start-up.
extern TData* Data;

}  // namespace prep
