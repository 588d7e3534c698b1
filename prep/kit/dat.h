// The data module of the data-preparation program: the folders of the
// installation and of the open database, the settings values several pages
// read, the scratch copy of the table rebuild, and the shared routines.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"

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

  // Scratch data sets that pages borrow for one-off work.
  rt::data::Table TabTemp;
  rt::data::Query QueryTemp;
  // The copy between CopyToTemp and MergeFromTemp.
  rt::data::ClientDataSet CDSTemp;

  // Copies the data set's field definitions and every row into CDSTemp
  // (replacing any earlier copy) and leaves the data set closed.
  void CopyToTemp(rt::data::DataSet& dataSet);
  // Puts the rows of CDSTemp back into the re-created and refilled table by
  // its key fields (any number; none for a one-row table); Keep fields keep
  // their freshly built value when it is not null (prep/kit/rebuild.h,
  // MergeRows). Nothing happens without a copy. Leaves the table and
  // CDSTemp closed.
  void MergeFromTemp(rt::data::DataSet& table, const std::vector<std::string>& keys = {},
                     const std::vector<std::string>& keep = {});

  // In every line, every occurrence of oldText becomes newText.
  static void ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText);
  // What a placeholder of a reference base (PDK_BASE_FILE ...) is replaced
  // by: the table reference of NSIPath + "\" + fileName.
  std::string ReferenceTable(std::string_view fileName) const;
  static std::string DecodeStoredText(std::string_view s);
  static std::string EncodeStoredText(std::string_view s);
  // The text handlers of string fields in the stored text form (bound to
  // OnGetText and OnSetText): shown and edited decoded, stored encoded.
  static void FieldGetText(rt::data::Field& field, std::string& text, bool displayText);
  static void FieldSetText(rt::data::Field& field, const std::string& text);

  bool BuildVentShares() const;
  bool BuildVentEmissions() const;
};

// The one instance, created at start-up.
extern TData* Data;

}  // namespace prep
