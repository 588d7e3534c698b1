/*
 * Edits two tables through one joined query whose changes are written by hand. The constructor
 * declares the fields of QueryTitle and binds the edit controls to them; saving makes the query
 * call QueryTitleUpdateRecord for a changed row, which runs one UPDATE per table.
 */
#include "prep/pages/f_title.h"

#include <QVBoxLayout>

#include "prep/kit/datasets.h"
#include "prep/kit/widgets.h"

namespace prep {

TFormTitle* FormTitle = nullptr;

using rt::data::UpdateAction;
using rt::data::UpdateKind;

TFormTitle::TFormTitle() : PageForm("FormTitle") {
  QueryTitle.Name = "QueryTitle";
  QueryTitle.SetCachedUpdates(true);
  // The tables are joined without a condition, so an object row is paired with each developer row:
  // two named objects and one developer give two rows.
  QueryTitle.SQL.SetText(
      "SELECT O.NAME_OBJ, O.DIRECTOR, O.STATUS_R, D.NAME, D.DIR, D.POSDIR\n"
      "FROM \"OBJECT.DBF\" O, \"DOZVIL\\DEV.DB\" D\n"
      "WHERE O.NAME_OBJ <> ''");
  for (const char* f : {"NAME_OBJ", "DIRECTOR", "STATUS_R"}) AddLayoutField(QueryTitle, "OBJECT.DBF", f);
  for (const char* f : {"NAME", "DIR", "POSDIR"}) AddLayoutField(QueryTitle, "DEV.DB", f);
  QueryTitle.OnUpdateRecord = [this](rt::data::DataSet&, UpdateKind kind, UpdateAction& action) {
    QueryTitleUpdateRecord(kind, action);
  };
  AddDataSet(QueryTitle);
  DataSourceTitle.SetDataSet(&QueryTitle);

  QWidget* body = nullptr;
  QVBoxLayout* v = MakeBody(body);
  FieldForm fields(body, &DataSourceTitle, "Title");
  fields.wide("Назва об'єкта", fields.edit("NAME_OBJ"));
  fields.edits({{"ПІБ керівника", "DIRECTOR"}, {"Посада керівника", "STATUS_R"}});
  fields.wide("Назва організації", fields.edit("NAME"));
  fields.edits({{"ПІБ керівника", "DIR"}, {"Посада керівника", "POSDIR"}});
  v->addLayout(fields.grid());
  BitBtnApply = AddSaveRow(v, body);
  v->addStretch(1);
}

TFormTitle::~TFormTitle() { ClosePage(); }

void TFormTitle::BitBtnApplyClick() { SaveChanges(); }

// A change is written into both tables; the query neither adds nor removes
// objects or developers.
void TFormTitle::QueryTitleUpdateRecord(UpdateKind kind, UpdateAction& action) {
  if (kind == UpdateKind::Modify) {
    RunStatement("UPDATE \"DOZVIL\\DEV.DB\" SET NAME = :NAME, DIR = :DIR, POSDIR = :POSDIR", QueryTitle);
    // The object is found by the name it had before the edit, since NAME_OBJ may be the very field
    // that changed.
    RunStatement("UPDATE \"OBJECT.DBF\" SET NAME_OBJ = :NAME_OBJ, DIRECTOR = :DIRECTOR, STATUS_R = :STATUS_R "
                 "WHERE NAME_OBJ = :OLD_NAME_OBJ",
                 QueryTitle);
  }
  // Set for inserts and deletes too, so that they count as done although no statement was run for
  // them.
  action = UpdateAction::Applied;
}

}  // namespace prep
