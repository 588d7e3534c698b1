// The technological-standards sheet of the proposals-and-control page: the
// list grid of the rows' sources, sources of release and substances with
// the choice of the emission a row stands for, the details of the current
// and perspective standards, the row checks of the standards, and the picks
// of a standard through the norms picker (f_tnorm.*).
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <type_traits>

#include "prep/control/f_ctrl.h"
#include "prep/control/f_tnorm.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/widgets.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldType;
using rt::ui::Column;
using rt::ui::qs;

namespace {

// The emissions of VIBR.DB with the names of their sources of release and
// substances: the list of the emission choice.
const char* const kQueryIV =
    "SELECT V.ISTOCHN, V.CODE_PUS, P.NAME_PUS, V.SUBST, S.NAME_SUBST\n"
    "FROM \"DOZVIL\\VIBR.DB\" V\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" P ON (P.ISTOCHN = V.ISTOCHN) AND (P.CODE_PUS = V.CODE_PUS)\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = V.SUBST\n"
    "ORDER BY V.ISTOCHN, V.CODE_PUS, V.SUBST";

// The substance a standard may be picked for whatever the row's substance.
constexpr double kAnySubstance = 2902;

// Asked by pickStandard when the picked substance differs from the row's. Answering no leaves
// before the row is put into edit mode, so nothing changes.
const char* const kOtherSubstance = "Спроба встановити норматив за іншою речовиною. Ви впевнені?";
// Asked for the perspective pick alone. A row has one set of DOC_NUM, DOC_DATE and DOC_NAME for
// both halves, so a perspective standard from another document would also replace the document of
// the current one.
const char* const kOtherDocument = "Спроба встановити перспективний норматив за іншим документом. Ви впевнені?";

// The wide grid's columns; the commands and the captions name them by
// their position here.
enum WideColumn {
  // The order must be the order of the list in wideColumns: a column added in one place and not in
  // the other shifts the captions, buttons and rules onto wrong columns. cColumns stays last, as
  // it doubles as the count and the edge past the last column.
  cZGDV, cTEND, cTNORM, cCONDITION_F, cZGDV2, cTEND2, cTNORM2, cCONDITION_F2, cCOMMENT, cTBEGIN, cTBEGIN2, cPER,
  cPERIOD, cMETOD, cSAMPL, cColumns
};

std::vector<Column> wideColumns() {
  std::vector<Column> c = {
      MakeWideColumn("ZGDV", "(мг/м3)", 64),          MakeWideColumn("TEND", "Терм.досяг.", 84),
      MakeWideColumn("TNORM", "(мг/м3)", 64),         MakeWideColumn("CONDITION_F", "Умова", 150),
      MakeWideColumn("ZGDV2", "(мг/м3)", 64),         MakeWideColumn("TEND2", "Терм.досяг.", 84),
      MakeWideColumn("TNORM2", "(мг/м3)", 64),        MakeWideColumn("CONDITION_F2", "Умова", 150),
      MakeWideColumn("COMMENT", "Згідно з ...", 1),   MakeWideColumn("TBEGIN", "Термін поч.", 80),
      MakeWideColumn("TBEGIN2", "Т.поч.(перс)", 84),  MakeWideColumn("PER", "Пер.вим.", 70),
      MakeWideColumn("PERIOD", "Пер.вим.(xml)", 96),  MakeWideColumn("METOD", "Методика", 160),
      MakeWideColumn("SAMPL", "Місце відбору", 160),
  };
  // The tweaks go by position, after the list is built, so they rely on the enum matching the list
  // above.
  c[cCOMMENT].ReadOnly = true;
  c[cPERIOD].PickList = {"раз", "доба", "місяць", "рік", "інше"};
  return c;
}

// The fields of TN.DB a pick writes, current and perspective.
struct PickedField {
  const char* current;
  const char* perspective;
};
// Paired by index with kRuleSources: TNORM takes NORM, CONDITION takes NAME, and so on. The
// copying loop in pickStandard runs to the size of this array, so a missing source there would be
// read past the end.
const PickedField kRuleFields[] = {{"TNORM", "TNORM2"}, {"CONDITION", "CONDITION2"}, {"FUEL", "FUEL2"},
                                   {"FUEL_STATE", "FUEL_STATE2"}};
const char* const kRuleSources[] = {"NORM", "NAME", "FUEL", "FUEL_STATE"};
// Paired by index with kSecSources in the same way. These come from the picker's section row, the
// ones above from its rule row.
const PickedField kSecFields[] = {{"PERSP", "PERSP2"}, {"EQUIP", "EQUIP2"}, {"SEC", "SEC2"}};
const char* const kSecSources[] = {"PERSP", "EQUIP", "SEC"};

// A value copied as it is stored; an empty one empties the field.
// The document's number, a text in the reference tables, goes into a number
// field: a text that is not a number is refused with its conversion error.
bool isText(const Field& f) { return f.DataType() == FieldType::String || f.DataType() == FieldType::Memo; }
// The type of the target decides the conversion. A text target takes the source's text untrimmed;
// a text going into a non-text target is trimmed and parsed, so " 309 " is stored as 309; between
// two non-text fields the value passes unchanged.
void copyValue(Field& to, const Field& from) {
  // Tested before the conversions, so that a text of blanks clears a number field instead of
  // reaching the number parser and failing there.
  if (from.IsNull() || (isText(from) && rt::text::trim(from.AsString()).empty()))
    to.Clear();
  else if (isText(to))
    to.SetAsString(from.AsString());
  else if (isText(from))
    to.SetAsFloat(rt::text::strToFloatAnySeparator(rt::text::trim(from.AsString())));
  else
    to.SetValue(from.Value());
}

}  // namespace

