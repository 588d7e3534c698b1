// The controls of the emission-sources page: the toolbar with the two
// column sets, the buttons and the grid of 26 columns.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "prep/emissions/f_ist.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/formgrid.h"

namespace prep {

using rt::ui::qs;

namespace {

// The titles and widths of the grid's columns, in the order of kSourceColumns.
struct SourceColumn {
  const char* title;
  int width;
};
// Entry i describes kSourceColumns[i], so entry 6, "Тип", is the title of MODEL. Titles and field
// names must be moved together.
constexpr SourceColumn kColumnTitles[] = {
    {"№ Дж.", 44},     {"Назва", 200},  {"Пр.м.", 44},      {"Клас", 40},   {"(О)рг.", 48},
    {"(О)сн.", 48},    {"Тип", 96},     {"X1", 60},         {"Y1", 60},     {"X2", 60},
    {"Y2", 60},        {"Кут", 44},     {"Висота", 56},     {"Діаметр", 60}, {"Швидкість", 72},
    {"Витрата", 64},   {"Т-ра", 48},    {"Т-ра НУ", 60},    {"Tну/T", 52},  {"Тиск", 60},
    {"Тиск НУ", 64},   {"P/Pну", 52},   {"О2", 40},         {"О2 НУ", 52},  {"Kкисн", 52},
    {"Місце відб.проб", 160}};
// This checks the titles alone. The length of kSourceColumns is a run-time value, so a column
// added there without a title would make buildControls read past the end of this array.
static_assert(std::size(kColumnTitles) == 26);

// The columns of each set, by position: both show 0, 1 and 13.
constexpr int kCoordinatesFirst = 2, kCoordinatesLast = 12, kParamsFirst = 14, kParamsLast = 25;

// The pictures of the two column sets: axes with a point, a gauge.
QIcon setIcon(bool coordinates) {
  return ToolIcon([coordinates](QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    if (coordinates) {
      p.drawLine(QPointF(4, 18), QPointF(19, 18));
      p.drawLine(QPointF(4, 18), QPointF(4, 3));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 60, 60));
      p.drawEllipse(QPointF(13, 9), 3, 3);
    } else {
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(3, 3, 16, 16));
      p.setPen(QPen(QColor(40, 110, 180), 2));
      p.drawLine(QPointF(11, 11), QPointF(16, 6));
    }
  });
}

}  // namespace

// The data sets are set up before the controls because the grid and toolbar are bound to them.
// Nothing is opened here.
TFormIstochn::TFormIstochn() : PageForm("FormIstochn") {
  SetCaption("Дані по джерелах викидів");
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  buildControls();
}

