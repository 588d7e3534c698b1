// The page "Матеріали": the raw and auxiliary materials that the object
// uses, with their kind, purpose, storage conditions, yearly use and
// documentation. It owns DOZVIL\MATER.DB (declared in
// common/layouts/materials.txt), seeded once from the companion table
// MATERIAL.DBF and edited by hand afterwards, each post written at once.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "prep/kit/choices.h"
#include "prep/kit/page.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormMat : public PageForm {
  Q_OBJECT

 public:
  TFormMat();
  ~TFormMat() override;

  // Makes and seeds MATER.DB when it is missing: from MATERIAL.DBF with the
  // attributes of the older DOZVIL\MAT.DB when that exists, else from the
  // materials of the productions in PRO.DBF. An existing MATER.DB is never
  // seeded again.
  bool BuildTables() override;
  bool OpenPage() override;
  void RebuildMaterials(bool KeepData);

  // Event handlers.
  void BitBtn1Click();

  rt::data::Table TabMat;
  rt::data::DataSource DataSourceMat;

  QLabel* LabelTitle;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBNavigator* DBNavigator3;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn1;
};

extern TFormMat* FormMat;

}  // namespace prep
