// The controls of the gas-cleaning page: the heading with "Зберегти", and
// the three sheets with their headings, "Сформувати заново" and grids.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/emissions/f_pgo.h"
#include "prep/emissions/keycolumns.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

namespace {

// A sheet: its heading with its "Сформувати заново" at the right; the
// grid's controls and the grid go below.
QVBoxLayout* makeSheet(QTabWidget* tabs, QWidget*& sheet, const char* name, const char* caption, QLabel*& heading,
                       const char* headingName, const char* headingText, QPushButton* rebuild) {
  // The sheet is made without a parent, and addTab gives it to the tab widget. The sheet and
  // heading pointers are set through references, so the caller's members are valid on return.
  sheet = rt::ui::make<QWidget>(nullptr, name);
  tabs->addTab(sheet, qs(caption));
  auto* v = new QVBoxLayout(sheet);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  heading = MakeHeading(sheet, headingName, headingText);
  // The button was created on the page body before its sheet existed, and moves to the sheet here.
  rebuild->setParent(sheet);
  rebuild->setMinimumWidth(rebuild->sizeHint().width() + 16);
  auto* top = new QHBoxLayout();
  top->addWidget(heading, 1);
  top->addWidget(rebuild);
  v->addLayout(top);
  // The caller goes on adding to this layout, so what it adds first stands directly under the
  // heading.
  return v;
}

// Pick buttons on the columns, and the key columns' background.
void markColumns(rt::ui::DBGrid* grid, std::initializer_list<int> picked, std::initializer_list<int> grey, int cream) {
  // The numbers are zero-based column positions and must exist in the grid. The cream column is
  // coloured last and would win if it were also listed as grey.
  auto& cols = grid->Columns();
  for (int c : picked) cols[static_cast<std::size_t>(c)].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  for (int c : grey) cols[static_cast<std::size_t>(c)].Color = kKeyGrey;
  cols[static_cast<std::size_t>(cream)].Color = kKeyCream;
  grid->columnsChanged();
}

// A grid of the page lent to the pick dialog: hidden, 50 pixels high.
rt::ui::DBGrid* lentGrid(QWidget* parent, const char* name, rt::data::DataSource* source,
                         const std::vector<GridColumn>& columns) {
  // The grid shows the rows of a pick query and cannot be edited. It belongs to the page, which
  // lends it to PickFromList by pointer.
  auto* g = new rt::ui::DBGrid(parent, name);
  g->SetDataSource(source);
  g->SetOptions(rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines | rt::ui::dgRowLines);
  g->ReadOnly = true;
  for (const auto& c : columns) g->addColumn(c.field, c.title, c.width);
  g->resize(g->width(), 50);
  g->hide();
  return g;
}

// The labels of the filter dialog, standing for the grids' columns in order.
const std::vector<std::string> kUnitLabels = {"№ джерела", "Вентсистема",    "Клас ГОУ",       "Код ГОУ",
                                              "Назва ГОУ", "№ в тех. ланц.", "Вх. об'єм ПГПС", "Вих. об'єм ПГПС"};
// The labels go by position: eleven here for the eleven columns of DBGrid3, eight above for those
// of DBGrid2. A column added to a grid or moved in it needs the same change in its list.
const std::vector<std::string> kEfficiencyLabels = {
    "№ джерела",    "Вентсистема", "№ в тех. ланц.",   "Клас ГОУ",             "Код ГОУ",          "Назва ГОУ",
    "Код речовини", "№ ступ.",     "Вх. концентрація", "Ефективність очистки", "Вих. концентрація"};

}  // namespace

// The data sets come first: the grids, the navigator and the toolbars built after them refer to
// their data sources and tables.
TFormPGO::TFormPGO() : PageForm("FormPGO") {
  SetCaption("ГОУ та ефективність очистки");
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  buildControls();
}

// Holds what the two toolbars have in common; the parameters are what differs. Both get the same
// Filling flag, so a run on one sheet also silences the checks of the other.
GridToolbarSetup TFormPGO::toolbarSetup(rt::ui::DBGrid* grid, rt::data::Table* stored, int leading, int storedLeading,
                                        std::vector<std::string> keys, const std::vector<std::string>& labels,
                                        std::vector<std::string> rows, std::function<void()> renew,
                                        const char* suffix) {
  // Designated initialisers must follow the order in which GridToolbarSetup declares its members.
  return {.page = this,
          .grid = grid,
          .stored = stored,
          .storedFolder = DataFolder::Database,
          .leadingFields = leading,
          .storedLeadingFields = storedLeading,
          .keyFields = std::move(keys),
          .checksOff = &Filling,
          .pasteRaisesFlag = true,
          .filterLabels = labels,
          .filterFields = {},
          .filterRows = std::move(rows),
          .refusedText = "Не вдалося встановити фільтр",
          .refusedTitle = "Помилка у фільтрі",
          .renew = std::move(renew),
          .storedChanged = {},
          .suffix = suffix};
}

