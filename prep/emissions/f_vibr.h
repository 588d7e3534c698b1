// The emissions page "Розподіл викидів по джерелах" (contents item
// "Викиди"): the system's emission table DOZVIL\VIBR.DB, one row per
// emission source, vent system, source of release and substance, and its
// totals per source and substance DOZVIL\VIBRS.DB (both declared in
// common/layouts/emissions.txt).
//
// VIBR.DB is built from the companion composition tables SOST_VID.DBF and
// SOSTAV.DBF by the fill rules of the own emission fields when it is
// missing; an older layout keeps its rows and gets its new fields derived.
// Afterwards the table belongs to the user: the page edits it in a grid
// with the grid-editing toolbar, refills it by the rules, rebuilds it from
// the companion tables keeping or dropping the entered values, and writes
// it back into SOSTAV.DBF and SOST_VID.DBF ("Експортувати до Калдор").
// VIBRS.DB is derived: made again whenever it is missing, after every save
// and after every rebuild. Every table the page writes whole is written
// beside the old one and renamed in.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "prep/emissions/gridtoolbar.h"
#include "prep/kit/page.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The main grid's columns by index (the fill commands test the index).
enum VibrColumn {
  ColCodePus = 0,
  ColVent = 1,
  ColIstochn = 2,
  ColSubst = 3,
  ColVPusKg = 6,
  ColV05Kg = 10,
  ColExcl = 16,
};
// kg/h = g/s × 3.6.
constexpr double kKgPerHour = 3.6;
// A number of a row of the page's tables; an empty field reads as 0.
double EmissionNumber(const rt::data::Field& f);

// The captions of the filter dialog and the fields they filter, in order.
extern const std::vector<std::pair<std::string, std::string>> kEmissionFilterFields;

class TFormVibr : public PageForm {
  Q_OBJECT

 public:
  TFormVibr();
  ~TFormVibr() override;

  // --- the contract
  // At every database open, after the sources, substances and sources of
  // release: SOSTAV.DBF brought to its template when it has no V_05_TG,
  // VIBR.DB built when missing or upgraded when outdated, VIBRS.DB made when
  // missing (or outdated). False, without a box, when a step failed.
  bool BuildTables() override;
  // The completeness checks and the offer to complete SOST_VID.DBF on the
  // first opening in a run (or while VIBR.DB is empty), then the grid and
  // its totals strip. False, without a box, when it failed.
  bool OpenPage() override;
  bool ClosePage() override;
  // The filter dialog's captions and its three preset rows for this page.
  void SetupFilterFields() override;
  // "Зберегти": the cached edits applied, the kg/h values completed where
  // they are empty, VIBRS.DB made again and the page opened again. A failed
  // apply stops there with the edits still cached.
  void SaveChanges() override;

  // "Сформувати заново": VIBR.DB made afresh from the companion tables,
  // with the entered values of the rows whose ISTOCHN, VENT, CODE_PUS and
  // SUBST are still there when KeepData; then VIBRS.DB and the page. A table
  // that cannot be replaced is reported and stays as it was.
  bool RebuildKeepingData(bool KeepData);
  void BitBtn2Click();
  // "Експортувати до Калдор": the totals into SOSTAV.DBF and the rows into
  // SOST_VID.DBF, each step asked for and written into a whole new table
  // that replaces the old one.
  void ButtonExportKaldorClick();
  // The two steps without their questions; each reports a failure with a
  // box and gives false, the companion table left as it was.
  bool ExportSostav();
  bool ExportSostVid();

  // --- editing
  void QueryVibrAfterInsert();
  void QueryVibrBeforePost();
  void QueryVibrAfterPost();
  void QueryVibrCalcFields();
  void DBGrid1DblClick();
  void DBGrid1KeyDown(int& key, Qt::KeyboardModifiers shift);
  void DBGrid1EditButtonClick(rt::ui::Column& column);
  void CheckBoxTotalClick();
  // Fill by rules in the toolbar's scope.
  void SpeedButtonRenewClick();

  // --- page state
  bool OpenedOnce = false;       // set by the first successful opening in the run
  bool ChecksSuspended = false;  // the checks around a post are skipped

