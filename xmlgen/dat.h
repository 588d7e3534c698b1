// The data module of the XML generator (`TData`, global `Data`): the open
// database folder and the reference folder, the object hazard class, the
// options of REPORT.INI (each field named after its key), the working
// tables that every open makes sure of (intNDI.db, TabXML.db) and the run.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace rt::data {
class Table;
}

namespace xmlgen {

class TData {
 public:
  TData();
  ~TData();
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  // --- the open database ------------------------------------------------------
  // The database folder (no trailing separator): KALDOR.INI [FOLDERS]
  // Database at start-up, then the folder confirmed in the folder dialog.
  std::string DBPath;
  // The reference folder, KALDOR.INI [FOLDERS] NSI.
  std::string NSIPath;
  // The object hazard class of the open database, 1 to 3 (0 not set).
  int ObjHazardClass = 0;

  // --- options of REPORT.INI, as the settings dialog loaded or saved them ---
  // [HAZARD_CLASS] Usual0..13 and Hazard0..13, carried through.
  std::array<int, 14> Usual{};
  std::array<int, 14> Hazard{};
  int T9SMode = 0;      // [TAB9X], carried through
  int T62Mode = 0;      // [TAB62]
  int T63Mode = 0;      // [TAB63]
  int T63TN = 0;        // [TAB63]
  int T9RMode = 0;      // [TAB9X]
  int T9NMode = 1;      // [TAB9X]
  int T92SMode = 0;     // [TAB9X]
  int T13Group2TP = 0;  // [TAB13]

  // --- tables made at every open ----------------------------------------------
  // intNDI.db in the database folder, built when missing or outdated, then
  // opened (common/worktables.h); a failure is passed over: always true.
  bool OpenInterNDI();
  void CloseInterNDI();
  rt::data::Table& interNDI() { return *interNDI_; }

  // TabXML.db in the database folder, made when missing (one row, UNUSED
  // "NA"), then opened; failures are ignored: always true.
  bool OpenTableXML();
  void CloseTableXML();
  rt::data::Table& TableXML() { return *tableXML_; }

  // --- the run ------------------------------------------------------------------
  // The XML substantiation of the open database into <db>\xml\<name>.xml;
  // the run's unit sets it, until then it does nothing.
  std::function<void(TData& data)> GenerateBasesDocument;

 private:
  std::unique_ptr<rt::data::Table> interNDI_;
  std::unique_ptr<rt::data::Table> tableXML_;
};

extern TData* Data;

}  // namespace xmlgen
