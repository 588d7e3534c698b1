// The data module of the document generator (`TData`, global `Data`): the
// open database folder and the reference folder, the object hazard class,
// the options of REPORT.INI (each field named after its key) and the
// working substance table INTNDI.DB. The table routines of the generator
// are its methods too; its companion fallback queries come from its base
// (docgen/dat_queries.h).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "docgen/dat_queries.h"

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
  // Built when missing, then opened; false when it can be neither.
  bool OpenInterNDI();
  void CloseInterNDI();
  // Posts an edit of INTNDI.DB that is under way.
  void PostInterNDI();

  // Until the working tables are bound, opening answers true (a test may
  // make it fail) and closing and posting do nothing.
  struct InterNDISeam {
    std::function<bool(TData& data)> Open;
    std::function<void(TData& data)> Close;
    std::function<void(TData& data)> Post;
  };
  InterNDISeam InterNDI;
};

extern TData* Data;

}  // namespace docgen