// A short name replaces the whole text. Otherwise the parts are joined, the fuel itself taking
// precedence over its state. With the name "Котел", no fuel, the state "рідке", "поточний",
// "існуюча" and "2.1" the result is "Котел, паливо - рідке, поточний норматив, існуюча установка
// (п.2.1)".
std::string ComposeNormCondition(const NormCondition& c) {
  if (!c.nameShort.empty()) return c.nameShort;
  std::string out;
  // A name of one character, such as a dash, is left out. The length is counted in characters
  // because one Cyrillic letter takes two bytes in UTF-8 and would pass a test on bytes.
  if (rt::text::utf8Length(c.name) >= 2) out = c.name + ", ";
  if (!c.fuel.empty())
    out += "паливо - " + c.fuel + ", ";
  else if (!c.fuelState.empty())
    out += "паливо - " + c.fuelState + ", ";
  return out + c.persp + " норматив, " + c.equip + " установка" + " (п." + c.sec + ")";
}

// Prepares the emission list for DBGridCh and hooks the row checks to QueryTN. As hooks of the
// data set, the checks meet the posts made from code, as in pickStandard, as well as those made
// through the navigator.
void TFormCtrl::setupStandardsDataSets() {
  QueryIV.Name = "QueryIV";
  QueryIV.SQL.SetText(kQueryIV);
  // The fields are declared by hand and must keep the names of the columns selected in kQueryIV,
  // which DBGrid3DblClick also uses to copy the picked row.
  QueryIV.AddField("ISTOCHN", FieldType::Float);
  QueryIV.AddField("CODE_PUS", FieldType::String, 20);
  BindStoredText(QueryIV.AddField("NAME_PUS", FieldType::String, 255));
  QueryIV.AddField("SUBST", FieldType::Float);
  BindStoredText(QueryIV.AddField("NAME_SUBST", FieldType::String, 65));
  DSourceIV.SetDataSet(&QueryIV);
  QueryTN.BeforePost = [this](DataSet& ds) { QueryTNBeforePost(ds); };
  QueryTN.AfterPost = [this](DataSet& ds) { QueryTNAfterPost(ds); };
}

