// The permit-conditions page "Умови дозволу": the numbered items of the
// conditions the emission permit sets, each a code of three numbers and a
// letter and a text, in DOZVIL\UmDozV.DB (declared in
// common/layouts/permit.txt). Items are typed in the grid and the memo, or
// transferred in bulk, through the transfer dialog, from another object, the
// standard conditions of the program's defaults folder, pasted text, or
// generated from the technological standards of DOZVIL\TN.DB. "Зберегти"
// rewrites the table in code order; the check runs the validation of the
// items in the validation window.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormundozvik : public PageForm {
  Q_OBJECT

 public:
  TFormundozvik();
  ~TFormundozvik() override;

  // Makes UmDozV.DB when it is missing; no rows, no upgrade.
  bool BuildTables() override;
  // Opens the table; a failure closes the page without a box.
  bool OpenPage() override;
  bool ClosePage() override;

  // "Зберегти" (and Ctrl+S): the pending row posted, then the table written
  // anew in code order (Code1, Code2, Code3, Code4), an empty number as 0 and
  // an empty letter as "0", beside the old one, which it replaces only when
  // whole; then the check button's caption turns bold and takes the focus.
  void SaveSorted();
  void SaveChanges() override { SaveSorted(); }
  // The items of the DOZVIL folder given, read whole first, transferred.
  bool LoadConditionsFrom(const std::string& Folder);
  // The transfer of the source's items (fields Code1, Code2, Code3, Code4,
  // TextMemo in the stored text form) under the dialog's choices; the table
  // is written whole at the end, so a failure (reported) leaves it as it was.
  // False after a failure.
  bool MergeConditions(rt::data::DataSet& Source);
  // The generated items of "Тех. норм." (control = false) and "Контроль ТН"
  // in ClientDataSet1, under the current item's code; false (with a box)
  // when a source of release has more than nine substances.
  bool GenerateItems(bool control);

  void BitBtn2Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void ButtonCheckClick();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();

  rt::data::Table TableUmDozVik;
  rt::data::DataSource DataSourceUmDozVik;
  rt::data::Query Query;
  rt::data::ClientDataSet ClientDataSet1;
  rt::data::Query Query1;

  QLabel* LabelTitle;
  rt::ui::DBGrid* DBGrid;
  QPlainTextEdit* Memo1;
  rt::ui::DBNavigator* DBNavigator3;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* ButtonCheck;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;

 private:
  void fillMemo();
  void memoChanged();
  void appendToMemo(const char* code);
  bool pageOpen_ = false;
  bool loading_ = false;
};

extern TFormundozvik* Formundozvik;

}  // namespace prep
