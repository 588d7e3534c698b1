/*
 * Keeps a list of substances and the document tables each is left out of, and copies that list
 * into the tables of the open database. CreateFormSubExcl hands the main window two hooks: one
 * prepares the reference query and the list file through BuildTables, the other opens the list,
 * shows the dialog modally and closes the list. Inside the dialog the grid edits TabExcl, while
 * QuerySubstTabCh is opened just for the length of a pick. The bulk update reads TabExcl, so it
 * depends on the list being open, and walks the target tables through the shared Data->TabTemp.
 */
#include "prep/pages/f_subexcl.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/subst_rules.h"
#include "prep/shell/f_progress.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

// Null before CreateFormSubExcl and after DestroyFormSubExcl; the hooks test it before use.
TFormSubExcl* FormSubExcl = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;

TFormSubExcl::TFormSubExcl() : Form("FormSubExcl") {
  SetCaption("Обмеження речовин");
  SetPosition(rt::ui::FormPosition::MainFormCenter);
  TabExcl.Name = "TabExcl";
  TabExcl.SetTableName("EXCL");
  DSourceExcl.SetDataSet(&TabExcl);
  QuerySubstTabCh.Name = "QuerySubstTabCh";
  // The name column is looked up after each opening, since it comes from the statement's result;
  // FindField lets a result without NAME pass without a handler.
  QuerySubstTabCh.AfterOpen = [this](DataSet& ds) {
    if (Field* f = ds.FindField("NAME"))
      f->OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
  };
  DSourceSubstCh.SetDataSet(&QuerySubstTabCh);

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  DBNavigator1 = MakeNavigator(body, "DBNavigator1", &DSourceExcl);
  Label1 = rt::ui::makeLabel(body, "Label1", "номери таблиць з інструкції 108, розділені пробілом");
  DBGridFill = new rt::ui::DBGrid(body, "DBGridFill");
  DBGridFill->SetDataSource(&DSourceExcl);
  rt::ui::Column& subst = DBGridFill->addColumn("SUBST", "Речовина", 70);
  subst.ReadOnly = true;
  subst.ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  DBGridFill->addColumn("", "", 8);
  DBGridFill->addColumn("EXCL", "Виключити з таблиць", 380);
  DBGridFill->columnsChanged();
  rt::ui::stretchLastColumn(DBGridFill);
  DBGridFill->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGridFillEditButtonClick(); }); };
  DBGridFill->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) {
    RunAction([this] { DBGridFillEditButtonClick(); });
  };
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  Button1 = MakeButton(body, "Button1", "Оновити по всім таблицям об'єкта", [this] { Button1Click(); });
  v->addWidget(DBNavigator1, 0, Qt::AlignLeft);
  v->addWidget(Label1);
  v->addWidget(DBGridFill, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  v->addLayout(buttons);
  resize(620, 420);
}

TFormSubExcl::~TFormSubExcl() { ClosePage(); }

void TFormSubExcl::GetText(Field& Sender, std::string& Text, bool DisplayText) {
  TData::FieldGetText(Sender, Text, DisplayText);
}

void TFormSubExcl::SetText(Field& Sender, const std::string& Text) { TData::FieldSetText(Sender, Text); }

// Points the query and the table at their places and makes the file; nothing is left open, so
// OpenPage or a pick has to open what it needs.
void TFormSubExcl::BuildTables() {
  // A program folder that cannot be written leaves the dialog with whatever
  // list there is; the substances page then finds none.
  try {
    QuerySubstTabCh.Close();
    QuerySubstTabCh.SetDatabaseName(Data->DBPath);
    std::vector<std::string> sql = {"SELECT PDK_CODE AS CODE, NAME_UKR AS NAME", "FROM PDK_BASE_FILE",
                                    "ORDER BY PDK_CODE"};
    // The placeholder is swapped for the real reference table before the lines are joined, so the
    // list must keep its three entries for the join below.
    TData::ReplaceInSQL(sql, "PDK_BASE_FILE", Data->ReferenceTable("PDK.DBF"));
    QuerySubstTabCh.SQL.SetText(sql[0] + "\n" + sql[1] + "\n" + sql[2]);
    TabExcl.Close();
    TabExcl.SetDatabaseName(rt::os::programFolder());
    EnsureTable(rt::os::programFolder(), "EXCL.DB");
  } catch (const std::exception&) {
  }
}

void TFormSubExcl::OpenPage() {
  TabExcl.Close();
  TabExcl.SetDatabaseName(rt::os::programFolder());
  TabExcl.Open();
}

// Closing errors are swallowed, which lets the destructor call this too.
void TFormSubExcl::ClosePage() {
  try {
    TabExcl.Close();
    if (QuerySubstTabCh.Active()) QuerySubstTabCh.Close();
  } catch (const std::exception&) {
  }
}

