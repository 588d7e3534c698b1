// The introductory page "Вступна частина": the economic entity, its
// production sites, the objects of other entities on and beside its
// territory, the developer of the documents and the inventory organisation.
// It owns DOZVIL\OBJ.DB, PRPL.DB, OTH.DB, DEV.DB and INV.DB (declared in
// common/layouts/intro.txt), seeds the entity and the sites from OBJECT.DBF
// and PROM_PL.DBF, and writes every change of a site into PROM_PL.DBF too.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "prep/kit/choices.h"
#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormIntro : public PageForm {
  Q_OBJECT

 public:
  TFormIntro();
  ~TFormIntro() override;

  bool BuildTables() override;
  bool OpenPage() override;
  void SaveChanges() override;
  void RebuildObjectTables(bool KeepData);
  void RebuildOtherTables(bool KeepData);
  void RebuildDeveloperTables(bool KeepData);

  // Event handlers.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtnAddrCpyClick();
  void BitBtn4Click();
  void BitBtn5Click();
  void Button1Click();
  void BitBtn1PrPlClick();
  void ComboBoxHazChange(int index);
  void DBGridPrPlKeyPress();
  void QueryPrPlAfterInsert();
  void QueryPrPlUpdateRecord(rt::data::UpdateKind kind, rt::data::UpdateAction& action);

  // Copies the developer of the database in Folder (its DOZVIL\DEV.DB) into
  // this database's DEV.DB at once.
  void CopyDeveloperFrom(const std::string& Folder);
  // Keeps only the site that is current in the sites grid (after the two
  // confirmations).
  void KeepSelectedSite();

  // --- data sets
  rt::data::Query QueryObj, QueryPrPl, QueryOth, QueryNei, QueryDev, QueryInv;
  rt::data::UpdateSQL UpdateOth, UpdateNei;
  rt::data::DataSource DataSourceObj, DataSourcePrPl, DataSourceOth, DataSourceNei, DataSourceDev, DataSourceInv;

  // --- components
  QLabel* LabelTarget;
  rt::ui::DBComboBox* DBComboBoxTarget;
  QLabel* LabelData;
  rt::ui::DBEdit* DBEditData;
  QLabel* LabelHaz;
  QComboBox* ComboBoxHaz;
  QPushButton* BitBtnApply;
  QTabWidget* PageControl1;
  QWidget* TabSheetObj;
  QWidget* TabSheetOther;
  QWidget* TabSheetDeveloper;
  QWidget* TabSheetInvent;
  rt::ui::DBGrid* DBGridPrPl;
  rt::ui::DBNavigator* DBNavigatorPrPl;
  QLineEdit* EditPPC;
  QPushButton* BitBtn1;
  QPushButton* BitBtn1PrPl;
  QPushButton* BitBtnAddrCpy;
  rt::ui::DBGrid* DBGridOth;
  rt::ui::DBNavigator* DBNavigatorOth;
  rt::ui::DBGrid* DBGridNei;
  rt::ui::DBNavigator* DBNavigatorNei;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* Button1;

 private:
  std::string t6Ini() const;
  void setupQueries();
  void buildHeader(QWidget* header);
  void buildObjectTab();
  void buildOtherTab();
  void buildDeveloperTab();
  void buildInventTab();
  void copyAddressInto(rt::data::DataSet& target);

  bool typedFirstSite_ = false;  // a key typed in "№" of the empty sites grid
};

extern TFormIntro* FormIntro;

}  // namespace prep