// The order of creation matters: the toolbar needs the grid, and the column-set buttons and menu
// need the toolbar's panel and popup as parents. The layout is filled at the very end to put the
// toolbar on top.
void TFormIstochn::buildControls() {
  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);

  DBGrid1 = new rt::ui::DBGrid(body, "DBGrid1");
  DBGrid1->SetDataSource(&DataSourceIstochn);
  for (std::size_t i = 0; i < kSourceColumns.size(); ++i)
    DBGrid1->addColumn(kSourceColumns[i], kColumnTitles[i].title, kColumnTitles[i].width);
  auto& cols = DBGrid1->Columns();
  // PROM_PL gets an ellipsis button, which leads to the same site dialog as a double click.
  cols[2].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  cols[3].PickList = {"1", "2", "3", "4", "5"};
  cols[4].PickList = {"О", "Н"};
  cols[5].PickList = {"О", "Н"};
  // These words must equal the ones compared in QueryIstochnMODELSetText letter for letter, or a
  // pick would leave MODEL unchanged.
  cols[6].PickList = {"Кругл. точк.", "Прям. точк.", "Лінійний", "Площинний"};
  cols[6].Alignment = rt::ui::ColumnAlign::Left;  // the model's kind, as text
  cols[23].PickList = {"3", "6", "15"};
  // Pick lists, button style and alignment were written straight into the columns, so the grid is
  // told to take them up.
  DBGrid1->columnsChanged();
  DBGrid1->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid1DblClick(); }); };
  DBGrid1->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { RunAction([this] { DBGrid1DblClick(); }); };
  // This handler just records a flag, so unlike the click handlers it is called without RunAction.
  DBGrid1->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGrid1KeyPress(); };

  // The captions of the filter list and their fields.
  std::vector<std::string> labels, fields;
  // Splits the pairs into two parallel lists, where a caption and its field share an index.
  for (const auto& [caption, field] : kSourceFilterFields) {
    labels.push_back(caption);
    fields.push_back(field);
  }
  // The toolbar works on the grid's rows or on the stored table through TabIstochn. It receives
  // the address of ChecksSuspended, the flag the post handlers test before checking a row. The
  // captions in filterRows have to occur among filterLabels.
  Tools = new GridToolbar(body, {.page = this,
                                 .grid = DBGrid1,
                                 .stored = &TabIstochn,
                                 .storedFolder = DataFolder::Dozvil,
                                 .leadingFields = 1,
                                 .storedLeadingFields = 1,
                                 .keyFields = {},
                                 .checksOff = &ChecksSuspended,
                                 .pasteRaisesFlag = false,
                                 .filterLabels = labels,
                                 .filterFields = fields,
                                 .filterRows = {"№ Джерела", "Організоване", "Основне"},
                                 .refusedText = "Помилка у фільтрі",
                                 .refusedTitle = "Не вдалося встановити фільтр",
                                 .renew = [this] { SpeedButtonRenewClick(); },
                                 .storedChanged = {},
                                 .suffix = {}});
  // The column sets: two buttons of one group and their popup items.
  SpeedButtonDimensions = rt::ui::makeSpeedButton(Tools->PanelCtrls, "SpeedButtonDimensions", "", setIcon(true));
  SpeedButtonDimensions->setToolTip(qs("координати"));
  SpeedButtonParams = rt::ui::makeSpeedButton(Tools->PanelCtrls, "SpeedButtonParams", "", setIcon(false));
  SpeedButtonParams->setToolTip(qs("параметри потоку"));
  auto* sets = new rt::ui::SpeedButtonGroup(this);
  for (QToolButton* b : {SpeedButtonDimensions, SpeedButtonParams}) {
    b->setIconSize(QSize(22, 22));
    sets->add(b);
  }
  // Marks the button without hiding any column, since setChecked emits no click. All columns
  // therefore stay visible until SetupFilterFields applies the set.
  SpeedButtonDimensions->setChecked(true);
  auto* gap = new QWidget(Tools->PanelCtrls);
  gap->setFixedWidth(8);
  Tools->addControl(gap);
  Tools->addControl(SpeedButtonDimensions);
  Tools->addControl(SpeedButtonParams);
  OnClick(SpeedButtonDimensions, [this] { SpeedButtonDimensionsClick(); });
  OnClick(SpeedButtonParams, [this] { SpeedButtonParamsClick(); });

  PPCols = new QMenu(qs("Стовпчики"), Tools->PopupMenuCtrls);
  PPCols->setObjectName("PPCols");
  PPCols->menuAction()->setObjectName("PPColsItem");
  Tools->PopupMenuCtrls->insertMenu(Tools->PPFilter, PPCols);
  auto* SetItems = new QActionGroup(PPCols);
  PPColsDimensions = rt::ui::addRadioItem(PPCols, SetItems, "PPColsDimensions", "Координати", true);
  PPColsParams = rt::ui::addRadioItem(PPCols, SetItems, "PPColsParams", "Параметри потоку");
  PPColsDimensions->setIcon(setIcon(true));
  PPColsParams->setIcon(setIcon(false));
  PPCols->menuAction()->setIcon(PPColsDimensions->icon());
  // The triggered signal comes from a user's choice and not from setChecked, so the synchronising
  // in OnPopup below does not switch columns.
  connect(PPColsDimensions, &QAction::triggered, this, [this] { RunAction([this] { PPColsDimensionsClick(); }); });
  connect(PPColsParams, &QAction::triggered, this, [this] { RunAction([this] { PPColsParamsClick(); }); });
  // The speed buttons do not update the menu when clicked, so its mark and icon are brought in
  // line each time the popup opens.
  Tools->OnPopup = [this] {
    const bool coordinates = SpeedButtonDimensions->isChecked();
    (coordinates ? PPColsDimensions : PPColsParams)->setChecked(true);
    PPCols->menuAction()->setIcon((coordinates ? PPColsDimensions : PPColsParams)->icon());
  };

  // The toolbar above the grid, the page's buttons below it.
  auto* bottom = new QWidget(body);
  bottom->setObjectName("PanelBottom");
  auto* h = new QHBoxLayout(bottom);
  h->setContentsMargins(0, 0, 0, 0);
  h->addStretch(1);
  BitBtn2 = MakeButton(bottom, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtn1 = MakeButton(bottom, "BitBtn1", "Експортувати до Калдор", [this] { BitBtn1Click(); });
  BitBtnApply = MakeButton(bottom, "BitBtnApply", "Зберегти");
  BindSave(BitBtnApply);
  for (QPushButton* b : {BitBtn2, BitBtn1, BitBtnApply}) {
    // Each button is 16 pixels wider than its hint, so a hint of 120 gives a minimum of 136.
    b->setMinimumWidth(b->sizeHint().width() + 16);
    h->addWidget(b);
  }
  v->addWidget(Tools->PanelCtrls);
  // The stretch factor gives the grid all the spare height.
  v->addWidget(DBGrid1, 1);
  v->addWidget(bottom);
}