  // --- data sets
  rt::data::Query QueryVibr;  // the grid's: VIBR.DB with the names, cached updates
  rt::data::UpdateSQL UpdateSQLVibr;
  rt::data::DataSource DSourceVibr;
  rt::data::Query QueryVibrs;  // the strip: the VIBRS.DB row of the grid's source and substance
  rt::data::DataSource DSourceVibrs;
  rt::data::Table TabVibr;           // VIBR.DB with the fields the rules read, looked up
  rt::data::Query QueryTabVibr;      // the rows of SOST_VID.DBF a build appends
  rt::data::Query QueryTabVibrNfo;   // per source and substance: IV_C rows, IV_1 the first CODE_PUS
  rt::data::Query QueryTabVibrNfo2;  // the sources of release with their source's values
  rt::data::Query QueryTabVibrs;     // the sums of VIBR.DB per source and substance
  rt::data::Query QueryExcl;         // SUBST and EXCL of SUB.DB
  rt::data::Query QueryIstIst;       // the sources of release with their source's name
  rt::data::DataSource DSourceIstIst;
  rt::data::Query QuerySubst;  // the substances: CODE, NAME, EXCL
  rt::data::DataSource DSourceSubst;
  rt::data::Query QuerySostav;   // the export's totals with their site
  rt::data::Query QuerySostVid;  // the export's rows with the site of their source of release
  rt::data::Table TabSostav;     // SOSTAV.DBF being written by the export
  rt::data::Table TabSostVid;    // SOST_VID.DBF being written by the export

  // --- components
  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;
  GridToolbar* Tools;
  QCheckBox* CheckBoxTotal;
  rt::ui::DBGrid* DBGrid2;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBGrid* DBGridCh;  // the sources of release, lent to the pick dialog

 private:
  void setupDataSets();
  void buildControls();
  void upgradeSostav();
  // Fills a new VIBR.DB (its real path) from the companion tables.
  void buildEmissions(const std::string& path);
  // Fills a new VIBR.DB with the rows of an older layout, deriving the
  // fields that layout lacked.
  void upgradeEmissions(const std::string& path, rt::data::ClientDataSet& older);
  // VIBRS.DB made again from VIBR.DB as it is now: after every save, and
  // after every run of the toolbar that wrote VIBR.DB itself (a fill by
  // rules, a clear or a paste over the whole table), so the totals strip, the
  // rules that read the totals and the export never see old sums.
  void RebuildTotals();
  // Fills a new VIBRS.DB from VIBR.DB.
  void buildTotals(const std::string& path);
  // VIBRS.DB deleted, so that BuildTables makes it again (a failure is
  // passed over: the table then stays as it was).
  void dropTotals();
  // The completion of SOST_VID.DBF offered at an opening; true when the
  // user chose to complete it.
  bool offerCompletion(int emissionRows);
  void completeSostVid();
  // One step of the export: a new companion table of the old one's layout
  // (rows appended, then the values by the rules), replacing it when whole;
  // a failure is reported and leaves the old table.
  bool exportStep(const char* name, rt::data::Table& target, const char* keys, const std::function<void()>& appendRows);
  // Opens the lookups of the rules' fields in their folder (the build's own
  // for QueryTabVibrNfo when given).
  void openRuleLookups(const std::string& vibrFolder = {});
  void closeRuleLookups();
  // The substance's EXCL into the row (put into editing) when SUB.DB has
  // the substance; QueryExcl open.
  void takeSubstanceExcl(rt::data::DataSet& row, bool onlyWhenEmpty);
  void openExcl();
  // Runs the rules of the own emission fields on the target (ApplyToRow or
  // ApplyToAll) with the companion values as source.
  void applyRules(rt::data::DataSet& target, const std::string& field, int mode, bool allRows);
  // Lends the sources of release to the pick dialog on the current row's
  // source of release; true when one was chosen (the list stays open on it).
  bool pickRelease();
  void takeRelease();

  bool completing_ = false;  // an opening after the completion of SOST_VID.DBF
};

extern TFormVibr* FormVibr;

}  // namespace prep