void TFormSubExcl::BitBtn2Click() {
  if (rt::ui::MessageBox("Переформувати цю таблицю за замовчанням?", "Таблиця буде переформована!", rt::ui::MB_YESNO) !=
      rt::ui::IDYES)
    return;
  // TabExcl must let go of the file before ReplaceTable swaps it.
  ClosePage();
  // The default list is written whole before it replaces the old one.
  const common::Layout& layout = common::GetLayout("EXCL.DB");
  ReplaceTable(rt::os::programFolder(), layout.name, layout.fieldDefs(), [&](const std::string& path) {
    auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
    for (const auto& r : layout.seedRecords()) t->append(r);
  });
  BuildTables();
  OpenPage();
}

void TFormSubExcl::DBGridFillEditButtonClick() {
  if (!TabExcl.Active()) return;
  // On an empty list a row is started first, whichever column is selected, so that the pick below
  // has a row to write to.
  if (TabExcl.IsEmpty() && TabExcl.State() == DataSetState::Browse) TabExcl.Append();
  const int selected = DBGridFill->SelectedIndex();
  // The double click arrives from any column, and just the substance column has a pick.
  if (selected < 0 || DBGridFill->column(selected).FieldName != "SUBST") return;
  QuerySubstTabCh.Close();
  DSourceSubstCh.SetDataSet(&QuerySubstTabCh);
  QuerySubstTabCh.Open();
  FormSelect->SetDataSource(&DSourceSubstCh);
  // Puts the pick on the substance the row already holds; a failed search is ignored and the pick
  // opens anyway.
  try {
    QuerySubstTabCh.Locate("CODE", TabExcl.FieldByName("SUBST").Value());
  } catch (const std::exception&) {
  }
  int result = rt::ui::mrCancel;
  try {
    result = FormSelect->ShowModal();
  } catch (...) {
    QuerySubstTabCh.Close();
    throw;
  }
  if (result == rt::ui::mrOk) {
    // A row just appended is already in insert state and must not be put into edit; the value is
    // set but not posted here.
    if (TabExcl.State() == DataSetState::Browse) TabExcl.Edit();
    TabExcl.FieldByName("SUBST").SetAsString(QuerySubstTabCh.FieldByName("CODE").AsString());
  }
  QuerySubstTabCh.Close();
}

void TFormSubExcl::Button1Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете оновити виключення в таблицях \"Речовини\", \"Викиди\", \"Пропозиції?\"",
                         "Виключення речовин", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  UpdateObjectTables();
  rt::ui::MessageBox(
      "Оновлення завершено. Для внесення змін до вихідних таблиць 8.1, 9.х, 12.1 скористайтеся засобами розділу "
      "\"Пропозиції та контроль\".",
      "Виключення речовин", rt::ui::MB_OK);
}

// Needs TabExcl open: with the list closed no substance is found in it, and marks already stored
// are blanked. Tables missing from the database folder are passed over.
void TFormSubExcl::UpdateObjectTables() {
  rt::data::Table& t = Data->TabTemp;
  try {
    for (const char* name : {"SUB.DB", "VIBR.DB", "VIBRS.DB", "CTRL.DB"}) {
      t.Close();
      t.SetDatabaseName(Data->DozvilPath);
      t.SetTableName(name);
      if (!t.Exists()) continue;
      // The list is the one source of these marks: a substance it does not
      // hold loses its marks; proposals take only the output tables' numbers.
      const bool proposals = std::string(name) == "CTRL.DB";
      t.Open();
      t.First();
      if (FormProgress) FormProgress->Show();
      const int count = t.RecordCount();
      while (!t.Eof()) {
        // The division is reached just when there is a row, so an empty table causes no division
        // by zero; record 3 of 12 shows 25.
        if (FormProgress) FormProgress->SetProgress(t.RecNo() * 100 / count);
        Field& excl = t.FieldByName("EXCL");
        if (TabExcl.Active() && TabExcl.Locate("SUBST", t.FieldByName("SUBST").Value())) {
          const std::string list = TabExcl.FieldByName("EXCL").AsString();
          t.Edit();
          excl.SetAsString(proposals ? subst::ProposalMarks(list) : list);
          t.Post();
        } else if (!excl.IsNull() && !excl.AsString().empty()) {
          // Reached just for rows that hold a non-empty mark, so rows without marks are not
          // rewritten.
          t.Edit();
          excl.SetAsString("");
          t.Post();
        }
        t.Next();
      }
      t.Close();
      if (FormProgress) {
        FormProgress->SetProgress(0);
        FormProgress->Hide();
      }
    }
  } catch (...) {
    if (FormProgress) FormProgress->Hide();
    throw;
  }
}

void CreateFormSubExcl(ShellServices& services) {
  FormSubExcl = new TFormSubExcl();
  // The hooks capture nothing and test the pointer, so a call after DestroyFormSubExcl does
  // nothing.
  services.SubExclBuildTables = [] {
    if (FormSubExcl) FormSubExcl->BuildTables();
  };
  services.SubExclDialog = [] {
    if (!FormSubExcl) return;
    FormSubExcl->OpenPage();
    FormSubExcl->ShowModal();
    FormSubExcl->ClosePage();
  };
}

void DestroyFormSubExcl() {
  delete FormSubExcl;
  FormSubExcl = nullptr;
}

}  // namespace prep
