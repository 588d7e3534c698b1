// The developer and enterprise details of the title page, over the
// companion's OBJECT.DBF and DOZVIL\DEV.DB: the object's name and its head,
// the developer's name and its head. Created at start-up and never shown.
#pragma once

#include <QPushButton>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

class TFormTitle : public PageForm {
  Q_OBJECT

 public:
  TFormTitle();
  ~TFormTitle() override;

  // "Зберегти": a pending edit posted, then QueryTitle's cached updates
  // applied (the developer's fields in every row of DEV.DB, the object's in
  // its row of OBJECT.DBF).
  void BitBtnApplyClick();
  void QueryTitleUpdateRecord(rt::data::UpdateKind kind, rt::data::UpdateAction& action);

  // Each object of OBJECT.DBF that has a name, with the developer: NAME_OBJ,
  // DIRECTOR, STATUS_R of the object; NAME, DIR, POSDIR of the developer.
  rt::data::Query QueryTitle;
  rt::data::DataSource DataSourceTitle;
  QPushButton* BitBtnApply;
};

extern TFormTitle* FormTitle;

}  // namespace prep
