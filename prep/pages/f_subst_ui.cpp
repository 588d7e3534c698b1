// The controls of the substances page.
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_subst.h"
#include "prep/pages/subst_rules.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

namespace {

// Captions over the columns of a grid without a title row: each label spans
// its columns and follows their widths and the grid's scrolling. A label of
// the upper band heads the lower-band labels under it; a lower-band label
// with nothing above it takes the whole height, its text at the bottom.
class ColumnLabels : public QWidget {
 public:
  struct Item {
    const char* name;
    std::string text;
    int first, last;
    bool upper = false;
  };

  ColumnLabels(QWidget* parent, const char* name, rt::ui::DBGrid* grid, std::vector<Item> items, bool wrap)
      : QWidget(parent), grid_(grid), items_(std::move(items)) {
    setObjectName(name);
    for (const Item& item : items_) {
      QLabel* l = rt::ui::makeLabel(this, item.name, item.text);
      l->setWordWrap(wrap);
      l->setAlignment(Qt::AlignHCenter | (item.upper ? Qt::AlignTop : Qt::AlignBottom));
      l->setFrameShape(wrap ? QFrame::NoFrame : QFrame::Box);
      labels_.push_back(l);
    }
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { place(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  }

  void place() {
    QHeaderView* h = grid_->horizontalHeader();
    const int left = grid_->frameWidth() + (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0);
    auto span = [&](const Item& item) {
      const int x = left + h->sectionViewportPosition(item.first);
      int w = 0;
      for (int c = item.first; c <= item.last; ++c) w += h->sectionSize(c);
      return std::pair{x, w};
    };
    int upper = 0, lower = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const int need = labels_[i]->heightForWidth(std::max(1, span(items_[i]).second));
      const int height = need > 0 ? need : labels_[i]->sizeHint().height();
      (items_[i].upper ? upper : lower) = std::max(items_[i].upper ? upper : lower, height);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const auto [x, w] = span(items_[i]);
      const Item& item = items_[i];
      bool headed = false;
      for (const Item& u : items_)
        if (u.upper && u.first <= item.last && item.first <= u.last) headed = true;
      if (item.upper)
        labels_[i]->setGeometry(x, 0, w, upper);
      else if (headed)
        labels_[i]->setGeometry(x, upper, w, lower);
      else
        labels_[i]->setGeometry(x, 0, w, upper + lower);
    }
    if (height() != upper + lower) setFixedHeight(upper + lower);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void showEvent(QShowEvent*) override { place(); }

 private:
  rt::ui::DBGrid* grid_;
  std::vector<Item> items_;
  std::vector<QLabel*> labels_;
};

// The grid's columns as the user sees them with both view toggles up.
const std::vector<GridColumn> kColumns = {
    {"SUBST", "Код", 48},       {"GR_OBLIK", "Код 2ТП", 56},  {"NAME_SUBST", "Назва речовини", 280},
    {"GR_NORM", "Група нормування", 170}, {"KAT", "Кат.", 24}, {"HAZ_CLASS", "Кл.Неб.", 28},
    {"PDK", "ГДК", 64},         {"OBUV", "ОБУВ", 64},         {"POROG", "Порог.викид", 60},
    {"RASHOD1", "від", 64},     {"RASHOD2", "до", 64},        {"GDV", "мг/м3", 60},
    {"QUAL", "Норм.якості", 60}, {"BG", "Фонова конц.", 60},  {"AVYEAR", "с/річ. конц.", 60},
    {"MAXC", "Макс.раз.конц.", 60},
};

const QColor kReadOnlyGrey(238, 238, 238);

}  // namespace

TFormSubst::TFormSubst() : PageForm("FormSubst") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  buildControls();
  setupQueries();
  showColumns();
  LabelCaution3k->hide();
}

void TFormSubst::buildControls() {
  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(4, 4, 4, 4);

  // The heading with the saving and the table commands.
  auto* top = new QHBoxLayout();
  LabelTitle = rt::ui::makeLabel(body, "LabelTitle", "Речовини, присутні у викидах об'єкта");
  rt::ui::setFontStyle(LabelTitle, true);
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  BindSave(BitBtnApply);
  BitBtn1 = MakeButton(body, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  BitBtn2 = MakeButton(body, "BitBtn2", "Експортувати до Калдор", [this] { ButtonExportKaldorClick(); });
  top->addWidget(LabelTitle);
  top->addStretch(1);
  top->addWidget(BitBtn1);
  top->addWidget(BitBtn2);
  top->addWidget(BitBtnApply);
  v->addLayout(top);

  // The name rules and the rules of the 3000 groups; below them the
  // automatic update of the names and the view toggles, so that each row
  // fits the page at the program's usual width.
  auto* commands = new QHBoxLayout();
  auto toggle = [&](const char* name, const char* caption, void (TFormSubst::*handler)()) {
    auto* b = rt::ui::make<QToolButton>(body, name);
    b->setText(qs(caption));
    b->setCheckable(true);
    b->setAutoRaise(false);
    connect(b, &QToolButton::clicked, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
    return b;
  };
  SpeedButtonT9 = toggle("SpeedButtonT9", "Показати дані для т.9.х", &TFormSubst::SpeedButtonT9Click);
  SpeedButtonExcl = toggle("SpeedButtonExcl", "Показати виключення", &TFormSubst::SpeedButtonExclClick);
  auto ruleList = [&](const char* name) {
    auto* c = rt::ui::make<QComboBox>(body, name);
    for (const auto& label : subst::kNameRules) c->addItem(qs(label));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(c, &QComboBox::activated, this, [this] { RunAction([this] { SaveOptions(); }); });
    return c;
  };
  ComboBoxName = ruleList("ComboBoxName");
  ComboBoxNameNorm = ruleList("ComboBoxNameNorm");
  ButtonCurrent = MakeButton(body, "ButtonCurrent", "Оновити поточну", [this] { ButtonCurrentClick(); });
  ButtonAll = MakeButton(body, "ButtonAll", "Оновити всі", [this] { ButtonAllClick(); });
  ButtonRCurrent = MakeButton(body, "ButtonRCurrent", "Оновити поточну", [this] { ButtonRCurrentClick(); });
  ButtonRAll = MakeButton(body, "ButtonRAll", "Оновити всі", [this] { ButtonRAllClick(); });
  ButtonSet3000 = MakeButton(body, "ButtonSet3000", "(3000)", [this] { ButtonSet3000Click(); });
  ButtonSet3000->setToolTip(qs("Встановити код 3000 для всіх р-н з кодом 3001 та 3002"));
  ButtonSetGrNorm = MakeButton(body, "ButtonSetGrNorm", "Для 3000 обрати 1 групу", [this] { ButtonSetGrNormClick(); });
  ButtonExcl = MakeButton(body, "ButtonExcl", "Оновити всі виключення", [this] { ButtonExclClick(); });
  CheckBoxAuto = rt::ui::make<QCheckBox>(body, "CheckBoxAuto", qs("Автоматично оновлювати всі назви речовин для т.9.х"));
  CheckBoxAuto3k = rt::ui::make<QCheckBox>(body, "CheckBoxAuto3k", qs("Автом. 1 гр. для 3000"));
  connect(CheckBoxAuto, &QCheckBox::clicked, this, [this] { RunAction([this] { SaveOptions(); }); });
  connect(CheckBoxAuto3k, &QCheckBox::clicked, this, [this] { RunAction([this] { CheckBoxAuto3kClick(); }); });
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxName, ButtonCurrent, ButtonAll, ComboBoxNameNorm,
                                                    ButtonRCurrent, ButtonRAll})
    commands->addWidget(w);
  commands->addSpacing(12);
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonSet3000, ButtonSetGrNorm, ButtonExcl, CheckBoxAuto3k})
    commands->addWidget(w);
  commands->addStretch(1);
  v->addLayout(commands);
  auto* options = new QHBoxLayout();
  options->addWidget(CheckBoxAuto);
  options->addStretch(1);
  options->addWidget(SpeedButtonT9);
  options->addWidget(SpeedButtonExcl);
  v->addLayout(options);

  // The three choices of the settings that nothing reads: held, never shown.
  RadioButton3konly = rt::ui::make<QRadioButton>(body, "RadioButton3konly", qs("Суспендовані разом"));
  RadioButton309 = rt::ui::make<QRadioButton>(body, "RadioButton309", qs("Як в Наказі 309"));
  RadioButtonSame = rt::ui::make<QRadioButton>(body, "RadioButtonSame", qs("Ті ж назви речовин"));
  auto* choice = new QButtonGroup(this);
  for (QRadioButton* r : {RadioButton3konly, RadioButton309, RadioButtonSame}) {
    choice->addButton(r);
    r->hide();
    connect(r, &QRadioButton::clicked, this, [this] { RunAction([this] { SaveOptions(); }); });
  }

  // The grid without a title row, its headings and hints above it.
  DBNavigator1 = MakeNavigator(body, "DBNavigator1", &DSourceSubst);
  DBGridNostra = MakeGrid(body, "DBGridNostra", &DSourceSubst, kColumns);
  DBGridNostra->SetOptions(DBGridNostra->Options() & ~rt::ui::dgTitles);
  DBGridNostra->Columns()[3].Alignment = rt::ui::ColumnAlign::Left;  // a group's name, or the marks
  DBGridNostra->Columns()[4].PickList = subst::kCategoryNames;
  DBGridNostra->Columns()[4].Alignment = rt::ui::ColumnAlign::Center;
  DBGridNostra->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGridNostraDblClick(); }); };
  DBGridNostra->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) {
    RunAction([this] { DBGridNostraDblClick(); });
  };
  auto* hints = new ColumnLabels(
      body, "PanelHints", DBGridNostra,
      {{"LabelHintNorm",
        "Група нормування \"Cуспендовані тверді частинки недиференційовані за складом\" НЕ визначається "
        "автоматично, в т.ч. для речовин з кодом 3000",
        3, 8},
       {"LabelHintRange", "N...0 - від N і більше 0...N - не більше N  N1...N2 - від N1 до N2", 9, 11},
       {"LabelHintQual",
        "Не заповнюються для об'єктів 3 групи або за відсутності даних (такі рядки, якщо не задано ОБУВ/ГДК, не "
        "увійдуть до т.5.3)",
        12, 15}},
      true);
  auto* headings = new ColumnLabels(body, "PanelHeadings", DBGridNostra,
                                    {{"LabelSubst", "Код", 0, 0},
                                     {"LabelOblik", "Код 2ТП", 1, 1},
                                     {"LabelName", "Назва речовини", 2, 2},
                                     {"LabelNorm", "Група нормування", 3, 3},
                                     {"LabelKat", "К\nа\nт.", 4, 4},
                                     {"LabelHaz", "К\nл.\nН\nе\nб.", 5, 5},
                                     {"LabelPdk", "ГДК\nмг/м3", 6, 6},
                                     {"LabelObuv", "ОБУВ\nмг/м3", 7, 7},
                                     {"LabelPorog", "Порог.\nвикид\nт/рік", 8, 8},
                                     {"LabelLimits", "Нормативи \nграничнодопустимих\nвикидів", 9, 11, true},
                                     {"LabelRange", "масова витрата\n( г/год ... г/год)", 9, 10},
                                     {"LabelGdv", "мг/м3", 11, 11},
                                     {"LabelQual", "Норм.\nякості\nат.пов.\nмг/м3", 12, 12},
                                     {"LabelBg", "Фонова\nконц.\nмг/м3", 13, 13},
                                     {"LabelAvYear", "с/річ.\nконц.\nмг/м3", 14, 14},
                                     {"LabelMaxC", "Макс.\nраз.\nконц.\nмг/м3", 15, 15}},
                                    false);
  v->addWidget(DBNavigator1, 0, Qt::AlignLeft);
  v->addWidget(hints);
  auto* table = new QVBoxLayout();
  table->setSpacing(0);
  table->addWidget(headings);
  table->addWidget(DBGridNostra, 1);
  v->addLayout(table, 1);
  LabelCaution3k = rt::ui::makeLabel(body, "LabelCaution3k", "Увага: для жодної з речовин з кодом 3000 не обрано групу нормування?!");
  rt::ui::SetFontColor(LabelCaution3k, Qt::red);
  rt::ui::setFontStyle(LabelCaution3k, true);
  v->addWidget(LabelCaution3k);

  // The reference list that the pick lends to the pick-from-list dialog.
  DBGridCh = new rt::ui::DBGrid(this, "DBGridCh");
  DBGridCh->SetDataSource(&DSourceSubstCh);
  DBGridCh->addColumn("SUBST", "Код", 56);
  DBGridCh->addColumn("NAME_SUBST", "Назва", 320);
  DBGridCh->addColumn("GR_OBLIK", "2-ТП", 56);
  DBGridCh->addColumn("NAME_UKR", "Назва 2-ТП", 320);
  DBGridCh->SetOptions(DBGridCh->Options() & ~rt::ui::dgEditing);
  DBGridCh->ReadOnly = true;
  DBGridCh->hide();
}

