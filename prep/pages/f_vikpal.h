// The fuel-use page "Паливо": the object's use of fuel for technological
// needs, for heat, steam and electricity and for transport on its territory,
// one row per kind of fuel, in DOZVIL\VikPal.DB (declared in
// common/layouts/fuel.txt, with the eleven kinds a new table starts with).
// The grid edits the table itself: every posted row is written at once.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "prep/kit/page.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormVikPal : public PageForm {
  Q_OBJECT

 public:
  TFormVikPal();
  ~TFormVikPal() override;

  // Makes VikPal.DB with its eleven kinds of fuel when it is missing;
  // failures go to the caller.
  bool BuildTables() override;
  // Opens the table; a failure closes the page without a box.
  bool OpenPage() override;

  // "Сформувати заново": asked first, then the table made afresh with its
  // eleven rows; nothing entered survives.
  void BitBtn1Click();

  rt::data::Table TableVikPal;
  rt::data::DataSource DataSourceVikPal;

  QLabel* LabelTitle;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBNavigator* DBNavigator1;
  QLabel* LabelNote;
  QPushButton* BitBtn1;
  QPushButton* BitBtnApply;
};

extern TFormVikPal* FormVikPal;

}  // namespace prep
