// The substance-exclusion dialog "Обмеження речовин": the list EXCL.DB of
// the program folder (declared in common/layouts/subst.txt), which says for
// chosen substances from which document tables they are left out, and the
// bulk update that writes the list's marks into the EXCL fields of the open
// database's substances, emissions, emission totals and proposals.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>

#include "prep/shell/f_main.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

class TFormSubExcl : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormSubExcl();
  ~TFormSubExcl() override;

  // At every database open: the reference list prepared and EXCL.DB made
  // with its default rows when the program folder lacks it (an existing
  // list is never changed). Failures leave the list as it is.
  void BuildTables();
  // Around the modal dialog: the list opened, and closed again.
  void OpenPage();
  void ClosePage();

  // "Сформувати заново": the list made anew with its default rows.
  void BitBtn2Click();
  // The grid's double click and ellipsis button: a substance picked from
  // the reference for the current row.
  void DBGridFillEditButtonClick();
  // "Оновити по всім таблицям об'єкта".
  void Button1Click();
  // The marks of the list written into SUB.DB, VIBR.DB, VIBRS.DB and CTRL.DB.
  void UpdateObjectTables();

  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);

  rt::data::Table TabExcl;
  rt::data::Query QuerySubstTabCh;
  rt::data::DataSource DSourceExcl, DSourceSubstCh;

  QLabel* Label1;
  rt::ui::DBNavigator* DBNavigator1;
  rt::ui::DBGrid* DBGridFill;
  QPushButton* BitBtn2;
  QPushButton* Button1;
};

extern TFormSubExcl* FormSubExcl;

// Creates the dialog at start-up and sets the main window's hooks it answers
// (the build at every database open, the menu item "Виключити речовини...").
void CreateFormSubExcl(ShellServices& services);
void DestroyFormSubExcl();

}  // namespace prep