// Fills the left column of the sheet from top to bottom and creates the grid for the emission
// dialog, which is put into no layout here.
void TFormCtrl::buildStandardsList(QVBoxLayout* left) {
  QWidget* sheet = TabSheet1;
  QLabel* title = rt::ui::makeLabel(sheet, "LabelTN", "Вимоги і заходи щодо контролю викидів");
  title->setWordWrap(true);
  rt::ui::setFontStyle(title, true);
  left->addWidget(title);
  std::array<QLabel*, 2> links{};
  // The two links run the same handlers as Button3 and Button10 under the wide grid. The labels
  // come back through the array, in the order of their captions.
  left->addLayout(MakeEndLinks(sheet, {"LabelTNFirst", "LabelTNLast"}, {"Вимоги", "заходи"}, [this] { Button3Click(); },
                               [this] { Button10Click(); }, &links));
  LabelTNFirst = links[0];
  LabelTNLast = links[1];

  DBGrid3 = new rt::ui::DBGrid(sheet, "DBGrid3");
  DBGrid3->SetDataSource(&DataSourceTN);
  Column& source = DBGrid3->addColumn("ISTOCHN", "Дж.", 36);
  // The source is not typed but chosen with the ellipsis button or a double click, so that it
  // comes together with its source of release and substance.
  source.ReadOnly = true;
  source.ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  DBGrid3->addColumn("CODE_PUS", "Д.в.", 40);
  DBGrid3->addColumn("NAME_PUS", "Дж.вид.", 80);
  Column& subst = DBGrid3->addColumn("NAME_SUBST", "Забр. речовина", 110);
  // The row's key is the code SUBST, which has no column here. A name typed by hand would leave
  // the old code behind it; the choice from the list writes both.
  subst.ReadOnly = true;
  subst.ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  DBGrid3->columnsChanged();
  DBGrid3->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid3DblClick(); }); };
  DBGrid3->OnEditButtonClick = [this](rt::ui::DBGrid&, Column&) { RunAction([this] { DBGrid3DblClick(); }); };
  DBGrid3->setFixedWidth(290);
  left->addWidget(DBGrid3, 1);
  DBNavigator5 = MakeNavigator(sheet, "DBNavigator5", &DataSourceTN);
  left->addWidget(DBNavigator5);
  BitBtn5 = MakeButton(sheet, "BitBtn5", "Сформувати заново", [this] { BitBtn5Click(); });
  left->addWidget(BitBtn5);

  LabelTNNote = rt::ui::makeLabel(sheet, "LabelTNNote",
                                  "Увага! Для відображення тех. \nнормативів у вихідних \nдокументах їх слід додати до \n"
                                  "\"Умов дозволу\" у відп. розділі.\n\nПри наявності тех. норм. \n"
                                  "відповідні викиди з таких джерел \nвикиду не нормуються по мг/м3");
  LabelTNNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  left->addWidget(LabelTNNote);
  left->addWidget(buildExclusionButtons());

  // The emission list, lent to the pick-from-list dialog.
  DBGridCh = new rt::ui::DBGrid(sheet, "DBGridCh");
  DBGridCh->SetDataSource(&DSourceIV);
  DBGridCh->ReadOnly = true;
  DBGridCh->addColumn("ISTOCHN", "Дж.вик", 50);
  DBGridCh->addColumn("CODE_PUS", "Код", 50);
  DBGridCh->addColumn("NAME_PUS", "Джерело виділення", 180);
  DBGridCh->addColumn("SUBST", "Код", 50);
  DBGridCh->addColumn("NAME_SUBST", "Назва речовини", 220);
  DBGridCh->columnsChanged();
  // Hidden on the sheet because it serves only as the list lent to PickFromList by
  // DBGrid3DblClick.
  DBGridCh->setVisible(false);
}

