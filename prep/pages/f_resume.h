// The summary page: the popular summary with an attached file, and five
// switches saying which parts the information for the public includes. It
// owns DOZVIL\RESUME.DB and COM.DB (one row each, declared in
// common/layouts/texts.txt).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

class TFormResume : public PageForm {
  Q_OBJECT

 public:
  TFormResume();
  ~TFormResume() override;

  bool BuildTables() override;
  bool OpenPage() override;

  // Event handlers.
  void BitBtnBrowseClick();
  void BitBtn2Click();

  rt::data::Query QueryResume;
  rt::data::Table TabCom;  // COM.DB, each post written at once
  rt::data::DataSource DataSourceResume, DataSourceCom;

  QLabel* LabelTitle;
  rt::ui::DBMemo* Memo1;
  rt::ui::DBEdit* DBEditFileName;
  QPushButton* BitBtnBrowse;
  // Inc1 to Inc5: ticked for 0 (the part is included), cleared writes 1.
  std::array<rt::ui::DBCheckBox*, 5> DBCheckBox;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
};

extern TFormResume* FormResume;

}  // namespace prep
