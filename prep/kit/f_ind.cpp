/*
 * Shows industries, sections and productions in one read-only grid, which the user narrows with
 * check boxes, searches by typing and leaves with a double click or Enter. The constructor wires
 * the query, the data source and the controls but opens nothing, so OpenList has to run before
 * there are rows to pick. The check boxes reach the SQL as parameters, which is why a click on one
 * closes the query and runs it again. The code column is computed from C1 for each row, and the
 * name column gets its text handlers after each open.
 */
#include "prep/kit/f_ind.h"

#include <QHBoxLayout>

#include "prep/kit/dat.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

// Starts as null and is not set by the constructor: whoever creates the form stores it here.
TIndForm* IndForm = nullptr;

// C1 is '0' for a section and the row's own code as text otherwise. It also breaks ties: an
// industry whose one section runs from 100 to 199 gives 100 and 199 just as the section does, and
// its C1, say '5', sorts before '0' in descending order. The outer joins keep sections and
// productions without an industry, while an industry without sections is not listed.
const char* const kIndustryListSql =
    "SELECT MIN(T.TCODE1) AS CODE1, MAX(T.TCODE2) AS CODE2, I.INAME AS NAME, CAST(I.ICODE AS CHAR(20)) AS C1,\n"
    "  I.INAME AS I1\n"
    "FROM \"industr.db\" I, \"techgr.db\" T\n"
    "WHERE T.INDUST = I.ICODE AND T.TCODE1 < :R1\n"
    "GROUP BY I.ICODE, I.INAME\n"
    "UNION ALL\n"
    "SELECT T.TCODE1 AS CODE1, T.TCODE2 AS CODE2, T.TNAME AS NAME, '0' AS C1, I.INAME AS I1\n"
    "FROM \"techgr.db\" T LEFT OUTER JOIN \"industr.db\" I ON I.ICODE = T.INDUST\n"
    "WHERE T.TCODE1 < :R2\n"
    "UNION ALL\n"
    "SELECT P.TCODE AS CODE1, P.TCODE AS CODE2, P.TNAME AS NAME, CAST(P.TCODE AS CHAR(20)) AS C1, I.INAME AS I1\n"
    "FROM \"technol.db\" P LEFT OUTER JOIN \"techgr.db\" T ON P.TCODE >= T.TCODE1 AND P.TCODE <= T.TCODE2\n"
    "  LEFT OUTER JOIN \"industr.db\" I ON I.ICODE = T.INDUST\n"
    "WHERE P.TCODE < :R3\n"
    "ORDER BY 1, 2 DESC, 4 DESC";

