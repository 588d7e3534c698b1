// The page "Інформація", the numbered information sources cited in the
// documents. It owns DOZVIL\REF.DB (declared in common/layouts/materials.txt),
// edited through a query with cached updates, and copies the list of another
// object's database on request.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormRef : public PageForm {
  Q_OBJECT

 public:
  TFormRef();
  ~TFormRef() override;

  bool BuildTables() override;
  bool OpenPage() override;
  void RebuildSources(bool KeepData);
  // Replaces the list by the one of the database in Folder (its DOZVIL\REF.DB).
  void CopySourcesFrom(const std::string& Folder);

  // Event handlers.
  void QueryRefAfterInsert();
  void QueryRefBeforePost();
  void QueryRefAfterPost();
  void DBGrid1KeyPress();
  void Button1Click();
  void BitBtn2Click();

  rt::data::Query QueryRef;
  rt::data::UpdateSQL UpdateSQLRef;
  rt::data::DataSource DataSourceRef;

  QLabel* LabelTitle;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBNavigator* DBNavigator3;
  QPushButton* BitBtnApply;
  QPushButton* Button1;
  QPushButton* BitBtn2;

 private:
  bool typedFirstNumber_ = false;  // a key typed in "№" of the empty list
};

extern TFormRef* FormRef;

}  // namespace prep
