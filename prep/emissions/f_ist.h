// The emission-sources page "Дані по джерелах викидів": the system's table
// of emission sources DOZVIL\IST.DB (declared in common/layouts/sources.txt),
// built from the companion sources ISTOCHN.DBF by the fill rules of the own
// source fields when it is missing or outdated, edited in a grid of 26
// columns with the grid-editing toolbar, and written back into ISTOCHN.DBF
// ("Експортувати до Калдор") with the companion's fields filled by the rules
// of the companion source fields. The emissions page, the fill rules'
// queries, the validation and both generators read IST.DB.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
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

// The grid's columns, in order (index: field); the column sets and the
// fill address them by these positions.
extern const std::vector<std::string> kSourceColumns;
// The captions of the filter dialog and the fields they filter, in order.
extern const std::vector<std::pair<std::string, std::string>> kSourceFilterFields;

class TFormIstochn : public PageForm {
  Q_OBJECT

 public:
  TFormIstochn();
  ~TFormIstochn() override;

  // --- the contract
  // Brings ISTOCHN.DBF (from EmptyDbf when missing, to the template's layout
  // when it has no TYPE_IST) and IST.DB (built when missing, rebuilt keeping
  // its sources when it has no KO2) up to date.
  bool BuildTables() override;
  bool OpenPage() override;
  bool ClosePage() override;
  // The filter dialog's captions and rows for this page; the coordinates
  // column set on the first entry.
  void SetupFilterFields() override;
  // Applies the cached edits, then closes and opens the page.
  void SaveChanges() override;

  // "Сформувати заново": IST.DB made afresh from the companion sources and
  // the rules, with the entered values of the sources that are still there
  // when Keep; the table as it was is kept in IST.DB0 when it had rows.
  bool RebuildKeepingData(bool Keep);

  // --- handlers
  void BitBtn1Click();  // "Експортувати до Калдор"
  void BitBtn2Click();  // "Сформувати заново"
  void DBGrid1DblClick();
  void DBGrid1KeyPress();
  void QueryIstochnAfterInsert();
  void QueryIstochnBeforePost();
  void QueryIstochnAfterPost();
  void QueryIstochnMODELGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void QueryIstochnMODELSetText(rt::data::Field& Sender, const std::string& Text);
  void QueryTabIstochnBeforeOpen();
  void QueryTabIstochnAfterClose();
  void QueryTabIstochnCalcFields();
  void SpeedButtonDimensionsClick();
  void SpeedButtonParamsClick();
  void PPColsDimensionsClick();
  void PPColsParamsClick();
  // Fill by rules in the toolbar's scope.
  void SpeedButtonRenewClick();

  // Writes every saved source into a new ISTOCHN.DBF that replaces the old
  // one, the companion's fields filled by the rules (the export without its
  // questions).
  void ExportToKaldor();

  // --- page state
  bool NumberTyped = false;      // a key typed into ISTOCHN of the empty grid
  bool ChecksSuspended = false;  // the checks around a post are skipped

  // --- data sets
  rt::data::Query QueryIstochn;        // the grid's: IST.DB by ISTOCHN, cached updates
  rt::data::UpdateSQL UpdateSQLIstochn;
  rt::data::DataSource DataSourceIstochn;
  rt::data::Table TabIstochn;          // IST.DB in DOZVIL, for the commands on the whole table
  rt::data::Query QueryTabIstochn;     // ISTOCHN.DBF by ISTOCHN with DX and SX: the source of the fills
  rt::data::Table TabIstKaldor;        // ISTOCHN.DBF being written by the export
  rt::data::Query QueryX;              // ISTOCHNX.DBF, when it exists
  rt::data::Query QueryIstPrPl;        // the production sites: CODE, NAME
  rt::data::DataSource DSourceIstPrPl;

  // --- components
  GridToolbar* Tools;
  rt::ui::DBGrid* DBGrid1;
  QToolButton* SpeedButtonDimensions;
  QToolButton* SpeedButtonParams;
  QMenu* PPCols;
  QAction* PPColsDimensions;
  QAction* PPColsParams;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;

 private:
  void setupDataSets();
  void buildControls();
  // ISTOCHN.DBF present and with its layout (the first steps of the build).
  void prepareCompanion();
  // Fills a new IST.DB (its real path) from the companion sources: the rows
  // of an older table first when there are any, then every companion source
  // (only those the older table has when it had rows), then the rules.
  void fillSources(const std::string& path, rt::data::ClientDataSet* older);
  void openCompanion();
  // The fields a fill copies from the companion source or sets itself.
  void renewCopied(rt::data::DataSet& target, const std::string& field, int mode);
  void applyRules(rt::data::DataSet& target, const std::string& field, int mode, bool allRows);
  void showColumnSet(bool coordinates);
};

extern TFormIstochn* FormIstochn;

}  // namespace prep
