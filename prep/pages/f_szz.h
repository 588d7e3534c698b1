// The page "СЗЗ", the sanitary protection zone: the justification of the
// zone, the object's class with the standard size of its zone, and an
// attached justification of the size with its title. It owns DOZVIL\SZZ.DB
// (one row, declared in common/layouts/texts.txt).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

// The standard size of the zone in metres for the object's class "1" to
// "5"; nothing for any other text.
std::optional<int> ZoneSizeOfClass(const std::string& objectClass);

class TFormSzz : public PageForm {
  Q_OBJECT

 public:
  TFormSzz();
  ~TFormSzz() override;

  bool BuildTables() override;
  bool OpenPage() override;

  // Event handlers.
  void DBComboBox1Change();
  void BitBtnBrowseClick();
  void BitBtn2Click();

  rt::data::Query QuerySzz;
  rt::data::DataSource DataSourceSzz;

  QLabel* LabelTitle;
  rt::ui::DBMemo* Memo1;
  rt::ui::DBComboBox* DBComboBox1;
  rt::ui::DBEdit* DBEdit1;
  rt::ui::DBEdit* DBEdit2;
  rt::ui::DBEdit* DBEditFileName;
  QPushButton* BitBtnBrowse;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
};

extern TFormSzz* FormSzz;

}  // namespace prep