// The controls edit the current row of QueryTN through DataSourceTN, the same source as the list
// grid and the wide grid, so moving in either grid changes what is shown here. The layout has six
// columns, of which the last, with the memos, takes the spare width.
QWidget* TFormCtrl::buildStandardsDetails() {
  auto* box = rt::ui::make<QGroupBox>(TabSheet1, "GroupBoxTN", qs("Деталі поточного та перспективного нормативів"));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 4, 4, 4);
  using S = const std::string&;
  const auto label = [&](S name, const char* caption, int row, int column) {
    grid->addWidget(rt::ui::makeLabel(box, name.c_str(), caption), row, column);
  };
  const auto edit = [&](S name, S field, int row, int column, int span = 1) {
    auto* e = new rt::ui::DBEdit(box, name.c_str());
    e->SetDataSource(&DataSourceTN);
    e->SetDataField(field);
    e->setMinimumWidth(72);
    grid->addWidget(e, row, column, 1, span);
  };
  const auto memo = [&](S name, S field, int row, int column, int span) {
    auto* m = new rt::ui::DBMemo(box, name.c_str());
    m->SetDataSource(&DataSourceTN);
    m->SetDataField(field);
    m->setFixedHeight(40);
    grid->addWidget(m, row, column, 1, span);
  };
  // The drop-down lists take only their items.
  const auto combo = [&](S name, S field, const std::vector<std::string>& items) {
    auto* c = new rt::ui::DBComboBox(box, name.c_str(), false);
    c->SetDataSource(&DataSourceTN);
    c->SetDataField(field);
    c->SetItems(items);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
  };
  // The type of "where" chooses the place: an int is a row of the grid, anything else is taken as
  // a layout to append to, and then the column and span are not used. The test must be made at
  // compile time, as an int has no addWidget and a plain if would not compile.
  const auto list = [&](S name, S field, const std::vector<std::string>& items, auto where, int column = 0,
                        int span = 1) {
    if constexpr (std::is_same_v<decltype(where), int>)
      grid->addWidget(combo(name, field, items), where, column, 1, span);
    else
      where->addWidget(combo(name, field, items));
  };
  label("LabelDocNum", "№", 0, 0);
  edit("DBEditDocNum", "DOC_NUM", 0, 1);
  label("LabelDocDate", "від", 0, 2);
  edit("DBEditDocDate", "DOC_DATE", 0, 3);
  label("LabelDocName", "Назва", 0, 4);
  memo("DBMemoDocName", "DOC_NAME", 0, 5, 1);
  // The current standard's two rows, then the perspective one's (names and
  // fields with "2"): the item and its installation, then the fuel with its
  // state and the condition, so that each row is whole beside the list at
  // the usual window width.
  for (int half = 0; half < 2; ++half) {
    // Row 0 holds the document, so the current standard takes rows 1 and 2 and the perspective one
    // rows 3 and 4.
    const int row = 1 + 2 * half;
    // The suffix goes into both the control's name and the field's name: SEC and SEC2, EQUIP and
    // EQUIP2. A field added in this loop therefore needs its twin with "2" in QueryTN.
    const std::string n = half ? "2" : "";
    label("LabelSec" + n, "п.п.", row, 0);
    edit("DBEditSec" + n, "SEC" + n, row, 1);
    list("DBComboPersp" + n, "PERSP" + n, {"поточний", "перспективний"}, row, 2, 2);
    label("LabelEquip" + n, "Установка", row, 4);
    // The last column stretches, so the list gets a row of its own with a stretch after it; placed
    // directly in the cell, it would be drawn out to the width of the memos.
    auto* equip = new QHBoxLayout();
    list("DBComboEquip" + n, "EQUIP" + n, {"існуюча", "нова", "модернізована"}, equip);
    equip->addStretch(1);
    grid->addLayout(equip, row, 5);
    label("LabelFuel" + n, "Паливо", row + 1, 0);
    edit("DBEditFuel" + n, "FUEL" + n, row + 1, 1);
    label("LabelFuelState" + n, "Тип", row + 1, 2);
    list("DBComboFuelState" + n, "FUEL_STATE" + n, {"тверде", "рідке", "газоподібне"}, row + 1, 3);
    label("LabelCondition" + n, "Умова", row + 1, 4);
    memo("DBMemoCondition" + n, "CONDITION" + n, row + 1, 5, 1);
  }
  grid->setColumnStretch(5, 1);
  return box;
}

