/*
 * Edits the comments and attached files of the dispersion results, kept as rows of one table,
 * EST.DB. Two queries split the table: one holds the two periods, the other the conclusion, so
 * that the conclusion stays in view while the radio buttons move the first query between its rows.
 * Memos and file edits follow the current row of their query, and the "..." buttons hand that
 * query to ChooseAttachment.
 */
#include "prep/pages/f_estimate.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/attach.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormEstimate* FormEstimate = nullptr;

using rt::ui::qs;

namespace {

constexpr const char* kFileFilter = "DOC|*.doc|RTF|*.rtf";

// A file edit of ESTFILE with its "..." button, on one row.
QHBoxLayout* fileRow(QWidget* body, rt::ui::DBEdit*& edit, const char* editName, rt::data::DataSource* source,
                     QPushButton*& button, const char* buttonName, std::function<void()> browse) {
  // The edit and the button are references to the page's members and are set here, as the return
  // value is only the row's layout.
  edit = new rt::ui::DBEdit(body, editName);
  edit->SetDataSource(source);
  edit->SetDataField("ESTFILE");
  button = MakeButton(body, buttonName, "...", std::move(browse));
  // Wide enough for four dots, one more than the caption has, and 16 pixels for the button's
  // edges.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  auto* row = new QHBoxLayout();
  row->addWidget(rt::ui::makeLabel(body, (std::string("Label") + editName).c_str(), "Файл з матеріалами (DOC, RTF)"));
  row->addWidget(edit, 1);
  row->addWidget(button);
  return row;
}

rt::ui::DBMemo* memoOf(QWidget* body, const char* name, rt::data::DataSource* source) {
  auto* m = new rt::ui::DBMemo(body, name);
  m->SetDataSource(source);
  m->SetDataField("COMMENT");
  return m;
}

}  // namespace

TFormEstimate::TFormEstimate() : PageForm("FormEstimate") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  // PERIOD >= 0 takes in the rows 0 and 1, between which showPeriod moves; the row -1 is left to
  // the second query.
  DefineQuery(QueryEst, "QueryEst", "DOZVIL\\EST.DB", {.where = "PERIOD >= 0"});
  DefineQuery(QueryEstS, "QueryEstS", "DOZVIL\\EST.DB", {.where = "PERIOD = -1"});
  // Both queries write to the same table, so PERIOD as the key tells which row an update belongs
  // to.
  UseKeyedUpdate(QueryEst, USQLEst, {"PERIOD"});
  UseKeyedUpdate(QueryEstS, USQLEstS, {"PERIOD"});
  DataSourceEst.SetDataSet(&QueryEst);
  DataSourceEstS.SetDataSet(&QueryEstS);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Результати розрахунку розсіювання");
  v->addWidget(LabelTitle);
  QLabel* hint = rt::ui::makeLabel(body, "LabelHint", "Для об'єктів 1 та 2 групи");
  rt::ui::setFontStyle(hint, false, true);
  v->addWidget(hint);

  auto* periods = new QHBoxLayout();
  RadioButton1 = rt::ui::make<QRadioButton>(body, "RadioButton1", qs("Даний момент"));
  RadioButton2 = rt::ui::make<QRadioButton>(body, "RadioButton2", qs("Перспектива"));
  // setChecked does not emit clicked, so nothing tries to find a row at this point; OpenPage does
  // that once the query is open.
  RadioButton1->setChecked(true);
  connect(RadioButton1, &QRadioButton::clicked, this, [this] { RunAction([this] { RadioButton1Click(); }); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { RunAction([this] { RadioButton2Click(); }); });
  periods->addWidget(RadioButton1);
  periods->addWidget(RadioButton2);
  periods->addStretch(1);
  v->addLayout(periods);
  v->addWidget(rt::ui::makeLabel(body, "Label1", "Коментар"));
  Memo1 = memoOf(body, "Memo1", &DataSourceEst);
  v->addWidget(Memo1, 1);
  v->addLayout(fileRow(body, DBEditFileName, "DBEditFileName", &DataSourceEst, BitBtnBrowse, "BitBtnBrowse",
                       [this] { BitBtnBrowseClick(); }));
  v->addWidget(rt::ui::makeLabel(body, "Label2", "Висновок"));
  Memo2 = memoOf(body, "Memo2", &DataSourceEstS);
  v->addWidget(Memo2, 1);
  v->addLayout(fileRow(body, DBEdit1, "DBEdit1", &DataSourceEstS, BitBtn1, "BitBtn1", [this] { BitBtn1Click(); }));

  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtnApply = AddSaveRow(v, body, {}, {BitBtn2});
}

TFormEstimate::~TFormEstimate() { ClosePage(); }

bool TFormEstimate::BuildTables() {
  // Closed first, so that the table is not checked or made again while this page's own queries
  // hold it open.
  ClosePage();
  // An older EST.DB holding the comments in a string is made again with a
  // memo, each period keeping its values.
  return Attempt("Помилка при створенні \"Розрахунки розсіювання\"",
                 [] { EnsureTable(Data->DozvilPath, "EST.DB"); });
}

bool TFormEstimate::OpenPage() {
  return Attempt("Помилка при відкритті \"Розрахунки розсіювання\"", [this] {
    PageForm::OpenPage();
    // The radio buttons keep their state while the page is closed, so the row is matched to them
    // after each opening.
    showPeriod();
  });
}

void TFormEstimate::showPeriod() {
  // With RadioButton2 checked the row with PERIOD 1 is sought, otherwise the one with 0. A closed
  // query is left alone, since a button can be clicked when the opening has failed.
  if (QueryEst.Active()) QueryEst.Locate("PERIOD", rt::data::Variant::real(RadioButton2->isChecked() ? 1 : 0));
}

void TFormEstimate::RadioButton1Click() { showPeriod(); }
void TFormEstimate::RadioButton2Click() { showPeriod(); }

// The name goes into the current row, which is that of the period chosen by the radio buttons; the
// other period keeps its file.
void TFormEstimate::BitBtnBrowseClick() { pages::ChooseAttachment(QueryEst, "ESTFILE", kFileFilter); }
void TFormEstimate::BitBtn1Click() { pages::ChooseAttachment(QueryEstS, "ESTFILE", kFileFilter); }

void TFormEstimate::BitBtn2Click() {
  // The answer about keeping the old values is passed on as keep, and EST.DB is the only table
  // made again.
  AskRebuildTable([this](bool keep) { RebuildTables({"EST.DB"}, keep); });
}

}  // namespace prep
