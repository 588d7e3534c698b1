// The production-branch picker: the three-level classifier of industries,
// sections and productions of the reference folder in one list, each level
// shown or hidden by its check box; a chosen row answers 1 and stays current
// in QueryPro.
#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "prep/kit/f_select.h"
#include "runtime/data/query.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

// The classifier query: industries (CODE1 the smallest and CODE2 the largest
// code of their sections), sections and productions, ordered by CODE1
// ascending, then CODE2 descending, so that every industry comes before its
// sections and productions (an industry with one section before it too).
// A level lists only codes below its parameter.
extern const char* const kIndustryListSql;

class TIndForm : public rt::ui::Form {
  Q_OBJECT

 public:
  TIndForm();

  void OpenList();
  void CloseList();
  void CheckBoxIndClick();
  void QueryProCalcFields();
  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);
  void DBGrid1DblClick();
  void DBGrid1KeyPress(QString& key);
  void DBGrid1TitleClick(rt::ui::Column& column);

  rt::data::Query QueryPro;
  rt::data::DataSource DataSource1;
  rt::ui::DBGrid* DBGrid1;
  QCheckBox* CheckBoxInd;
  QCheckBox* CheckBoxGr;
  QCheckBox* CheckBoxPro;
  rt::ui::DBNavigator* DBNavigator1;
  QPushButton* ButtonCancel;
  GridSearch Search;
};

extern TIndForm* IndForm;

}  // namespace prep