// Builds the right part before the left one, but adds them to the sheet in the opposite order,
// which is what places the list on the left. The commands above the wide grid take their scope
// from CheckBoxAll2, the box in the navigation row below it.
void TFormCtrl::buildStandardsSheet() {
  auto* sheet = new QHBoxLayout(TabSheet1);
  sheet->setContentsMargins(2, 2, 2, 2);

  auto* right = new QVBoxLayout();
  ScrollBoxRightT = new WideGrid(TabSheet1, "ScrollBoxRightT", "DBGridRightT", &DataSourceTN, wideColumns(), 6);
  DBGridRightT = ScrollBoxRightT->Grid;
  WideGrid& w = *ScrollBoxRightT;
  // Captions take header rows 0 to 3 and buttons rows 4 and 5. The extent is given by the first
  // and last column, so a caption follows its columns when widths change.
  w.AddCaption("LabelTNTop", "Затверджені гр.доп.викиди", 0, cZGDV, cCONDITION_F2);
  w.AddCaption("LabelTNMeasures", "Заходи щодо контролю викидів", 0, cTBEGIN, cSAMPL, 2);
  w.AddCaption("LabelTNNow", "Поточний стан", 1, cZGDV, cCONDITION_F);
  w.AddCaption("LabelTNPersp", "На перспективу", 1, cZGDV2, cCONDITION_F2);
  w.AddCaption("LabelTNApproved", "Затв.", 2, cZGDV, cZGDV, 2);
  w.AddCaption("LabelTNStandard", "Тех. норматив", 2, cTNORM, cCONDITION_F);
  w.AddCaption("LabelTNConc", "Конц-ція", 3, cTNORM, cTNORM);
  w.AddCaption("LabelTNApproved2", "Затв.", 2, cZGDV2, cZGDV2, 2);
  w.AddCaption("LabelTNStandard2", "Тех. норматив", 2, cTNORM2, cCONDITION_F2);
  w.AddCaption("LabelTNConc2", "Конц-ція", 3, cTNORM2, cTNORM2);
  // The bounds of the three groups: current state, perspective, and the comment with the measures;
  // cColumns closes the last one.
  for (int c : {cZGDV, cZGDV2, cCOMMENT, cColumns}) w.AddRule(c, 1);
  // A button stands over the columns it fills. Buttons of the current half and of the perspective
  // half call the same routine with different fields or a different flag.
  Button1 = w.AddButton("Button1", "= норм.", 4, cZGDV, cZGDV, [this] { Button1Click(); });
  Button9 = w.AddButton("Button9", "= викид", 5, cZGDV, cZGDV, [this] { Button9Click(); });
  Button2 = w.AddButton("Button2", "Попередній", 5, cTEND, cTEND, [this] { Button2Click(); });
  Button12 = w.AddButton("Button12", "Тех. норматив", 5, cTNORM, cCONDITION_F, [this] { Button12Click(); });
  Button11 = w.AddButton("Button11", "= норм.", 4, cZGDV2, cZGDV2, [this] { Button11Click(); });
  Button6 = w.AddButton("Button6", "= викид", 5, cZGDV2, cZGDV2, [this] { Button6Click(); });
  Button13 = w.AddButton("Button13", "Тех. норматив", 5, cTNORM2, cCONDITION_F2, [this] { Button13Click(); });
  Button8 = w.AddButton("Button8", "= термінам ЗГДВ", 4, cTBEGIN, cTBEGIN2, [this] { Button8Click(); });
  Button7 = w.AddButton("Button7", "Копіювати з попереднього запису", 5, cTBEGIN, cSAMPL, [this] { Button7Click(); });
  right->addWidget(ScrollBoxRightT, 1);
  NavigationRow scroll = MakeNavigationRow(TabSheet1, {"Button3", "Button4", "Button5", "Button10"},
                                           {[this] { Button3Click(); }, [this] { Button4Click(); },
                                            [this] { Button5Click(); }, [this] { Button10Click(); }},
                                           "CheckBoxAll2");
  // The indexes follow the order of the names and handlers passed to MakeNavigationRow; all three
  // lists have to be changed together.
  Button3 = scroll.buttons[0];
  Button4 = scroll.buttons[1];
  Button5 = scroll.buttons[2];
  Button10 = scroll.buttons[3];
  CheckBoxAll2 = scroll.all;
  right->addLayout(scroll.layout);
  right->addWidget(buildStandardsDetails());

  auto* left = new QVBoxLayout();
  buildStandardsList(left);
  sheet->addLayout(left);
  sheet->addLayout(right, 1);
}