// Shows one set and hides the other. Positions 2 to 12 run from PROM_PL to L and positions 14 to
// 25 from NSPEED to SAMPL; 0, 1 and 13 are not touched. The coordinates view thus has 14 columns
// and the flow view 15.
void TFormIstochn::showColumnSet(bool coordinates) {
  auto& cols = DBGrid1->Columns();
  for (int i = kCoordinatesFirst; i <= kCoordinatesLast; ++i) cols[static_cast<std::size_t>(i)].Visible = coordinates;
  for (int i = kParamsFirst; i <= kParamsLast; ++i) cols[static_cast<std::size_t>(i)].Visible = !coordinates;
  DBGrid1->columnsChanged();
}

void TFormIstochn::SpeedButtonDimensionsClick() { showColumnSet(true); }
void TFormIstochn::SpeedButtonParamsClick() { showColumnSet(false); }

// A menu choice also presses the matching speed button, which is the state OnPopup reads. The
// click handler is called directly because setChecked does not trigger it.
void TFormIstochn::PPColsDimensionsClick() {
  PPCols->menuAction()->setIcon(PPColsDimensions->icon());
  SpeedButtonDimensions->setChecked(true);
  SpeedButtonDimensionsClick();
}

// Same steps as for the coordinates item, with the flow set's button and icon.
void TFormIstochn::PPColsParamsClick() {
  PPCols->menuAction()->setIcon(PPColsParams->icon());
  SpeedButtonParams->setChecked(true);
  SpeedButtonParamsClick();
}

void TFormIstochn::SetupFilterFields() {
  const auto& cols = DBGrid1->Columns();
  // Columns 12 and 14 belong to different sets, so seeing both means no set has been applied yet.
  // On later entries one of them is hidden, and the set the user chose is kept.
  if (cols[12].Visible && cols[kParamsFirst].Visible) {
    SpeedButtonDimensions->setChecked(true);
    showColumnSet(true);
  }
  Tools->SetupFilterFields();
}

}  // namespace prep
