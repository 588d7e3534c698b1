// The controls of the sources-of-release page: the heading, the grid of
// twelve columns and the page's buttons below it.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/emissions/f_istvid.h"
#include "prep/emissions/keycolumns.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/formgrid.h"

namespace prep {

namespace {

// The titles and widths of the grid's columns, in the order of
// kReleaseColumns.
const std::vector<GridColumn> kColumns = {
    {"CODE_PUS", "Код дж.", 56},      {"NAME_PUS", "Назва дж. виділення", 220}, {"PROM_PL", "Пр.м.", 48},
    {"TCODE", "Вир-во", 56},          {"VENT", "Код в/с", 56},                  {"ISTOCHN", "Дж.вик.", 56},
    {"RASHOD", "Об'єм ПГПС", 80},     {"T", "Темп-ра", 60},                     {"ND", "Діаметр", 60},
    {"NSPEED", "Швидкість", 70},      {"SAMPL", "Місце відбору проб", 160},     {"QUON_PUS", "К-сть", 48}};

}  // namespace

// The data sets are set up before the controls, because buildControls binds the grid to
// DSourceIstVid.
TFormIstVid::TFormIstVid() : PageForm("FormIstVid") {
  SetCaption("Дані по джерелах виділення");
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  buildControls();
}

// Builds the page from top to bottom: heading, toolbar, grid, buttons. The grid is created before
// the toolbar, whose setup takes the DBGrid1 pointer, but is added to the layout after it; the
// order of the addWidget calls decides what stands above what.
void TFormIstVid::buildControls() {
  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  LabelTitle = MakeHeading(body, "LabelTitle", "Дані по джерелах виділення");
  v->addWidget(LabelTitle);

  DBGrid1 = MakeGrid(body, "DBGrid1", &DSourceIstVid, kColumns);
  auto& cols = DBGrid1->Columns();
  // The numbers are zero-based positions in kColumns: 2, 3 and 5 are PROM_PL, TCODE and ISTOCHN.
  // Moving a column in kColumns means changing these numbers too.
  for (int c : {2, 3, 5}) cols[static_cast<std::size_t>(c)].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  // Positions 0, 4 and 5 are CODE_PUS, VENT and ISTOCHN, the same three fields the toolbar below
  // gets as keyFields, so the coloured columns and the key must change together.
  for (int c : {0, 4, 5}) cols[static_cast<std::size_t>(c)].Color = kKeyCream;
  // The columns were edited in place through a reference, so the grid is told of it once both
  // loops are done.
  DBGrid1->columnsChanged();
  rt::ui::fitColumnsToTitles(DBGrid1);
  // A double click and a column's pick button lead to one handler, which gets no column from
  // either of them.
  DBGrid1->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid1DblClick(); }); };
  DBGrid1->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { RunAction([this] { DBGrid1DblClick(); }); };
  DBGrid1->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGrid1KeyPress(); };
  // The toolbar above the grid; the filter labels stand for the columns by
  // their positions, and a column paste silences the page's checks too.
  Tools = new GridToolbar(body, {.page = this,
                                 .grid = DBGrid1,
                                 .stored = &TabIstVidAdd,
                                 .storedFolder = DataFolder::Dozvil,
                                 .leadingFields = 4,
                                 .storedLeadingFields = 4,
                                 .keyFields = {"CODE_PUS", "VENT", "ISTOCHN"},
                                 .checksOff = &Filling,
                                 .pasteRaisesFlag = true,
                                 .filterLabels = kReleaseFilterLabels,
                                 .filterFields = {},
                                 .filterRows = {"№ джерела виділення", "Виробництво", "Вентсистема", "№ джерела викиду"},
                                 .refusedText = "Не вдалося встановити фільтр",
                                 .refusedTitle = "Помилка у фільтрі",
                                 .renew = [this] { SpeedButtonRenewClick(); },
                                 .storedChanged = {},
                                 .suffix = {}});
  v->addWidget(Tools->PanelCtrls);
  // The stretch of 1 gives the grid the height left over by the heading, the toolbar and the
  // buttons.
  v->addWidget(DBGrid1, 1);

  auto* bottom = new QHBoxLayout();
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtn1 = MakeButton(body, "BitBtn1", "Експортувати до Калдор", [this] { BitBtn1Click(); });
  ButtonNamesToIst = MakeButton(body, "ButtonNamesToIst", "Перенести до дж.вик.", [this] { ButtonNamesToIstClick(); });
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  // This button is made without a click handler of its own; BindSave attaches the saving.
  BindSave(BitBtnApply);
  // The stretch comes before the buttons and so pushes them to the right edge.
  bottom->addStretch(1);
  for (QPushButton* b : {BitBtn2, BitBtn1, ButtonNamesToIst, BitBtnApply}) {
    // Leaves 16 pixels beyond the size the caption asks for: a hint of 120 gives a minimum of 136.
    b->setMinimumWidth(b->sizeHint().width() + 16);
    bottom->addWidget(b);
  }
  v->addLayout(bottom);
}

}  // namespace prep