// --- navigation and the commands of the wide grid -----------------------------------

void TFormCtrl::Button3Click() { ScrollBoxRightT->First(); }
void TFormCtrl::Button4Click() { ScrollBoxRightT->Prior(); }
void TFormCtrl::Button5Click() { ScrollBoxRightT->Next(); }
void TFormCtrl::Button10Click() { ScrollBoxRightT->Last(); }

// The same routine as in Button2Click, over the same row or rows; only the set of copied fields
// differs, the measures here and the term there.
void TFormCtrl::Button7Click() { CopyFromEarlierRow(*this, CheckBoxAll2->isChecked(), QueryTN, TabTN, kMeasuresCopy); }

void TFormCtrl::Button2Click() { CopyFromEarlierRow(*this, CheckBoxAll2->isChecked(), QueryTN, TabTN, kTermCopy); }

void TFormCtrl::Button8Click() { copyTermsToStarts(CheckBoxAll2->isChecked(), QueryTN, TabTN); }

void TFormCtrl::Button1Click() { fillLimitFromStandard("ZGDV", "TNORM"); }
void TFormCtrl::Button11Click() { fillLimitFromStandard("ZGDV2", "TNORM2"); }
void TFormCtrl::Button9Click() { fillLimitFromEmission("ZGDV"); }
void TFormCtrl::Button6Click() { fillLimitFromEmission("ZGDV2"); }

// Shared by both halves: the caller names the limit to write and the standard to read. Nothing is
// touched until the question is answered with yes.
void TFormCtrl::fillLimitFromStandard(const char* limit, const char* standard) {
  if (!AskYes("ЗГДВ = НГДВ ?", "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним нормативам?")) return;
  // The limit takes the standard as it is, in either scope: an empty
  // standard empties the limit (a limit of 0 would read as no emission
  // allowed), as "ЗГДВ = НГДВ ?" does on the proposals sheet.
  ApplyToScope(*this, CheckBoxAll2->isChecked(), QueryTN, TabTN, [&](DataSet& row) {
    row.FieldByName(limit).SetValue(row.FieldByName(standard).Value());
    return true;
  });
}

