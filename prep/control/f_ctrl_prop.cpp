// The proposals sheet of the proposals-and-control page: the list grid of
// the rows' sources, substances and marks, the wide grid of their values
// with its commands and column navigation, the choices of source and
// substance, and the row checks of the proposals.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/control/f_ctrl.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldType;
using rt::ui::Column;
using rt::ui::qs;

namespace {

// The CODE and NAME aliases must match the fields added to QueryIs in buildProposalsSheet;
// PickFromList is also given CODE as its key. DISTINCT merges only rows where both code and name
// agree, so a source stored under two different names is listed twice.
const char* const kQueryIs =
    "SELECT DISTINCT ISTOCHN AS CODE, NAME_IST AS NAME FROM \"DOZVIL\\IST.DB\" ORDER BY CODE";
// EXCL is not shown as a choice; DBGrid5DblClick reads it as the fallback for the marks of the
// chosen substance.
const char* const kQueryS = "SELECT SUBST AS CODE, NAME_SUBST AS NAME, EXCL FROM \"DOZVIL\\SUB.DB\"";

// The wide grid's columns; the commands and the captions name them by
// their position here.
enum WideColumn {
  // The order must match the list in wideColumns() entry for entry. cColumns stays last: it equals
  // the number of columns, 20, and serves as the position just past SAMPL.
  cZGDV, cZGS, cGG, cTEND, cRASHOD1, cRASHOD2, cGDV, cZGDV2, cZGS2, cTEND2, cRASHOD12, cRASHOD22, cGDV2,
  cCOMMENT, cTBEGIN, cTBEGIN2, cPER, cPERIOD, cMETOD, cSAMPL, cColumns
};

// Builds the columns in the order of WideColumn. A column added or moved here needs the same
// change in the enum, or captions, buttons and the settings below land on the wrong column.
std::vector<Column> wideColumns() {
  std::vector<Column> c = {
      MakeWideColumn("ZGDV", "(мг/м3)", 64),       MakeWideColumn("ZGS", "(г/с)", 60),
      MakeWideColumn("GG", "(г/год)", 64),         MakeWideColumn("TEND", "Терм.досяг.", 84),
      MakeWideColumn("RASHOD1", "(г/год....", 66), MakeWideColumn("RASHOD2", "г/год)", 60),
      MakeWideColumn("GDV", "(мг/м3)", 64),        MakeWideColumn("ZGDV2", "(мг/м3)", 64),
      MakeWideColumn("ZGS2", "(г/с)", 60),         MakeWideColumn("TEND2", "Терм.досяг.", 84),
      MakeWideColumn("RASHOD12", "(г/год...", 66), MakeWideColumn("RASHOD22", "г/год)", 60),
      MakeWideColumn("GDV2", "(мг/м3)", 64),       MakeWideColumn("COMMENT", "Згідно з ...", 1),
      MakeWideColumn("TBEGIN", "Термін поч.", 80), MakeWideColumn("TBEGIN2", "Т.поч.(перс)", 84),
      MakeWideColumn("PER", "Пер.вим.", 70),       MakeWideColumn("PERIOD", "Пер.вим.(xml)", 96),
      MakeWideColumn("METOD", "Методика", 160),    MakeWideColumn("SAMPL", "Місце відбору", 160),
  };
  c[cCOMMENT].ReadOnly = true;
  // PERIOD decides whether a proposal reaches table 12.1: the query of that stage leaves out rows
  // where PERIOD or TBEGIN is null.
  c[cPERIOD].PickList = {"раз", "доба", "місяць", "рік", "інше"};
  return c;
}

}  // namespace

// Together the lists name the fields from TBEGIN to SAMPL, the same columns that ButtonCopy spans
// in the wide grid, so a column added to that range needs a place here too.
const EarlierRowCopy kMeasuresCopy = {
    {"TBEGIN", "PERIOD", "PER", "METOD", "SAMPL"}, {"TBEGIN", "TBEGIN2"}, {"PERIOD", "PER", "METOD", "SAMPL"}};
