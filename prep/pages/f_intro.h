// The introductory page "Вступна частина": the economic entity, its
// production sites, the objects of other entities on and beside its
// territory, the developer of the documents and the inventory organisation.
// It owns DOZVIL\OBJ.DB, PRPL.DB, OTH.DB, DEV.DB and INV.DB, seeds the entity
// and the sites from OBJECT.DBF and PROM_PL.DBF, and writes every change of a
// site into PROM_PL.DBF as well.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "prep/kit/merge.h"
#include "prep/kit/page.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/dataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The fixed lists of the page.
extern const std::vector<std::string> kRegions;
extern const std::vector<std::string> kDozvilTargets;

class TFormIntro : public PageForm {
  Q_OBJECT

 public:
  TFormIntro();
  ~TFormIntro() override;

  // The page contract.
  void BuildTables() override { BuildTablesResult(); }
  void OpenPage() override { OpenPageResult(); }
  void ClosePage() override;
  // The same with their success flags.
  bool BuildTablesResult();
  bool OpenPageResult();

  void SaveChanges();
  void RebuildObjectTables(bool KeepData);
  void RebuildOtherTables(bool KeepData);
  void RebuildDeveloperTables(bool KeepData);

  // Event handlers.
  void BitBtnApplyClick();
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
  void QueryPrPlBeforePost();
  void QueryOthBeforePost();
  void QueryNeiBeforePost();
  void QueryPrPlAfterPost();
  void QueryOthAfterPost();
  void QueryNeiAfterPost();
  void QueryPrPlUpdateRecord(rt::data::UpdateKind kind, rt::data::UpdateAction& action);
  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);

  // Copies the developer of the database in Folder (its DOZVIL\DEV.DB) into
  // this database's DEV.DB at once.
  void CopyDeveloperFrom(const std::string& Folder);
  // Keeps only the site that is current in the sites grid (after the two
  // confirmations).
  void KeepSelectedSite();

  // The main window's closing of every page (the page's own ClosePage when
  // none is set).
  std::function<void()> CloseAllPages;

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
  std::string dozvil(const std::string& name) const;
  std::string t6Ini() const;
  void buildHeader(QWidget* header);
  void buildObjectTab();
  void buildOtherTab();
  void buildDeveloperTab();
  void buildInventTab();
  void setupQueries();
  void bindTextHandlers(rt::data::DataSet& ds, const std::vector<std::string>& fields);
  void checkDuplicate(rt::data::DataSet& ds, const std::string& key, const char* message);
  void checkName(rt::data::DataSet& ds, const char* message);
  void copyAddressInto(rt::data::DataSet& target);
  void closeAll();
  // A rebuild of one table of the page: saved aside, deleted, built again,
  // merged back by the key.
  void rebuildTable(const std::string& name, bool keepData, const MergeKeys& keys);
  // The data module's scratch table pointed at a DOZVIL table of the page.
  rt::data::Table& pointTemp(const std::string& name) const;

  // The rows a rebuild of "Сформувати заново" keeps until they are merged
  // back.
  rt::data::ClientDataSet CDSRebuild;
  bool typedFirstSite_ = false;  // a key typed in "№" of the empty sites grid
  bool opening_ = false;
};

extern TFormIntro* FormIntro;

}  // namespace prep
