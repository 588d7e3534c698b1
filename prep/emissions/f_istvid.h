// The sources-of-release page "Дані по джерелах виділення": the system's
// table of the sources of release DOZVIL\ISTV.DB (declared in
// common/layouts/releases.txt), one row per source of release (CODE_PUS) on
// a vent system (VENT) of an emission source (ISTOCHN). The table is built
// from the companion IST_VID.DBF, or from the emission sources of IST.DB
// while that is empty, by the fill rules when it is missing or outdated, and
// by "Сформувати заново"; otherwise the page edits it alone. The export
// writes it into IST_VID.DBF, the names transfer copies its names into the
// emission sources. The emissions and proposals pages, the validation and
// both generators read it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>

#include "prep/emissions/gridtoolbar.h"
#include "prep/kit/page.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The grid's columns, in order; the toolbar's filter labels and the fill
// address them by these positions.
extern const std::vector<std::string> kReleaseColumns;
// The labels of the filter dialog, standing for the columns in that order.
extern const std::vector<std::string> kReleaseFilterLabels;

class TFormIstVid : public PageForm {
  Q_OBJECT

 public:
  TFormIstVid();
  ~TFormIstVid() override;

  // --- the contract
  // IST_VID.DBF from EmptyDbf when missing; ISTV.DB built when missing, and
  // rebuilt keeping its rows when it has an older layout. False after a
  // failure (nothing shown); the old table then stays.
  bool BuildTables() override;
  // False, with the page closed, when the table cannot be opened.
  bool OpenPage() override;
  void SetupFilterFields() override;
  // Applies the cached edits, then closes and opens the page.
  void SaveChanges() override;

  // "Сформувати заново": ISTV.DB made afresh from its sources and the rules,
  // with the values entered in the rows that are still there when Keep; the
  // table as it was is kept beside it in ISTV.DB0 when it had rows.
  void RebuildKeepingData(bool Keep);

  // Every stored source of release written into a new IST_VID.DBF that
  // replaces the old one, T and RASHOD computed by the rules of the
  // companion fields (the export without its questions).
  void ExportToKaldor();
  // The name of each emission source becomes the name of its first source
  // of release in the stored table (the transfer without its questions).
  void TransferNames();

  // --- handlers
  void BitBtn1Click();  // "Експортувати до Калдор"
  void BitBtn2Click();  // "Сформувати заново"
  void ButtonNamesToIstClick();
  void QueryIstVidAfterInsert();
  void QueryIstVidBeforePost();
  void QueryIstVidAfterPost();
  void QueryIstVidTCODEGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void QueryIstVidTCODESetText(rt::data::Field& Sender, const std::string& Text);
  void QueryFromIstCalcFields() {}
  void DBGrid1DblClick();
  void DBGrid1KeyPress();
  // Fill by rules in the toolbar's scope ("оновити за правилами").
  void SpeedButtonRenewClick();

  // --- page state
  bool TypingFirstRow = false;  // a key typed into CODE_PUS of the empty grid
  bool Filling = false;         // a toolbar run posts rows: the checks around a post are skipped

  // --- data sets
  rt::data::Query QueryIstVid;  // the grid's: ISTV.DB with its production's TCODE and TNAME, cached updates
  rt::data::UpdateSQL UpdateIstVid;
  rt::data::DataSource DSourceIstVid;
  rt::data::Table TabIstVidAdd;  // ISTV.DB in DOZVIL: builds, the transfer, runs on the whole table
  rt::data::Table TabIstVid;     // IST_VID.DBF being written by the export
  rt::data::Table TabIstochn;    // IST.DB in DOZVIL, for the names transfer
  // The sources of the build and of the fills: the companion sources of
  // release with their emission source and production, and, while the
  // companion table is empty, the emission sources themselves.
  rt::data::Query QueryKaldor;
  rt::data::Query QueryFromIst;
  // The saved sources of release with their production's name: the rows
  // and the fill source of the export.
  rt::data::Query QueryExport;
  // The pickers: production sites, productions, emission sources.
  rt::data::Query QueryIstPrPl, QueryIstPro, QueryIstIst;
  rt::data::DataSource DSourceIstPrPl, DSourceIstPro, DSourceIstIst;

  // --- components
  GridToolbar* Tools;  // PanelCtrls, PopupMenuCtrls
  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;
  QPushButton* ButtonNamesToIst;
  rt::ui::DBGrid* DBGrid1;

 private:
  void setupDataSets();
  void buildControls();
  // The source of the build and of the fills, with its key fields: the
  // companion query when it has rows, else the emission sources.
  rt::data::Query& chooseSource(bool build, std::string& keys);
  // Fills a new ISTV.DB (its real path) from the sources: the rows of an
  // older table first when there are any, refreshed from the source rows
  // they match; else one row per source row. Then the rules.
  void fillReleases(const std::string& path, rt::data::ClientDataSet* older);
  // The fields a fill copies straight from the source row with the target
  // row's key, in mode 0 always, in mode 1 into empty ones; a field the
  // target or the source lacks, or one the source calculates, is left.
  void renewCopied(rt::data::DataSet& target, rt::data::Query& source, const std::string& keys,
                      const std::vector<std::string>& fields, int mode);
};

extern TFormIstVid* FormIstVid;

}  // namespace prep
