// Small shared forms: the About box, the emissions filter, the
// field/constraint filter list, the salvo-parameters and approved-limits
// dialogs, the input box, and the test form created at start-up but never
// shown (the title and public-information forms are in prep/pages).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

class TFormAbout : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormAbout();
  QLabel* LabelTitle;
  QPushButton* ButtonOK;
};

// Conditions of the emissions filter: each edit empty or a value.
class TFormFilter : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormFilter();
  // The pickers: the emissions page lends its lists to the pick-from-list
  // dialog and answers the chosen value (as stored text), or nothing when
  // the dialog was not confirmed. 1 sources, 2 sources of release, 3 vent
  // systems, 4 substances.
  std::function<std::optional<std::string>(int button)> Pick;
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  QLineEdit* EditVid;
  QLineEdit* EditVibr;
  QLineEdit* EditVS;
  QLineEdit* EditSubst;
  QPushButton* Button1;  // sources (ISTOCHN)
  QPushButton* Button2;  // sources of release (CODE_PUS)
  QPushButton* Button3;  // vent systems (VENT)
  QPushButton* Button4;  // substances (CODE)
  QPushButton* Button5;  // "Прийняти"
};

// The conditions of a field/constraint filter: one row of DS per condition,
// FieldName (a caption of the calling page's grid columns) and Constraint.
class TFormFilterAdv : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormFilterAdv();
  ~TFormFilterAdv() override;
  // The pick list of the "Поле" column: the captions of the calling page's
  // grid columns (set by the page when it is entered).
  void setFieldCaptions(const std::vector<std::string>& captions);
  std::vector<std::string> fieldCaptions() const;
  void Button1Click();

  QPushButton* Button1;
  rt::data::ClientDataSet DS;
  rt::data::DataSource DataSource1;
  rt::ui::DBNavigator* DBNavigator1;
  rt::ui::DBGrid* DBGrid;
};

class TFormZalpInput : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormZalpInput();
  QLineEdit* EditTime;
  QLineEdit* EditPeriod;
  QLineEdit* EditKrat;
  QPushButton* Button1;
};

class TFormZgdvFill : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormZgdvFill();
  rt::ui::RadioGroup* RadioGroupIst;
  rt::ui::RadioGroup* RadioGroupVal;
  QCheckBox* CheckBoxAll;
  QCheckBox* CheckBoxNoZeros;
  QPushButton* ButtonFill;
  QPushButton* ButtonCancel;
};

class TFormInput : public rt::ui::Form {
  Q_OBJECT
 public:
  TFormInput();
  QLabel* Label1;
  QLineEdit* EditData;
  QPushButton* ButtonOK;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Created at start-up, never shown.
class TTestForm : public rt::ui::Form {
  Q_OBJECT
 public:
  TTestForm();
};

extern TFormAbout* FormAbout;
extern TFormFilter* FormFilter;
extern TFormFilterAdv* FormFilterAdv;
extern TFormZalpInput* FormZalpInput;
extern TFormZgdvFill* FormZgdvFill;
extern TFormInput* FormInput;
extern TTestForm* TestForm;

}  // namespace prep
