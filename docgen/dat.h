// The data module of the document generator (`TData`, global `Data`): the
// open database folder and the reference folder, the object hazard class,
// the options of REPORT.INI (each field named after its key) and the
// working substance table INTNDI.DB. The routines of the 23 table documents
// are its methods too (dat_tables*.cpp); its companion fallback queries come
// from its base (docgen/dat_queries.h).
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "docgen/dat_queries.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"

namespace docgen {

class TData : public CompanionQueries {
 public:
  TData();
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
  // Set when the main window closes (read by the RTF route's conversion).
  bool Closing = false;

  // --- options of REPORT.INI, as the settings dialog loaded or saved them ---
  // [HAZARD_CLASS] Usual0..13 and Hazard0..13: the first 14 range pairs of
  // the data-preparation program's 30, carried through.
  std::array<int, 14> Usual{};
  std::array<int, 14> Hazard{};
  int T9Mode = 1;       // [TAB9X]
  int T9SMode = 0;      // [TAB9X]
  int NumMode = 0;      // [TABLES]
  int T12Mode = 0;      // [TAB12]
  int T12PerMode = 0;   // [TAB12]
  int T62Mode = 0;      // [TAB62]
  int T62proMode = 0;   // [TAB62]
  int T62tgMode = 0;    // [TAB62]
  int T63Mode = 0;      // [TAB63]
  int T63TN = 1;        // [TAB63]
  int DocMode = 0;      // [DOC]: 0 the RTF route, 1 the Word route
  int T92SMode = 0;     // [TAB9X]
  int T92NMode = 0;     // [TAB9X]
  int T92short = 0;     // [TAB9X]
  int T13Group2TP = 0;  // [TAB13]
  int T6Include = 1;    // [TABLES]
  int Delay = 3000;     // [TABLES] delay, milliseconds
  int Pack = 0;         // [TABLES] pack, number of files
  int Version = 0;      // [DOC]
  int TNMode = 1;       // [TABLES]
  int TNUMode = 1;      // [TABLES]

  // The production header that table 6.6 printed last (its calculated
  // fields); the table 6.6 routine empties it before the run.
  std::string LastSourceName;

  // --- the working substance table INTNDI.DB of the open database ----------
  // Built when missing or outdated, then opened (common::OpenInterNDI);
  // false when it can be neither.
  bool OpenInterNDI();
  void CloseInterNDI();
  // Posts an edit of INTNDI.DB that is under way.
  void PostInterNDI();
  rt::data::Table TableInterNDI;

  // What opening, closing and posting do: TableInterNDI over the open
  // database unless a test puts its own.
  struct InterNDISeam {
    std::function<bool(TData& data)> Open;
    std::function<void(TData& data)> Close;
    std::function<void(TData& data)> Post;
  };
  InterNDISeam InterNDI;

  // --- the routines of the table documents (items 0 to 22) -------------------
  // Each picks its data sets (TDataW's over the DOZVIL tables when its DOZVIL
  // files are there, else a companion query or an unfilled template), hands
  // them to the table engine and closes them again. Errors of the data
  // layers and of the office are not caught.
  void MakeTitle();
  void MakeTable21();
  void MakeTable41();
  void MakeTable42();
  void MakeTable51();
  void MakeTable52();
  void MakeTable53();
  void MakeTable61();  // dat_tables6.cpp
  void MakeTable62();  // dat_tables6.cpp
  void MakeTable63();  // dat_tables6.cpp
  void MakeTable64();  // dat_tables6.cpp
  void MakeTable65();
  void MakeTable66();  // dat_tables6.cpp
  void MakeTable71();
  void MakeTable81();  // dat_tables9.cpp
  void MakeTable91();  // dat_tables9.cpp
  void MakeTable92();  // dat_tables9.cpp
  void MakeTable101();
  void MakeTable102();
  void MakeTable111();  // dat_tables6.cpp
  void MakeTable121();  // dat_tables9.cpp
  void MakeTable131();
  void MakeTable132();

  // The routine of each table document, by its index in the document list.
  using TableRoutine = void (TData::*)();
  static const std::array<TableRoutine, 23> TableRoutines;
  // Runs the routine of item 0 to 22.
  void MakeTableDocument(int item);

  // --- the technological standards of DOZVIL\TN.DB (dat_tables9.cpp) -------
  // Query9T: every standard with its source of release's name, its
  // substance's group and name and the concentration at the source of
  // release, by ISTOCHN, CODE_PUS, SUBST; Query9TS: the pairs (ISTOCHN,
  // CODE_PUS) of TN.DB. The workbooks t9_T(<source>.<code>).xls (after table
  // 9.2) and t12_T.xls (after table 12.1) print them through the in-memory
  // tables cds9T and cds12T, filled anew at each run; both only with TNMode
  // set and TN.DB there.
  rt::data::Query Query9T, Query9TS;
  rt::data::ClientDataSet cds9T, cds12T;
  void MakeTechNorms9();
  void MakeTechNorms12();
  // The information block of tables 9.1 and 9.2 over the companion tables,
  // which have none: the fields of TDataW.Query_91_dum, never a row (the
  // query itself reads DOZVIL tables that such a folder lacks).
  rt::data::ClientDataSet cds91dum;

  // --- the working tables of the routines (false, without a message, when
  // a build fails; the previous table then stays) ----------------------------
  bool BuildTable2tp();       // 2TP.DB (common::BuildTable2tp)
  bool BuildVentShares();     // NSOST_VID.DB
  bool BuildVentEmissions();  // NSOSTAV.DB, weighed by the emission in g/s

  // --- the pattern the routines share ------------------------------------------
  // The table engine's MakeExcelTable (docgen/genrep.h), which the routines
  // call with the template's path and the suffix once ReportDataSet holds
  // their data sets; a test puts a stand-in that looks at them instead.
  std::function<void(const std::string& templatePath, const std::string& suffix)> TableEngine;
  // Whether every one of the files is in the open database's DOZVIL folder
  // (<db> + "\DOZVIL\" + name).
  bool DozvilPresent(std::initializer_list<std::string_view> files) const;
  // The template of the program folder: <program folder> + "TEMPLATE\" +
  // name.
  static std::string TemplatePath(std::string_view name);
  // Opens a data set for a table: a query's database becomes DBPath first
  // (a companion query also prepares its text anew as it opens).
  void OpenForTable(rt::data::DataSet& dataSet);
  // One table: each of `blocks` opened in order as OpenForTable does and
  // stored as element i of ReportDataSet, the engine called with the
  // template and the suffix, and the sets closed again in the same order
  // (also when an error leaves the call).
  void FillTable(std::string_view templateName, std::initializer_list<rt::data::DataSet*> blocks,
                 const std::string& suffix = {});
  // The engine called on data sets the routine has opened and closes itself:
  // element i of ReportDataSet becomes blocks[i] (a set that is not open as
  // element 0 leaves the template unfilled; no blocks at all as well).
  void MakeTable(std::string_view templateName, std::initializer_list<rt::data::DataSet*> blocks,
                 const std::string& suffix = {});

 private:
  // The statements and fields of Query9T and Query9TS, the fields of the
  // in-memory tables (dat_tables9.cpp).
  void DeclareTechNormSets();
};

extern TData* Data;

}  // namespace docgen
