// The page of the dispersion results: a comment and an attached file for the
// present state and for the prospect, and a general conclusion with its own
// attached file. It owns DOZVIL\EST.DB (the rows PERIOD -1, 0 and 1, declared
// in common/layouts/texts.txt).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

class TFormEstimate : public PageForm {
  Q_OBJECT

 public:
  TFormEstimate();
  ~TFormEstimate() override;

  bool BuildTables() override;
  bool OpenPage() override;

  // Event handlers.
  void RadioButton1Click();
  void RadioButton2Click();
  void BitBtnBrowseClick();
  void BitBtn1Click();
  void BitBtn2Click();

  // The present state (PERIOD 0) and the prospect (1); the conclusion (-1).
  rt::data::Query QueryEst, QueryEstS;
  rt::data::UpdateSQL USQLEst, USQLEstS;
  rt::data::DataSource DataSourceEst, DataSourceEstS;

  QLabel* LabelTitle;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  rt::ui::DBMemo* Memo1;
  rt::ui::DBEdit* DBEditFileName;
  QPushButton* BitBtnBrowse;
  rt::ui::DBMemo* Memo2;
  rt::ui::DBEdit* DBEdit1;
  QPushButton* BitBtn1;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;

 private:
  // Shows the row of the period chosen by the radio buttons.
  void showPeriod();
};

extern TFormEstimate* FormEstimate;

}  // namespace prep
