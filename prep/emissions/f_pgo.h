// The gas-cleaning page "ГОУ та ефективність очистки": three companion
// tables of the database folder edited directly, each on a sheet of its own
// and supplied from the program folder's EmptyDbf when missing: the unit
// types SPIS_PG.DBF, the units standing on each emission source and vent
// system in the order of the technological chain IST_V_GO.DBF, and the
// cleaning efficiency of each unit for each substance EFF_GOU.DBF. Both
// generators read the units and the efficiency; an efficiency row belongs to
// the unit with the same ISTOCHN, VENT, N_GOU, CLASS_GOU and CODE_GOU.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "prep/emissions/gridtoolbar.h"
#include "prep/emissions/fillrules.h"
#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormPGO : public PageForm {
  Q_OBJECT

 public:
  TFormPGO();
  ~TFormPGO() override;

  // --- the contract
  // The three companion tables copied from EmptyDbf where missing; existing
  // ones are neither checked nor changed. False after a failure.
  bool BuildTables() override;
  // False, with the page closed, when a table cannot be opened.
  bool OpenPage() override;
  // The toolbar's filter fields of the sheet shown.
  void SetupFilterFields() override;
  // The unit types, then the units, then the efficiency applied; then the
  // page closed and opened.
  void SaveChanges() override;
  void SetupFilterFieldsUnits();
  void SetupFilterFieldsEfficiency();

  // "Сформувати заново": the table made the empty template anew, with its
  // rows put back by their keys when Keep; the efficiency always empty.
  void RebuildUnitTypes(bool Keep);
  void RebuildSourceUnits(bool Keep);
  void RebuildEfficiency(bool Keep);

  // --- handlers
  void BitBtn1Click();  // units: "Сформувати заново"
  void BitBtn2Click();  // unit types
  void BitBtn3Click();  // efficiency
  void QuerySpisAfterInsert();
  void QuerySpisBeforePost();
  void QuerySpisAfterPost();
  void QueryIstGoAfterInsert();
  void QueryIstGoBeforePost();
  void QueryIstGoAfterPost();
  void QueryEffGoAfterInsert() {}
  void QueryEffGoBeforePost();
  void QueryEffGoAfterPost();
  void DBGrid1KeyPress();
  void DBGrid2DblClick();
  void DBGrid3DblClick();
  void PageControl1Change();
  // Fill by rules in the scope of the units' and of the efficiency's toolbar.
  void SpeedButtonRenewClick();
  void SpeedButtonRenew2Click();

  // --- page state
  bool TypingFirstRow = false;  // a key typed into CLASS_GOU or NAME_GOU of the empty unit types
  bool Filling = false;         // a toolbar run posts rows: the checks around a post are skipped

  // --- data sets
  rt::data::Query QuerySpis, QueryIstGo, QueryEffGo;  // the three sheets, cached updates
  rt::data::UpdateSQL UpdateSpis, UpdateIstGo, UpdateEffGo;
  rt::data::DataSource DSourceSpis, DSourceIstGo, DSourceEffGo;
  // The same tables opened directly, for the rebuilds and the toolbar's runs
  // on the whole table.
  rt::data::Table TabSpis, TabIstGo, TabEffGo;
  // The pickers: emission sources with the vent systems of their emissions,
  // unit types, units on sources, substances.
  rt::data::Query QueryIst, QueryGo, QueryIGo, QuerySubst;
  rt::data::DataSource DSourceIst, DSourceGo, DSourceIGo, DSourceSubst;
  // The emissions with the flows of their sources: the sources of the fills
  // of the units and of the efficiency.
  rt::data::Query QueryTabIstGo, QueryTabEffGo;

  // --- components
  GridToolbar* Tools;   // units: PanelCtrls, PopupMenuCtrls
  GridToolbar* Tools2;  // efficiency: PanelCtrls2, PopupMenuCtrls2
  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  rt::ui::DBNavigator* DBNavigatorFirstPGO;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBGrid* DBGrid2;
  rt::ui::DBGrid* DBGrid3;
  // Hidden grids lent to the pick dialog.
  rt::ui::DBGrid* DBGridChI;
  rt::ui::DBGrid* DBGridChG;
  rt::ui::DBGrid* DBGridChV;

 private:
  void setupDataSets();
  void buildControls();
  // The table made the empty template anew (keeping its rows by the keys
  // when asked); a table that cannot be replaced stays as it was, with a box.
  void rebuildCompanion(const char* table, bool keep, const std::vector<std::string>& keys);
  // The setup of a toolbar of the units or the efficiency.
  GridToolbarSetup toolbarSetup(rt::ui::DBGrid* grid, rt::data::Table* stored, int leading, int storedLeading,
                                std::vector<std::string> keys, const std::vector<std::string>& labels,
                                std::vector<std::string> rows, std::function<void()> renew, const char* suffix);
  // A fill of a gas-cleaning grid: the rules of its kind from the emissions
  // with their flows, the row found by the key fields; the cell and column
  // scope serve the columns from the first served one on.
  void renewCleaning(GridToolbar& tools, rt::ui::DBGrid& grid, rt::data::Query& source, FillRuleKind kind,
                     const char* keys, int firstServed);
};

extern TFormPGO* FormPGO;

}  // namespace prep
