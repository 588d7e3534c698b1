// The production page "Виробництво": the object's technological links with
// other enterprises, its kinds of products, its equipment groups with their
// operating modes, and its production branches with their equipment groups
// and productions, each production with its material balance. It owns
// DOZVIL\PRO.DB, PDC.DB, IND.DB, IEQ.DB, EQ.DB, EQR.DB and BAL.DB (declared in
// common/layouts/production.txt), seeds the productions and products from the
// companion's PRO.DBF, keeps the rows of type "T" of the introductory page's
// OTH.DB, and exports the productions back into PRO.DBF.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// An operating mode of equipment: the code stored in EQR.DB RTYPE and the
// text the page shows for it.
struct OperatingMode {
  const char* code;
  const char* text;
};
extern const std::vector<OperatingMode> kOperatingModes;
// The kinds of technological process a branch picks from (IND.DB TYPE).
extern const std::vector<std::string> kProcessTypes;

class TFormPro : public PageForm {
  Q_OBJECT

 public:
  TFormPro();
  ~TFormPro() override;

  // The page contract.
  bool BuildTables() override;
  bool OpenPage() override;
  void SaveChanges() override;
  void RebuildLinkTables(bool KeepData);
  void RebuildProductTables(bool KeepData);
  void RebuildEquipmentTables(bool KeepData);
  void RebuildProductionTables(bool KeepData);

  // Event handlers.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();  // "Експортувати до Калдор"
  void BitBtnBrowseClick();
  void ButtonTechnolClick();
  void ButtonIndClick();
  void DBGrid6KeyPress();
  void DBGrid8DblClick();
  void Memo1Change();
  void QueryProAfterInsert();
  void QueryProBeforePost();
  void QueryBalanceAfterInsert();
  void QueryBalanceBeforePost();
  void QueryIndBeforePost();
  void QueryIndAfterClose();
  void QueryIndEqAfterInsert();
  void QueryRegimAfterInsert();
  void QueryRegimRTYPEGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void QueryRegimRTYPESetText(rt::data::Field& Sender, const std::string& Text);

  // Copies the chosen file into FILES and names it in the current branch.
  void AttachIllustration(const std::string& ChosenPath);
  // The productions exported into PRO.DBF (after the question).
  void ExportProductions();

  // --- data sets
  rt::data::Query QueryTlink, QueryPro, QueryBalance, QueryEq, QueryRegim, QueryInd, QueryIndEq;
  rt::data::UpdateSQL UpdateTlink, UpdateBalance, UpdateEq, UpdateRegim, UpdateInd, UpdateIndEq;
  rt::data::Table TabProduct;
  // The equipment groups the picker of a branch's group lists.
  rt::data::Query QueryEqList;
  rt::data::DataSource DataSourceTlink, DataSourcePro, DataSourceBalance, DataSourceEq, DataSourceRegim,
      DataSourceInd, DataSourceIndEq, DataSourceProduct, DataSourceEqList;

  // --- components
  QLabel* LabelHeading;
  QPushButton* BitBtnApply;
  QTabWidget* PageControl1;
  QWidget* TabSheetStruct;
  QWidget* TabSheetProd;
  QWidget* TabSheet1;
  QWidget* TabSheetPro;
  QWidget* TabSheetBal;
  rt::ui::DBGrid* DBGrid1;  // technological links
  rt::ui::DBNavigator* DBNavigator1;
  rt::ui::DBGrid* DBGrid2;  // products
  rt::ui::DBNavigator* DBNavigator2;
  rt::ui::DBGrid* DBGrid3;  // equipment groups
  rt::ui::DBNavigator* DBNavigator3;
  rt::ui::DBGrid* DBGrid4;  // operating modes of the group
  rt::ui::DBNavigator* DBNavigator4;
  rt::ui::DBGrid* DBGrid5;  // branches
  rt::ui::DBNavigator* DBNavigator5;
  rt::ui::DBGrid* DBGrid6;  // productions
  rt::ui::DBNavigator* DBNavigator6;
  rt::ui::DBGrid* DBGrid7;  // material balance of the production
  rt::ui::DBNavigator* DBNavigator7;
  rt::ui::DBGrid* DBGrid8;  // equipment groups of the branch
  rt::ui::DBNavigator* DBNavigator8;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtnBrowse;
  rt::ui::DBCheckBox* DBCheckBoxBest;
  QPushButton* ButtonTechnol;
  QPushButton* ButtonInd;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;

 private:
  void setupQueries();
  void buildStructTab();
  void buildProductTab();
  void buildEquipmentTab();
  void buildProductionTab();
  // Master and detail rows: the master's edit is posted before a detail row
  // is inserted or edited; the detail is posted and saved before the master
  // moves or is edited.
  void link(rt::data::Query& master, rt::data::Query& detail);
  void repairDuplicateCodes();
  void fillMemo();
  void postBranch();
  void pickGroup();

  bool typedFirstCode_ = false;  // a key typed in "Код" of the empty productions grid
  bool fillingMemo_ = false;     // the description box is being filled, or is putting the branch into editing
};

extern TFormPro* FormPro;

}  // namespace prep
