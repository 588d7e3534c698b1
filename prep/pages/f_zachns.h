// The page "Заходи": three lists of the enterprise's measures on three tabs,
// each with a free comment: the measures for protecting the air in
// emergencies (DOZVIL\ZachNS.DB, one row per hazardous object and
// substance), the best available technologies (BEST.DB) and the
// emission-reduction measures per emission source (MER.DB, seeded once
// from the companion's MERO.DBF); the comments are the one row of ZAHC.DB.
// The tables are declared in common/layouts/measures.txt and edited
// directly, each post written at once.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The kinds of best-technology measures, CODE 1 to 6 in this order.
extern const std::vector<std::string> kBestKinds;
// The entry of a kind in the CODE column's list: "3.Підвищення ...".
std::string BestKindEntry(int code);

class TFormZachNS : public PageForm {
  Q_OBJECT

 public:
  TFormZachNS();
  ~TFormZachNS() override;

  // Makes the four tables when they are missing and upgrades the older
  // ZachNS.DB (without the unit, taken from the materials) and MER.DB
  // (without the full name, taken from the short one), keeping their rows;
  // a new MER.DB is seeded from MERO.DBF when the database has one. Errors
  // reach the caller.
  bool BuildTables() override;
  bool OpenPage() override;
  // "Зберегти": the pending edits of the four tables posted, then the page
  // read anew. A post that fails shows its error and keeps the edits.
  void SaveChanges() override;
  // Closes the data sets and opens them again; a failure closes the page.
  bool ReopenDataSets();

  // "Сформувати заново" of the three tabs; every entered row is kept when
  // KeepData.
  void RebuildEmergencyMeasures(bool KeepData);
  void RebuildBestTechnologies(bool KeepData);
  void RebuildReductionMeasures(bool KeepData);

  // Event handlers.
  void ButtonAddClick();
  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtn4Click();
  // The production picker of DBGrid2 and DBGrid3, the source picker of
  // DBGrid3: each runs only in the column it serves.
  void PickProduction(rt::ui::DBGrid& grid);
  void PickSource();
  void TabBestCODEGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void TabBestCODESetText(rt::data::Field& Sender, const std::string& Text);
  void TabBestNAMESetText(rt::data::Field& Sender, const std::string& Text);

  rt::data::Query QuerySub;
  rt::data::Table TableZachNS;
  rt::data::Table TabComment;
  rt::data::Query QueryPro;
  rt::data::Table TabBest;
  rt::data::Table TabMer;
  rt::data::Query QueryIs;
  rt::data::DataSource DataSourceZachNS;
  rt::data::DataSource DataSourceComment;
  rt::data::DataSource DataSourcePro;
  rt::data::DataSource DataSourceBest;
  rt::data::DataSource DataSourceMer;
  rt::data::DataSource DataSourceIs;

  QLabel* LabelTitle;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBGrid* DBGrid2;
  rt::ui::DBGrid* DBGrid3;
  rt::ui::DBGrid* DBGridCh;  // the source list, lent to the pick dialog
  rt::ui::DBMemo* MemoN;
  rt::ui::DBMemo* MemoL;
  rt::ui::DBMemo* Memo1;
  rt::ui::DBMemo* Memo2;
  rt::ui::DBMemo* Memo3;
  rt::ui::DBMemo* Memo4;
  QPushButton* ButtonAdd;
  QPushButton* BitBtn1;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtnApply;

 private:
  void setupDataSets();
  void setupTabs();
};

extern TFormZachNS* FormZachNS;

}  // namespace prep