// Only the present term is copied; TEND2, the perspective one, is not part of this command.
const EarlierRowCopy kTermCopy = {{"TEND"}, {"TEND"}, {}};

// Creates the widgets that the handlers below use without null checks, so it has to run before any
// of them. Both grids are bound to DataSourceCtrl and therefore show the same current row, one
// with its identity and the other with its values.
void TFormCtrl::buildProposalsSheet() {
  // The lists of the choices, their names shown through the stored-text
  // handlers.
  QueryIs.Name = "QueryIs";
  QueryIs.SQL.SetText(kQueryIs);
  QueryIs.AddField("CODE", FieldType::Float);
  BindStoredText(QueryIs.AddField("NAME", FieldType::String, 255));
  DSourceIs.SetDataSet(&QueryIs);
  QueryS.Name = "QueryS";
  QueryS.SQL.SetText(kQueryS);
  QueryS.AddField("CODE", FieldType::Float);
  BindStoredText(QueryS.AddField("NAME", FieldType::String, 65));
  QueryS.AddField("EXCL", FieldType::String, 255);
  DSourceS.SetDataSet(&QueryS);

  QueryCtrl.BeforePost = [this](DataSet& ds) { QueryCtrlBeforePost(ds); };
  QueryCtrl.AfterPost = [this](DataSet& ds) { QueryCtrlAfterPost(ds); };

  auto* sheet = new QHBoxLayout(TabSheet4);
  sheet->setContentsMargins(2, 2, 2, 2);

  // The wide grid first: the list grid's top follows its grid's top.
  auto* right = new QVBoxLayout();
  ScrollBoxRight = new WideGrid(TabSheet4, "ScrollBoxRight", "DBGridRight", &DataSourceCtrl, wideColumns(), 4);
  DBGridRight = ScrollBoxRight->Grid;
  WideGrid& w = *ScrollBoxRight;
  w.AddCaption("LabelZgdvTop", "Затверджені гр.доп.викиди", 0, cZGDV, cGDV);
  w.AddCaption("LabelZgdvFor", "(для т.9.1, 9.2)", 0, cZGDV2, cGDV2);
  w.AddCaption("LabelNote12",
               "при незаповненні \"Термін поч.\" чи \"Пер.вим(xml)\" рядки не включ. в табл. 12.1 та XML-документ",
               0, cCOMMENT, cSAMPL);
  w.AddCaption("LabelNow", "Існуючий стан", 1, cZGDV, cTEND, 2);
  w.AddCaption("LabelNorm", "Норматив ГДВ", 1, cRASHOD1, cGDV);
  w.AddCaption("LabelFlow", "Мас. витрата", 2, cRASHOD1, cRASHOD2);
  w.AddCaption("LabelPersp", "На перспективу (якщо є заходи по скороченню)^", 1, cZGDV2, cTEND2, 2);
  w.AddCaption("LabelNorm2", "Норматив ГДВ", 1, cRASHOD12, cGDV2);
  w.AddCaption("LabelFlow2", "Мас. витрата", 2, cRASHOD12, cRASHOD22);
  w.AddCaption("LabelMeasures", "Заходи щодо контролю викидів (для т.12.1)", 1, cCOMMENT, cSAMPL);
  // A rule stands at the first column of each group, and the one at cColumns closes the right edge
  // after SAMPL.
  for (int c : {cZGDV, cRASHOD1, cZGDV2, cRASHOD12, cCOMMENT, cColumns}) w.AddRule(c, 1);
  ButtonFillZGDV = w.AddButton("ButtonFillZGDV", "= ?...", 3, cZGDV, cZGDV, [this] { ButtonFillZGDVClick(); });
  ButtonFillZGDV->setToolTip(qs("Автоматичне заповнення..."));
  ButtonLoadGS = w.AddButton("ButtonLoadGS", "= викид", 3, cZGS, cZGS, [this] { ButtonLoadGSClick(); });
  ButtonGOD = w.AddButton("ButtonGOD", "= викид", 3, cGG, cGG, [this] { ButtonGODClick(); });
  ButtonCopyTEnd = w.AddButton("ButtonCopyTEnd", "Попередній", 3, cTEND, cTEND, [this] { ButtonCopyTEndClick(); });
  ButtonGDVLoad =
      w.AddButton("ButtonGDVLoad", "Оновити з таб. речовин", 3, cRASHOD1, cGDV, [this] { ButtonGDVLoadClick(); });
  // It spans both start columns because the command writes TBEGIN and TBEGIN2 together.
  ButtonCopyTBegin =
      w.AddButton("ButtonCopyTBegin", "= термінам ЗГДВ", 2, cTBEGIN, cTBEGIN2, [this] { ButtonCopyTBeginClick(); });
  ButtonCopy =
      w.AddButton("ButtonCopy", "Копіювати з попереднього запису", 3, cTBEGIN, cSAMPL, [this] { ButtonCopyClick(); });
  right->addWidget(ScrollBoxRight, 1);
  // The names, the handlers and the indexes 0 to 3 read below share one order: beginning, left,
  // right, end. Changing one of them alone would tie a button to the wrong move.
  NavigationRow scroll = MakeNavigationRow(TabSheet4, {"ButtonBeg", "ButtonLeft", "ButtonRight", "ButtonEnd"},
                                           {[this] { ButtonBegClick(); }, [this] { ButtonLeftClick(); },
                                            [this] { ButtonRightClick(); }, [this] { ButtonEndClick(); }},
                                           "CheckBoxAll");
  scroll.buttonsRow->insertWidget(0, rt::ui::makeLabel(TabSheet4, "LabelScroll", "Прогорнути таблицю"));
  ButtonBeg = scroll.buttons[0];
  ButtonLeft = scroll.buttons[1];
  ButtonRight = scroll.buttons[2];
  ButtonEnd = scroll.buttons[3];
  // This box sets the scope of the fill and copy commands, which read it at the moment of the
  // click.
  CheckBoxAll = scroll.all;
  right->addLayout(scroll.layout);

  // The list grid with its captions, the marks toggle, the navigator and
  // the rebuild.
  auto* left = new QVBoxLayout();
  auto* head = new QWidget(TabSheet4);
  head->setObjectName("PanelProposalsHead");
  auto* headLayout = new QVBoxLayout(head);
  headLayout->setContentsMargins(0, 0, 0, 0);
  headLayout->setSpacing(0);
  QLabel* title = rt::ui::makeLabel(head, "LabelProposals", "Пропозиції і заходи щодо контролю викидів");
  title->setWordWrap(true);
  rt::ui::setFontStyle(title, true);
  QHBoxLayout* links = MakeEndLinks(head, {"LabelPropFirst", "LabelPropLast"}, {"Пропозиції", "заходи"},
                                    [this] { ButtonBegClick(); }, [this] { ButtonEndClick(); });
  SpeedButtonExcl = MakeButton(head, "SpeedButtonExcl", "Показати виключення", [this] { SpeedButtonExclClick(); });
  SpeedButtonExcl->setCheckable(true);
  headLayout->addWidget(title);
  headLayout->addLayout(links);
  headLayout->addStretch(1);
  headLayout->addWidget(SpeedButtonExcl);
  // Taking the larger value keeps the heading from being cut off: with a hint of 90 and a grid top
  // of 70 the height is 90, and the list grid then starts lower than the wide one.
  head->setFixedHeight(std::max(head->sizeHint().height(), DBGridRight->y()));
  left->addWidget(head);

  DBGrid5 = new rt::ui::DBGrid(TabSheet4, "DBGrid5");
  DBGrid5->SetDataSource(&DataSourceCtrl);
  Column& source = DBGrid5->addColumn("ISTOCHN", "Дж.", 40);
  source.ReadOnly = true;
  source.ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  Column& name = DBGrid5->addColumn("NAME_SUBST", "Забр. речовина", 119);
  // Typing is closed because a substance is more than its shown name: the choice in
  // DBGrid5DblClick sets SUBST, NAME_SUBST and the marks together.
  name.ReadOnly = true;
  name.ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  Column& marks = DBGrid5->addColumn("EXCL", "Виключ.", 64);
  // SpeedButtonExclClick finds this column by position 2 and the name column by position 1, so the
  // order of the three must hold.
  marks.Visible = false;
  DBGrid5->columnsChanged();
  DBGrid5->OnDblClick = [this](rt::ui::DBGrid& g) { RunAction([&] { DBGrid5DblClick(g); }); };
  // The ellipsis button shares the double-click handler, which works out the column from the
  // selected field.
  DBGrid5->OnEditButtonClick = [this](rt::ui::DBGrid& g, Column&) { RunAction([&] { DBGrid5DblClick(g); }); };
  DBGrid5->setFixedWidth(236);
  left->addWidget(DBGrid5, 1);
  DBNavigator4 = MakeNavigator(TabSheet4, "DBNavigator4", &DataSourceCtrl);
  left->addWidget(DBNavigator4);
  BitBtn2 = MakeButton(TabSheet4, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  left->addWidget(BitBtn2);

  sheet->addLayout(left);
  sheet->addLayout(right, 1);
}

// --- navigation and the list grid
// ----------------------------------------------------

void TFormCtrl::ButtonBegClick() { ScrollBoxRight->First(); }
void TFormCtrl::ButtonLeftClick() { ScrollBoxRight->Prior(); }
void TFormCtrl::ButtonRightClick() { ScrollBoxRight->Next(); }
void TFormCtrl::ButtonEndClick() { ScrollBoxRight->Last(); }

void TFormCtrl::SpeedButtonExclClick() {
  const bool shown = SpeedButtonExcl->isChecked();
  DBGrid5->Columns()[2].Visible = shown;
  // The name column gives up the width that the marks column takes: 55 + 64 = 119, so the grid's
  // columns fill the same space either way.
  DBGrid5->Columns()[1].Width = shown ? 55 : 119;
  DBGrid5->columnsChanged();
}

void TFormCtrl::BitBtn2Click() {
  AskRebuildTable([this](bool keep) { RebuildCtrl(keep); });
}

// --- the choices of source and substance
// -----------------------------------------------

void TFormCtrl::DBGrid5DblClick(rt::ui::DBGrid& Sender) {
  const Field* selected = Sender.SelectedField();
  if (!selected || !QueryCtrl.Active()) return;
  // Called only after a choice is made, so a cancelled list leaves the row out of edit mode. A row
  // being inserted stays in that state.
  const auto edit = [this] {
    if (QueryCtrl.State() != DataSetState::Edit && QueryCtrl.State() != DataSetState::Insert) QueryCtrl.Edit();
  };
  if (selected->FieldName() == "ISTOCHN") {
    if (!PickFromList(QueryIs, Data->DBPath, "CODE", {QueryCtrl.FieldByName("ISTOCHN").Value()}, &DSourceIs)) return;
    // The chosen row is read from the open list, so closing waits until the method is left.
    CloseAfter close(QueryIs);
    edit();
    QueryCtrl.FieldByName("ISTOCHN").SetValue(QueryIs.FieldByName("CODE").Value());
    return;
  }
  if (selected->FieldName() != "NAME_SUBST") return;
  if (!PickFromList(QueryS, Data->DBPath, "CODE", {QueryCtrl.FieldByName("SUBST").Value()}, &DSourceS)) return;
  // CtrlSource must already be set, which chooseCtrlSource does during the table build.
  DataSet& source = *CtrlSource;
  CloseAfter closeList(QueryS), closeSource(source);
  edit();
  const rt::data::Variant code = QueryS.FieldByName("CODE").Value();
  QueryCtrl.FieldByName("SUBST").SetValue(code);
  QueryCtrl.FieldByName("NAME_SUBST").SetValue(QueryS.FieldByName("NAME").Value());
  // The marks of the emission the row stands for, or else the substance's
  // own; the control points carry none, so there the substance's are used.
  bool found = false;
  if (!ControlPointMode) {
    // Reopening makes the lookup read the emissions as they are now, not as they were at an
    // earlier opening.
    if (source.Active()) source.Close();
    source.Open();
    found = source.Locate("ISTOCHN;SUBST", {QueryCtrl.FieldByName("ISTOCHN").Value(), code});
  }
  // An emission that is found wins even when its own marks are empty; the substance's marks are
  // used only when no emission matches.
  const std::string marks = found ? source.FieldByName("EXCL").AsString() : QueryS.FieldByName("EXCL").AsString();
  Field& excl = QueryCtrl.FieldByName("EXCL");
  // Marks already in the row stay and only absent ones are added: "8.1" with "8.1 9.2" becomes
  // "8.1 9.2 ".
  std::string text = AppendExclusionMarks(excl.AsString(), marks);
  // All four known marks with their blanks take 17 characters, so the cut matters only when the
  // row also holds other text.
  if (text.size() > 20) text.resize(20);
  if (text != excl.AsString()) excl.SetAsString(text);
}

// --- the row checks
// ----------------------------------------------------------------------

void TFormCtrl::QueryCtrlBeforePost(DataSet& DataSet) {
  // These two codes form the key by which the fills find a row's emission, so a row lacking either
  // could not be matched later.
  RunPostChecks([&] {
    RequirePositive(DataSet, "ISTOCHN", "Недопустимий код джерела викиду");
    RequirePositive(DataSet, "SUBST", "Недопустимий код речовини");
  });
}

void TFormCtrl::QueryCtrlAfterPost(DataSet& DataSet) {
  // The row is already posted when this runs, so the check comes too late to hold back the post
  // itself.
  CheckDuplicateQuietly(DataSet, {"ISTOCHN", "SUBST"}, "Дублікат по ключовим полям");
}

// --- the copies
// ---------------------------------------------------------------------------

void TFormCtrl::ButtonCopyClick() {
  CopyFromEarlierRow(*this, CheckBoxAll->isChecked(), QueryCtrl, TabCtrl, kMeasuresCopy);
}

void TFormCtrl::ButtonCopyTEndClick() {
  CopyFromEarlierRow(*this, CheckBoxAll->isChecked(), QueryCtrl, TabCtrl, kTermCopy);
}

void TFormCtrl::ButtonCopyTBeginClick() { copyTermsToStarts(CheckBoxAll->isChecked(), QueryCtrl, TabCtrl); }

void TFormCtrl::copyTermsToStarts(bool all, DataSet& current, rt::data::Table& table) {
  if (!AskYes("Терміни", "Ви впевнені, що хочете встановити терміни з пропозицій?")) return;
  ApplyToScope(*this, all, current, table, [all](DataSet& row) {
    // Over the whole table, rows without a periodicity are skipped, as table 12.1 leaves them out
    // anyway. For the current row alone the terms are set regardless.
    if (all && row.FieldByName("PERIOD").AsString().empty()) return false;
    // Empty terms are copied too. An empty TEND clears TBEGIN and so drops the row from table
    // 12.1; an empty TEND2 clears TBEGIN2, and fillT12 then writes no second row.
    row.FieldByName("TBEGIN").SetValue(row.FieldByName("TEND").Value());
    row.FieldByName("TBEGIN2").SetValue(row.FieldByName("TEND2").Value());
    return true;
  });
}

}  // namespace prep