void TFormSubst::showColumns() {
  const bool t9 = SpeedButtonT9->isChecked();
  const bool excl = SpeedButtonExcl->isChecked();
  auto& columns = DBGridNostra->Columns();
  const char* names[][2] = {{"SUBST", "SUBST_GR"}, {"GR_OBLIK", "GR_OBLIK_GR"}, {"NAME_SUBST", "NAME_SUBST_GR"}};
  for (int c = 0; c < 3; ++c) {
    columns[static_cast<std::size_t>(c)].FieldName = names[c][t9 ? 1 : 0];
    columns[static_cast<std::size_t>(c)].ButtonStyle = t9 ? rt::ui::ColumnButton::Auto : rt::ui::ColumnButton::Ellipsis;
  }
  columns[0].ReadOnly = !t9;
  columns[0].Color = t9 ? QColor() : kReadOnlyGrey;
  columns[3].FieldName = excl ? "EXCL" : "GR_NORM";
  columns[3].PickList = excl ? std::vector<std::string>{} : subst::kStandardsGroups;
  DBGridNostra->columnsChanged();
  ComboBoxNameNorm->setVisible(t9);
  ButtonRCurrent->setVisible(t9);
  ButtonRAll->setVisible(t9);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxName, ButtonCurrent, ButtonAll, ButtonSet3000})
    w->setVisible(!t9);
  ButtonExcl->setVisible(excl);
  ButtonSetGrNorm->setVisible(!excl);
  CheckBoxAuto3k->setVisible(!excl);
}

void TFormSubst::SpeedButtonT9Click() { showColumns(); }

void TFormSubst::SpeedButtonExclClick() { showColumns(); }

void TFormSubst::CheckBoxAuto3kClick() {
  SpeedButtonExcl->setChecked(false);
  showColumns();
  SaveOptions();
}

}  // namespace prep
