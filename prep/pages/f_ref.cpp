/*
 * Edits a numbered list of information sources in one grid over a cached query. A new row passes
 * through three hooks in turn: the insert proposes a number, the check before the post refuses one
 * that is not positive, and the check after it looks for duplicates. A key typed into an empty
 * list sets a flag that the insert hook uses up, so the typed number is not replaced. Copying from
 * another object and rebuilding work on the whole REF.DB table instead of single rows.
 */
#include "prep/pages/f_ref.h"

#include <QHBoxLayout>
#include <algorithm>
#include <cmath>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_open.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormRef* FormRef = nullptr;

using rt::data::DataSet;

TFormRef::TFormRef() : PageForm("FormRef") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineQuery(QueryRef, "QueryRef", "DOZVIL\\REF.DB", {.orderBy = "ID"});
  // ID is the key by which changes are written back, which is why the hooks below insist on a
  // positive number and look for duplicates.
  UseKeyedUpdate(QueryRef, UpdateSQLRef, {"ID"});
  QueryRef.AfterInsert = [this](DataSet&) { QueryRefAfterInsert(); };
  QueryRef.BeforePost = [this](DataSet&) { QueryRefBeforePost(); };
  QueryRef.AfterPost = [this](DataSet&) { QueryRefAfterPost(); };
  DataSourceRef.SetDataSet(&QueryRef);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Джерела інформації");
  v->addWidget(LabelTitle);
  auto* top = new QHBoxLayout();
  top->addWidget(rt::ui::makeLabel(body, "Label1", "№ - унік. ключ. поле"));
  top->addStretch(1);
  Button1 = MakeButton(body, "Button1", "Копіювати з іншого об'єкта...", [this] { Button1Click(); });
  top->addWidget(Button1);
  v->addLayout(top);
  DBGrid1 = MakeGrid(body, "DBGrid1", &DataSourceRef, {{"ID", "№", 50}, {"NAME", "Назва", 400}});
  DBGrid1->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGrid1KeyPress(); };
  v->addWidget(DBGrid1, 1);

  DBNavigator3 = MakeNavigator(body, "DBNavigator3", &DataSourceRef);
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtnApply = AddSaveRow(v, body, {DBNavigator3}, {BitBtn2});
}

// The page is closed here because the query and its data source are members, destroyed only after
// this body has run.
TFormRef::~TFormRef() { ClosePage(); }

bool TFormRef::BuildTables() {
  // Closed first, so the page does not hold REF.DB open while the table is being checked or made.
  ClosePage();
  return Attempt("Помилка при створенні \"Інформація\"", [] { EnsureTable(Data->DozvilPath, "REF.DB"); });
}

bool TFormRef::OpenPage() {
  return Attempt("Помилка при відкритті \"Інформація\"", [this] { PageForm::OpenPage(); });
}

// A new source takes the number after the largest one in the list, so a
// number still in use is never proposed; a number typed into the first row
// of an empty list stays as typed.
void TFormRef::QueryRefAfterInsert() {
  if (typedFirstNumber_) {
    typedFirstNumber_ = false;
    return;
  }
  const rt::data::Field& id = QueryRef.FieldByName("ID");
  // Starting from 0 makes the first source number 1. The rows are read by index, and empty
  // numbers, such as that of a row just inserted, are skipped.
  double largest = 0;
  for (int i = 0; i < QueryRef.RecordCount(); ++i) {
    const rt::data::Variant v = QueryRef.RowValue(i, id);
    if (!v.isNull()) largest = std::max(largest, v.asFloat());
  }
  // Numbers 1, 2 and 7 give 8. A fractional 7.5 is cut to 7 first and also gives 8.
  QueryRef.FieldByName("ID").SetAsFloat(std::floor(largest) + 1);
}

void TFormRef::DBGrid1KeyPress() {
  const rt::data::Field* f = DBGrid1->SelectedField();
  // The list must still be empty at this moment: the key arrives before the insert it causes, and
  // the flag carries that fact to QueryRefAfterInsert.
  if (QueryRef.Active() && QueryRef.IsEmpty() && f && f->FieldName() == "ID") typedFirstNumber_ = true;
}

void TFormRef::QueryRefBeforePost() {
  const rt::data::Field& id = QueryRef.FieldByName("ID");
  // An empty number, zero and negative ones go on to the message and the Abort, which leaves the
  // handler by exception. A fraction such as 0.5 passes.
  if (!id.IsNull() && id.AsFloat() > 0) return;
  ErrorBox("Номер джерела інформації має бути більшим за 0");
  throw rt::data::Abort();
}

void TFormRef::QueryRefAfterPost() { CheckDuplicate(QueryRef, {"ID"}, "Дублікат по ключовим полям"); }

void TFormRef::Button1Click() {
  // Without the dialog, or with an answer other than OK, the list stays as it is.
  if (!FormOpen || FormOpen->ShowModal() != rt::ui::mrOk) return;
  CopySourcesFrom(FormOpen->Folder());
}

void TFormRef::CopySourcesFrom(const std::string& Folder) { CopyTableFromObject(Folder, "REF.DB"); }

void TFormRef::RebuildSources(bool KeepData) { RebuildTables({"REF.DB"}, KeepData); }

void TFormRef::BitBtn2Click() {
  AskRebuildTable([this](bool keep) { RebuildSources(keep); });
}

}  // namespace prep