// The two scopes treat an empty MAX_FC differently: for the single row it becomes a limit of 0
// through NumberOrZero, while the run over the whole grid copies the value and leaves the limit
// empty.
void TFormCtrl::fillLimitFromEmission(const char* limit) {
  if (!AskYes("ЗГДВ = макс.конц. ?", "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним викидам?")) return;
  if (!CheckBoxAll2->isChecked()) {
    ApplyToScope(*this, false, QueryTN, TabTN, [&](DataSet& row) {
      row.FieldByName(limit).SetAsFloat(NumberOrZero(row.FieldByName("MAX_FC")));
      return true;
    });
    return;
  }
  // Every row of the grid, MAX_FC as it is, each posted with the row
  // checks into the cache; TN.DB waits for "Зберегти".
  if (!QueryTN.Active()) return;
  // A guard rather than two plain calls: Post runs the row checks and may throw in the middle of
  // the loop, and the controls must be enabled again on that way out too.
  struct Suspended {
    DataSet& ds;
    explicit Suspended(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~Suspended() { ds.EnableControls(); }
  } suspended(QueryTN);
  // An edit already open on the current row has to be settled before First moves the cursor off
  // it.
  QueryTN.CheckBrowseMode();
  for (QueryTN.First(); !QueryTN.Eof(); QueryTN.Next()) {
    QueryTN.Edit();
    QueryTN.FieldByName(limit).SetValue(QueryTN.FieldByName("MAX_FC").Value());
    QueryTN.Post();
  }
  // The run ends on the first row, not on the row that was current before it.
  QueryTN.First();
}

void TFormCtrl::openNorms() {
  // A missing technorm table or reference base leaves the page open; the
  // picker reports it when it is first used.
  if (!FormTNorm) return;
  // The failure is swallowed on purpose; pickStandard sees through NormsOpen that the tables are
  // not open and calls OpenNorms again, this time without a catch of its own.
  try {
    FormTNorm->OpenNorms();
  } catch (...) {
  }
}

void TFormCtrl::closeNorms() {
  if (FormTNorm) FormTNorm->CloseNorms();
}

// --- the list grid ------------------------------------------------------------------

void TFormCtrl::BitBtn5Click() {
  // The rebuild runs from the callback, which receives the answer on keeping the present data and
  // hands it on unchanged.
  AskRebuildTable([this](bool keep) { RebuildTN(keep); });
}

void TFormCtrl::RebuildTN(bool Keep) { RebuildTables({"TN.DB"}, Keep); }

// Replaces the emission the row stands for by one chosen from VIBR.DB. The row is left in edit
// mode, not posted, so the choice can still be cancelled and the checks wait for the post.
void TFormCtrl::DBGrid3DblClick() {
  if (!QueryTN.Active()) return;
  // The values must stand in the order of the key names, as they place the list on the row's
  // present emission. A refused choice returns before the row is touched.
  if (!PickFromList(QueryIV, Data->DBPath, "ISTOCHN;CODE_PUS;SUBST",
                    {QueryTN.FieldByName("ISTOCHN").Value(), QueryTN.FieldByName("CODE_PUS").Value(),
                     QueryTN.FieldByName("SUBST").Value()},
                    nullptr, DBGridCh))
    return;
  // The picked row is still read from QueryIV below, so the query is closed on leaving the method
  // and not straight after the dialog.
  CloseAfter close(QueryIV);
  if (!Editing(QueryTN)) QueryTN.Edit();
  // The names are copied along with the codes, so the grid shows the new source and substance
  // without QueryTN being read again.
  for (const char* f : {"CODE_PUS", "NAME_PUS", "ISTOCHN", "SUBST", "NAME_SUBST"})
    QueryTN.FieldByName(f).SetValue(QueryIV.FieldByName(f).Value());
}

// --- the row checks -------------------------------------------------------------------

void TFormCtrl::QueryTNBeforePost(DataSet& DataSet) {
  // These three fields form the key of a row, the same three by which QueryTNAfterPost looks for
  // duplicates. CODE_PUS is a text code, hence the test for text instead of a positive number.
  RunPostChecks([&] {
    RequirePositive(DataSet, "ISTOCHN", "Недопустимий код джерела викиду");
    RequireText(DataSet, "CODE_PUS", "Недопустимий код джерела виділення");
    RequirePositive(DataSet, "SUBST", "Недопустимий код речовини");
  });
}

void TFormCtrl::QueryTNAfterPost(DataSet& DataSet) {
  // Runs when the row is already posted, so unlike the checks before the post it reports on a row
  // that is in the data set.
  CheckDuplicateQuietly(DataSet, {"ISTOCHN", "CODE_PUS", "SUBST"}, "Дублікат по ключовим полям");
}

// --- the picks of a standard ---------------------------------------------------------

std::string TFormCtrl::ComposeNormCondition() {
  // The texts are decoded before they are joined because the free function counts UTF-8 characters
  // and adds literals of its own; mixing in the stored form would break both.
  const auto text = [](DataSet& ds, const char* f) { return TData::DecodeStoredText(ds.FieldByName(f).AsString()); };
  // Reads the rows on which the picker was left, so it has meaning only after a pick and before
  // the picker's data sets move.
  DataSet& rule = FormTNorm->QueryTNRule;
  DataSet& sec = FormTNorm->QueryTNSec;
  // Composed on the texts as shown and kept in the stored form, as TN.DB
  // holds its texts.
  return TData::EncodeStoredText(prep::ComposeNormCondition(
      {text(rule, "NAME_SHORT"), text(rule, "NAME"), text(rule, "FUEL"), text(rule, "FUEL_STATE"),
       text(sec, "PERSP"), text(sec, "EQUIP"), text(sec, "SEC")}));
}

void TFormCtrl::Button12Click() { pickStandard(false); }
void TFormCtrl::Button13Click() { pickStandard(true); }

// Runs the picker and writes the chosen document, rule and section into the current row, in the
// half given by the flag. The questions come before the first field is written, and the row is
// posted at the end.
void TFormCtrl::pickStandard(bool perspective) {
  if (!FormTNorm || !QueryTN.Active()) return;
  // The picker's tables missing when the page opened are reported here.
  if (!FormTNorm->NormsOpen()) FormTNorm->OpenNorms();
  if (FormTNorm->ShowModal() != rt::ui::mrOk) return;
  const Field& rowSubst = QueryTN.FieldByName("SUBST");
  const Field& pickedSubst = FormTNorm->QueryTNSub.FieldByName("SUBST");
  // An empty substance on one side only counts as another substance.
  const bool differ = rowSubst.IsNull() != pickedSubst.IsNull() ||
                      (!rowSubst.IsNull() && rowSubst.AsFloat() != pickedSubst.AsFloat());
  // The exemption looks at the picked substance, not at the row's: picking 2902 for a row with 301
  // passes without a question, while picking 301 for a row with 2902 asks.
  if (differ && (pickedSubst.IsNull() || pickedSubst.AsFloat() != kAnySubstance) && !AskYes("Увага", kOtherSubstance))
    return;
  if (!Editing(QueryTN)) QueryTN.Edit();
  DataSet& doc = FormTNorm->QueryTNDoc;
  // A current pick sets the document without asking; a perspective one is compared with the
  // document the row already holds.
  if (perspective) {
    const Field& num = QueryTN.FieldByName("DOC_NUM");
    // Empty and 0 both mean that no document is held yet, and then there is nothing to ask about.
    const int held = num.IsNull() ? 0 : static_cast<int>(num.AsFloat());
    const std::string picked = rt::text::trim(doc.FieldByName("NUMBER").AsString());
    // The picked number is compared as a whole number: with 309 held, " 309 " passes, while a text
    // that is no whole number counts as 0 and brings up the question.
    if (held != 0 && held != rt::text::strToIntDef(picked, 0) && !AskYes("Увага", kOtherDocument)) return;
  }
  // Written for either half, as the row has no second set of document fields.
  copyValue(QueryTN.FieldByName("DOC_NUM"), doc.FieldByName("NUMBER"));
  copyValue(QueryTN.FieldByName("DOC_DATE"), doc.FieldByName("DATE"));
  copyValue(QueryTN.FieldByName("DOC_NAME"), doc.FieldByName("NAME"));
  DataSet& rule = FormTNorm->QueryTNRule;
  DataSet& sec = FormTNorm->QueryTNSec;
  for (std::size_t i = 0; i < std::size(kRuleFields); ++i)
    copyValue(QueryTN.FieldByName(perspective ? kRuleFields[i].perspective : kRuleFields[i].current),
              rule.FieldByName(kRuleSources[i]));
  for (std::size_t i = 0; i < std::size(kSecFields); ++i)
    copyValue(QueryTN.FieldByName(perspective ? kSecFields[i].perspective : kSecFields[i].current),
              sec.FieldByName(kSecSources[i]));
  // CONDITION took the rule's bare name in the loop above; this field gets the full text with
  // fuel, term and installation, the one shown in the wide grid.
  QueryTN.FieldByName(perspective ? "CONDITION_F2" : "CONDITION_F").SetAsString(ComposeNormCondition());
  // Posting here runs the row checks, so a row without a valid source, source of release or
  // substance is stopped at this point, after its fields were filled.
  QueryTN.Post();
}

}  // namespace prep
