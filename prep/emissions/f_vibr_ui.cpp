// The controls of the emissions page: the heading with its buttons, the
// grid-editing toolbar, the totals strip, the grid of twenty columns, the
// notes below it and the hidden list of the sources of release that the
// pick dialog borrows.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "prep/emissions/f_vibr.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/formgrid.h"

namespace prep {

using rt::ui::qs;

namespace {

// The main grid's columns, by index.
const std::vector<GridColumn> kEmissionColumns = {
    {"CODE_PUS", "Дж.вид.", 52},
    {"VENT", "В/с-ма", 48},
    {"ISTOCHN", "Дж.вик.", 52},
    {"SUBST", "Речовина", 60},
    {"MAX_FC", "Конц.д.вд", 68},
    {"V_PUS_05", "г/с д.вид.", 72},
    {"V_PUS_KG", "кг/год вд.", 76},
    {"FC_", "Конц.", 60},
    {"FC", "Конц.О2", 64},
    {"VIBR_05", "Визн.г/с", 68},
    {"V_05_KG", "В.кг/год", 72},
    {"V_05_TG", "Визн.т/р", 68},
    {"V_F_GS", "Факт.г/с", 68},
    {"VIBR_GOD", "Факт.т/р", 68},
    {"V_PT_GS", "Пот.г/с", 64},
    {"V_PT_TG", "Пот.т/р", 64},
    {"EXCL", "Виключити з табл.", 120},
    {"NAME_PUS", "Джерело виділення", 160},
    {"NAME_IST", "Джерело викиду", 160},
    {"NAME_SUBST", "Речовина", 160},
};
// Columns 17 to 19, NAME_PUS, NAME_IST and NAME_SUBST, start right after ColExcl (16). A column
// added or moved in the list above must be followed here, in VibrColumn and in the bare indexes
// used by buildControls.
constexpr int kHiddenFrom = 17;

// The strip's columns.
const std::vector<GridColumn> kTotalColumns = {
    {"ISTOCHN", "Дж.вик.", 52},
    {"SUBST", "Речовина", 60},
    {"NAME_SUBST", "Назва речовини", 200},
    {"FC_", "Конц.", 60},
    {"FC", "Конц.О2", 64},
    {"VIBR_05", "Визн.г/с", 68},
    {"V_05_KG", "В.кг/год", 72},
    {"V_05_TG", "Визн.т/р", 68},
    {"V_F_GS", "Факт.г/с", 68},
    {"VIBR_GOD", "Факт.т/р", 68},
    {"V_PT_GS", "Пот.г/с", 64},
    {"V_PT_TG", "Пот.т/р", 64},
    {"EXCL", "Виключити з табл.", 120},
};

// Cell colours: the keys light grey, the concentration at the source of
// release pale cyan, the determined emissions pale green.
const QColor kKeyColour(238, 238, 238);
const QColor kReleaseColour(213, 255, 255);
const QColor kDeterminedColour(239, 255, 239);

// Neighbouring literals without a comma between them join into one string, so this array holds
// four notes; a lost comma would silently merge two of them.
const char* const kNotes[] = {
    "Для перегляду та редагування правил заповнення таблиці див. меню Сервіс - Правила переносу даних",
    "Викиди на джерелі викиду розбиті по джерелам виділення. Сума цих часткових викидів дає викид на джерелі викиду "
    "(див. верхній рядок).",
    "Концентрація на дж.викиду розраховуєтья за обраним методом або переноситься з джерела виділення (якщо воно одне) "
    "залежно від налаштувань.",
    "Ця концентрація на джерелі викиду також умовно розбита на джерела виділення (ці значення можуть не співпадати з "
    "даними Калдор, оскільки є розрахованими)",
};

}  // namespace

// The data sets are set up first because the grids and the toolbar made by buildControls are bound
// to the form's own data sources and to TabVibr.
TFormVibr::TFormVibr() : PageForm("FormVibr") {
  SetCaption("Розподіл викидів по джерелах");
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  buildControls();
}

// Builds the page from top to bottom: heading, buttons, toolbar, totals strip, main grid, notes.
// Creation order differs from layout order in one place: DBGrid1 is made early for the toolbar but
// enters the layout only after the strip.
void TFormVibr::buildControls() {
  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);