// Builds the sheets one after another in the same order: the rebuild button, the sheet that takes
// it, the grid, and then the toolbar that needs the grid.
void TFormPGO::buildControls() {
  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  v->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout();
  LabelTitle = MakeHeading(body, "LabelTitle", "ГОУ та ефективність очистки");
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  BitBtnApply->setMinimumWidth(BitBtnApply->sizeHint().width() + 16);
  BindSave(BitBtnApply);
  top->addWidget(LabelTitle, 1);
  top->addWidget(BitBtnApply);
  v->addLayout(top);
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  v->addWidget(PageControl1, 1);

  // Made first because makeSheet takes the finished button and places it beside the heading.
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  QVBoxLayout* sheet = makeSheet(PageControl1, TabSheet1, "TabSheet1", "ГОУ", Label1, "Label1", "Список типів ГОУ", BitBtn2);
  DBNavigatorFirstPGO = MakeNavigator(TabSheet1, "DBNavigatorFirstPGO", &DSourceSpis);
  sheet->addWidget(DBNavigatorFirstPGO, 0, Qt::AlignLeft);
  DBGrid1 = MakeGrid(TabSheet1, "DBGrid1", &DSourceSpis,
                     {{"CLASS_GOU", "Клас ГОУ", 80}, {"CODE_GOU", "Код ГОУ", 70}, {"NAME_GOU", "Назва ГОУ", 220},
                      {"SP_OCHIST", "Спосіб очистки", 100}});
  // SP_OCHIST at position 3 stays a column of the grid but is not shown. It is hidden before the
  // stretching below, which then works on the columns as they will be seen.
  DBGrid1->Columns()[3].Visible = false;
  DBGrid1->columnsChanged();
  rt::ui::stretchLastColumn(DBGrid1);
  // Lets the page note the key that starts the first row; without it QuerySpisAfterInsert would
  // overwrite the typed class or name with a default.
  DBGrid1->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGrid1KeyPress(); };
  sheet->addWidget(DBGrid1, 1);

  BitBtn1 = MakeButton(body, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  sheet = makeSheet(PageControl1, TabSheet2, "TabSheet2", "Джерела пилогазочистки", Label2, "Label2",
                    "Відомості щодо очистки на джерелах", BitBtn1);
  // The column order is relied on elsewhere: by markColumns below, by kUnitLabels and by
  // SpeedButtonRenewClick, whose first served column 5 is N_GOU.
  DBGrid2 = MakeGrid(TabSheet2, "DBGrid2", &DSourceIstGo,
                     {{"ISTOCHN", "Код дж.", 60}, {"VENT", "Код в/с", 60}, {"CLASS_GOU", "Клас ГОУ", 70},
                      {"CODE_GOU", "Код ГОУ", 60}, {"NAME_GOU", "Назва ГОУ", 200}, {"N_GOU", "№ в тех.ланц.", 90},
                      {"RASH_IN", "Вх. об'єм ПГПС", 110}, {"RASH_OUT", "Вих. об'єм ПГПС", 110}});
  // Positions 0 to 4, from ISTOCHN to NAME_GOU, are filled by picking and get the button and the
  // grey. N_GOU at 5 is typed by hand: it has no button and is cream.
  markColumns(DBGrid2, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 5);
  rt::ui::fitColumnsToTitles(DBGrid2);
  DBGrid2->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid2DblClick(); }); };
  DBGrid2->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { RunAction([this] { DBGrid2DblClick(); }); };
  // The 7 leading fields are those from CITY to NAME_GOU in the column list of QueryIstGo, so
  // N_GOU, the eighth, falls outside them. The stored table has a count of its own, 8, because its
  // fields need not come in the query's order.
  Tools = new GridToolbar(TabSheet2, toolbarSetup(DBGrid2, &TabIstGo, 7, 8, {"ISTOCHN", "VENT", "N_GOU", "CLASS_GOU", "CODE_GOU"},
                                                  kUnitLabels, {"№ джерела", "Клас ГОУ", "Код ГОУ"},
                                                  [this] { SpeedButtonRenewClick(); }, ""));
  sheet->addWidget(Tools->PanelCtrls);
  sheet->addWidget(DBGrid2, 1);

  BitBtn3 = MakeButton(body, "BitBtn3", "Сформувати заново", [this] { BitBtn3Click(); });
  sheet = makeSheet(PageControl1, TabSheet3, "TabSheet3", "Ефективність очистки", Label3, "Label3",
                    "Відомості щодо ефективності очистки", BitBtn3);
  DBGrid3 = MakeGrid(TabSheet3, "DBGrid3", &DSourceEffGo,
                     {{"ISTOCHN", "Код дж.", 60}, {"VENT", "Код в/с", 60}, {"N_GOU", "№ в тех.ланц.", 90},
                      {"CLASS_GOU", "Клас ГОУ", 70}, {"CODE_GOU", "Код ГОУ", 60}, {"NAME_GOU", "Назва ГОУ", 200},
                      {"SUBST", "Код реч-ни", 80}, {"NUM_STUP", "№ ступ.", 60}, {"C_GOU_IN", "Вх. конц.", 80},
                      {"EFFECT", "Еф. очистки", 80}, {"C_GOU_OUT", "Вих. конц.", 80}});
  // The first seven columns have pick buttons: 0 to 5 take a unit as a whole, and 6, SUBST, a
  // substance by itself. From NUM_STUP at 7 on, the values are entered directly.
  markColumns(DBGrid3, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, 6);
  rt::ui::fitColumnsToTitles(DBGrid3);
  DBGrid3->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid3DblClick(); }); };
  DBGrid3->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { RunAction([this] { DBGrid3DblClick(); }); };
  // SUBST belongs to the key here, since a unit has a row for each substance. The suffix keeps the
  // component names of this toolbar apart from those of the units' one.
  Tools2 = new GridToolbar(TabSheet3,
                           toolbarSetup(DBGrid3, &TabEffGo, 8, 8, {"ISTOCHN", "VENT", "N_GOU", "SUBST", "CLASS_GOU", "CODE_GOU"},
                                        kEfficiencyLabels, {"№ джерела", "Клас ГОУ", "Код ГОУ", "Код речовини"},
                                        [this] { SpeedButtonRenew2Click(); }, "2"));
  // The efficiency's row items carry names of their own.
  const std::pair<QAction*, const char*> rowItems[] = {{Tools2->PPRowOpInsert, "MenuItem13"},
                                                        {Tools2->PPRowOpAppend, "MenuItem14"},
                                                        {Tools2->PPRowOpDelete, "MenuItem15"},
                                                        {Tools2->PPRowOpFirst, "MenuItem17"},
                                                        {Tools2->PPRowOpLast, "MenuItem18"}};
  // Replaces the names the items have from the toolbar, so it must come after the toolbar is
  // created.
  for (const auto& [item, name] : rowItems) item->setObjectName(qs(name));
  sheet->addWidget(Tools2->PanelCtrls);
  sheet->addWidget(DBGrid3, 1);

  // Connected after the sheets and toolbars are in place. Adding the first sheet changes the
  // current index from -1 to 0, and a handler connected by then would reach for Tools2 before it
  // is set.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) { RunAction([this] { PageControl1Change(); }); });

  // The three lent grids are children of the page itself and are put into no layout, so they take
  // no room. A field may be copied from a pick without being a column here: PROM_PL comes from
  // QueryIst and QueryIGo but is not shown in their grids.
  DBGridChI = lentGrid(this, "DBGridChI", &DSourceIst,
                       {{"ISTOCHN", "Код дж.", 60}, {"NAME_IST", "Назва дж.", 260}, {"VENT", "Код в/с", 60}});
  DBGridChG = lentGrid(this, "DBGridChG", &DSourceGo,
                       {{"CLASS_GOU", "Клас ГОУ", 70}, {"CODE_GOU", "Код ГОУ", 60}, {"NAME_GOU", "Назва ГОУ", 220}});
  DBGridChV = lentGrid(this, "DBGridChV", &DSourceIGo,
                       {{"ISTOCHN", "Код дж.", 60}, {"VENT", "Код в/с", 60}, {"N_GOU", "№ в т.ланц.", 70},
                        {"CLASS_GOU", "Клас ГОУ", 70}, {"CODE_GOU", "Код ГОУ", 60}, {"NAME_GOU", "Назва ГОУ", 200}});
}

}  // namespace prep