TIndForm::TIndForm() : Form("IndForm") {
  SetCaption("Перелік виробництв");
  SetBorderStyle(rt::ui::BorderStyle::ToolWindow);
  SetPosition(rt::ui::FormPosition::ScreenCenter);
  SetClientSize(560, 420);

  QueryPro.Name = "QueryPro";
  QueryPro.SQL.SetText(kIndustryListSql);
  QueryPro.AddField("CODE", rt::data::FieldType::String, 20, rt::data::FieldKind::Calculated);
  QueryPro.OnCalcFields = [this](rt::data::DataSet&) { QueryProCalcFields(); };
  // NAME is not declared above, so its handlers are attached once an open query has the field.
  QueryPro.AfterOpen = [this](rt::data::DataSet& ds) {
    if (rt::data::Field* f = ds.FindField("NAME")) {
      f->OnGetText = [this](rt::data::Field& s, std::string& t, bool d) { GetText(s, t, d); };
      f->OnSetText = [this](rt::data::Field& s, const std::string& t) { SetText(s, t); };
    }
  };
  DataSource1.SetDataSet(&QueryPro);

  auto* top = new QWidget(this);
  top->setObjectName("PanelTop");
  auto* h = new QHBoxLayout(top);
  h->setContentsMargins(16, 2, 2, 2);
  CheckBoxInd = rt::ui::make<QCheckBox>(top, "CheckBoxInd", rt::ui::qs("Галузі"));
  CheckBoxGr = rt::ui::make<QCheckBox>(top, "CheckBoxGr", rt::ui::qs("Розділи (не обираються)"));
  CheckBoxPro = rt::ui::make<QCheckBox>(top, "CheckBoxPro", rt::ui::qs("Виробництва"));
  for (QCheckBox* c : {CheckBoxInd, CheckBoxGr, CheckBoxPro}) {
    c->setChecked(true);
    h->addWidget(c);
    // The handler is connected to clicked, which setChecked does not emit, so ticking the boxes
    // here does not open the query.
    connect(c, &QCheckBox::clicked, this, [this] { CheckBoxIndClick(); });
  }
  h->addStretch(1);
  DBNavigator1 = new rt::ui::DBNavigator(top, "DBNavigator1",
                                         rt::ui::nbFirst | rt::ui::nbPrior | rt::ui::nbNext | rt::ui::nbLast);
  DBNavigator1->SetDataSource(&DataSource1);
  h->addWidget(DBNavigator1);
  client()->add(top, rt::ui::Align::Top, 30);

  ButtonCancel = rt::ui::make<QPushButton>(this, "ButtonCancel");
  ButtonCancel->setGeometry(0, 0, 12, 18);
  ButtonCancel->setFocusPolicy(Qt::NoFocus);
  SetCancelButton(ButtonCancel);
  SetButtonModalResult(ButtonCancel, rt::ui::mrCancel);

  DBGrid1 = new rt::ui::DBGrid(this, "DBGrid1");
  DBGrid1->SetOptions(rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines | rt::ui::dgRowLines);
  DBGrid1->ReadOnly = true;
  DBGrid1->addColumn("CODE", "Код", 80);
  DBGrid1->addColumn("NAME", "Назва", 420);
  DBGrid1->SetDataSource(&DataSource1);
  DBGrid1->OnDblClick = [this](rt::ui::DBGrid&) { DBGrid1DblClick(); };
  DBGrid1->OnKeyPress = [this](rt::ui::DBGrid&, QString& k) { DBGrid1KeyPress(k); };
  DBGrid1->OnTitleClick = [this](rt::ui::DBGrid&, rt::ui::Column& c) { DBGrid1TitleClick(c); };
  client()->add(DBGrid1, rt::ui::Align::Client);
  // The grid was created after the button and fills the client area, so the button is raised to
  // stay above it.
  ButtonCancel->raise();
}

// Each level has its own limit: 1000000 lets its codes through and -1 stops them. With the
// sections unticked R2 is -1, so a section starting at 100 fails 100 < -1, while its industry
// still passes through R1.
void TIndForm::OpenList() {
  if (QueryPro.Active()) QueryPro.Close();
  QueryPro.SetDatabaseName(Data ? Data->NSIPath : std::string());
  QueryPro.ParamByName("R1").SetAsFloat(CheckBoxInd->isChecked() ? 1000000.0 : -1.0);
  QueryPro.ParamByName("R2").SetAsFloat(CheckBoxGr->isChecked() ? 1000000.0 : -1.0);
  QueryPro.ParamByName("R3").SetAsFloat(CheckBoxPro->isChecked() ? 1000000.0 : -1.0);
  QueryPro.Open();
}

void TIndForm::CloseList() { QueryPro.Close(); }

void TIndForm::CheckBoxIndClick() {
  CloseList();
  OpenList();
}

// A C1 of "1204" is shown as the code, and the "0" of a section row as an empty cell.
void TIndForm::QueryProCalcFields() {
  const std::string c1 = QueryPro.FieldByName("C1").AsString();
  QueryPro.FieldByName("CODE").SetAsString(c1 != "0" ? c1 : std::string());
}

void TIndForm::GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText) {
  TData::FieldGetText(Sender, Text, DisplayText);
}

void TIndForm::SetText(rt::data::Field& Sender, const std::string& Text) { TData::FieldSetText(Sender, Text); }

void TIndForm::DBGrid1DblClick() { SetModalResult(rt::ui::mrOk); }

void TIndForm::DBGrid1KeyPress(QString& key) { Search.KeyPress(*DBGrid1, *this, key); }

// Each click moves the column one step from left to centre, to right and back to left. The new
// value sits in the column description until columnsChanged tells the grid.
void TIndForm::DBGrid1TitleClick(rt::ui::Column& column) {
  using A = rt::ui::ColumnAlign;
  switch (column.Alignment) {
    case A::Center: column.Alignment = A::Right; break;
    case A::Right: column.Alignment = A::Left; break;
    default: column.Alignment = A::Center; break;
  }
  DBGrid1->columnsChanged();
}

}  // namespace prep