  // The heading on a row of its own, the page's buttons below it: side by
  // side they do not fit the page's width at the main window's usual size.
  LabelTitle = rt::ui::makeLabel(body, "LabelTitle", "Розподіл викидів по джерелах");
  rt::ui::setFontStyle(LabelTitle, true);
  rt::ui::SetFontColor(LabelTitle, QColor(0, 0, 128));
  v->addWidget(LabelTitle);
  auto* head = new QHBoxLayout();
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  // The button is made without a click handler; BindSave ties it to saving, together with Ctrl+S.
  BindSave(BitBtnApply);
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtn1 = MakeButton(body, "BitBtn1", "Експортувати до Калдор", [this] { ButtonExportKaldorClick(); });
  for (QPushButton* b : {BitBtnApply, BitBtn2, BitBtn1}) {
    b->setMinimumWidth(b->sizeHint().width() + 16);
    head->addWidget(b);
  }
  head->addStretch(1);
  v->addLayout(head);

  // The grid before the toolbar that is bound to it.
  DBGrid1 = MakeGrid(body, "DBGrid1", &DSourceVibr, kEmissionColumns);
  // The columns are changed in place through this reference and addressed by index, so the indexes
  // must match the order of kEmissionColumns.
  auto& cols = DBGrid1->Columns();
  for (int c = ColCodePus; c <= ColSubst; ++c) cols[static_cast<std::size_t>(c)].Color = kKeyColour;
  // Index 4 is MAX_FC; 9 and 11 below are VIBR_05 and V_05_TG. V_05_KG at 10, between them, keeps
  // the default colour.
  cols[4].Color = kReleaseColour;
  cols[9].Color = kDeterminedColour;
  cols[11].Color = kDeterminedColour;
  // A click on the ellipsis reaches DBGrid1EditButtonClick, which fills the cell from its g/s
  // field: 0.5 g/s in V_PUS_05 gives 1.8 in V_PUS_KG. V_05_KG is filled from VIBR_05 the same way.
  cols[ColVPusKg].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  cols[ColV05Kg].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  // The name fields are written by the pick lists together with their codes, so they are not typed
  // in here.
  for (std::size_t c = kHiddenFrom; c < cols.size(); ++c) {
    cols[c].Visible = false;
    cols[c].ReadOnly = true;
  }
  DBGrid1->columnsChanged();
  rt::ui::fitColumnsToTitles(DBGrid1);
  DBGrid1->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid1DblClick(); }); };
  // The key is captured by reference so that the zero DBGrid1KeyDown stores for a handled Enter
  // gets back to the grid.
  DBGrid1->OnKeyDown = [this](rt::ui::DBGrid&, int& key, Qt::KeyboardModifiers shift) {
    RunAction([&] { DBGrid1KeyDown(key, shift); });
  };
  DBGrid1->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column& column) {
    RunAction([&] { DBGrid1EditButtonClick(column); });
  };

  // Two parallel lists: the caption at a position belongs to the field at the same position.
  std::vector<std::string> labels, fields;
  for (const auto& [caption, field] : kEmissionFilterFields) {
    labels.push_back(caption);
    fields.push_back(field);
  }
  // The toolbar shares state with the page. It gets the address of ChecksSuspended, and while that
  // flag is set the checks before and after a post are skipped. Its renew command comes back to
  // SpeedButtonRenewClick, and storedChanged remakes VIBRS.DB after a run that wrote VIBR.DB
  // directly, past SaveChanges.
  Tools = new GridToolbar(body, {.page = this,
                                 .grid = DBGrid1,
                                 .stored = &TabVibr,
                                 .storedFolder = DataFolder::Dozvil,
                                 .leadingFields = 6,
                                 .storedLeadingFields = 6,
                                 .keyFields = {},
                                 .checksOff = &ChecksSuspended,
                                 .pasteRaisesFlag = false,
                                 .filterLabels = labels,
                                 .filterFields = fields,
                                 .filterRows = {"№ Джерела виділення", "№ Джерела викиду", "Код речовини"},
                                 .refusedText = "Помилка у фільтрі",
                                 .refusedTitle = "Не вдалося встановити фільтр",
                                 .renew = [this] { SpeedButtonRenewClick(); },
                                 .storedChanged = [this] { RebuildTotals(); },
                                 .suffix = {}});
  v->addWidget(Tools->PanelCtrls);

  // The totals of the current row's source and substance.
  auto* strip = new QHBoxLayout();
  auto* captions = new QVBoxLayout();
  captions->setSpacing(0);
  // Only the first pair names its type; the bare braces after it take their type from it, so the
  // first entry must keep std::pair.
  for (const auto& [name, text] : {std::pair{"Label2", "Всього по"}, {"Label3", "джерелу"}, {"Label4", "викидів :"}})
    captions->addWidget(rt::ui::makeLabel(body, name, text));
  CheckBoxTotal = rt::ui::make<QCheckBox>(body, "CheckBoxTotal");
  // Ticked before the handler is attached, so building the page does not run CheckBoxTotalClick.
  CheckBoxTotal->setChecked(true);
  OnClick(CheckBoxTotal, [this] { CheckBoxTotalClick(); });
  captions->addWidget(CheckBoxTotal);
  strip->addLayout(captions);
  DBGrid2 = MakeGrid(body, "DBGrid2", &DSourceVibrs, kTotalColumns);
  // The totals are derived from VIBR.DB and made again after every save, so a value typed here
  // could not last.
  for (auto& c : DBGrid2->Columns()) c.ReadOnly = true;
  DBGrid2->columnsChanged();
  rt::ui::fitColumnsToTitles(DBGrid2);
  DBGrid2->ReadOnly = true;
  // The titles, one row and the scroll bar of the columns beyond the width.
  DBGrid2->setFixedHeight(DBGrid2->horizontalHeader()->sizeHint().height() +
                          DBGrid2->verticalHeader()->defaultSectionSize() +
                          DBGrid2->horizontalScrollBar()->sizeHint().height() + 2 * DBGrid2->frameWidth() + 2);
  strip->addWidget(DBGrid2, 1);
  v->addLayout(strip);

  // The main grid alone has a stretch factor in this column, so it takes the spare height when the
  // window grows.
  v->addWidget(DBGrid1, 1);
  for (std::size_t i = 0; i < std::size(kNotes); ++i) {
    const std::string name = "LabelNote" + std::to_string(i + 1);
    QLabel* note = rt::ui::makeLabel(body, name.c_str(), kNotes[i]);
    // Without wrapping, a long note would force the page to be at least as wide as its text.
    note->setWordWrap(true);
    v->addWidget(note);
  }

  // The sources of release as the pick dialog shows them.
  DBGridCh = MakeGrid(body, "DBGridCh", &DSourceIstIst,
                      {{"CODE_PUS", "Код", 52},
                       {"NAME_PUS", "Джерело виділення", 220},
                       {"VENT", "В/с-ма", 52},
                       {"ISTOCHN", "Код", 52},
                       {"NAME_IST", "Джерело викиду", 220}});
  DBGridCh->ReadOnly = true;
  // This grid is in no layout. Unless hidden explicitly, it would appear with its parent, on top
  // of the other controls; pickRelease passes it to the pick dialog.
  DBGridCh->hide();
}

// The captions, fields and preset rows were handed over when the toolbar was constructed, so Tools
// must already exist here.
void TFormVibr::SetupFilterFields() { Tools->SetupFilterFields(); }

}  // namespace prep
