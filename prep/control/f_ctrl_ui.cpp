// The controls of the proposals-and-control page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/control/f_ctrl.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

TFormCtrl::TFormCtrl() : PageForm("FormCtrl") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();

  QWidget* body = nullptr;
  QVBoxLayout* top = MakeBody(body);
  top->setContentsMargins(2, 2, 2, 2);
  auto* header = new QHBoxLayout();
  LabelTitle = MakeHeading(body, "LabelTitle", "Пропозиції, порівняльна характеристика, контроль");
  SpeedButtonTab = MakeButton(body, "SpeedButtonTab", "Редагування вихідних таблиць вручну");
  SpeedButtonTab->setCheckable(true);
  // Only a click changes the mode; OpenPage sets the button from the options
  // and applies the mode itself.
  OnClick(SpeedButtonTab, [this] { SpeedButtonTabClick(); });
  BitBtnTabRe = MakeButton(body, "BitBtnTabRe", "Сформувати заново дані вихідних таблиць", [this] { BitBtnTabReClick(); });
  rt::ui::SetFontColor(BitBtnTabRe, QColor(0, 128, 0));
  BitBtnTabRe->setVisible(false);
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  BitBtnApply->setMinimumWidth(BitBtnApply->sizeHint().width() + 16);
  BindSave(BitBtnApply);
  // The heading on a row of its own, the commands under it on the right:
  // each caption whole at the usual window width.
  top->addWidget(LabelTitle);
  header->addStretch(1);
  header->addWidget(SpeedButtonTab);
  header->addWidget(BitBtnTabRe);
  header->addWidget(BitBtnApply);
  top->addLayout(header);

  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  top->addWidget(PageControl1, 1);
  const auto sheet = [this](QWidget*& tab, const char* name, const char* caption) {
    tab = rt::ui::make<QWidget>(nullptr, name);
    PageControl1->addTab(tab, qs(caption));
  };
  sheet(TabSheet4, "TabSheet4", "Пропозиції та контроль");
  sheet(TabSheet1, "TabSheet1", "Тех. нормативи");
  sheet(TabSheet8, "TabSheet8", "т. 8.1");
  sheet(TabSheet9, "TabSheet9", "т. 9.1 / 9.2");
  sheet(TabSheet12, "TabSheet12", "т. 12.1");
  buildProposalsSheet();

  buildStandardsSheet();

  CheckBox8Subst = makeOption(TabSheet8, "CheckBox8Subst", "+ сан. код");
  CheckBoxGr = makeOption(TabSheet8, "CheckBoxGr", "Сумарно по 2ТП");
  CheckBoxSelNorm = makeOption(TabSheet8, "CheckBoxSelNorm", "Позначати нормування");
  CheckBoxSelOver = makeOption(TabSheet8, "CheckBoxSelOver", "Позначати перевищення");
  CheckBox8Null = makeOption(TabSheet8, "CheckBox8Null", "... лише там, де є мг/м3");
  buildOutputSheet(TabSheet8, {CheckBox8Subst, CheckBoxGr, CheckBoxSelNorm, CheckBoxSelOver, CheckBox8Null});

  CheckBoxSortGrNorm = makeOption(TabSheet9, "CheckBoxSortGrNorm", "Упорядк. на джер. по групам норм.",
                                  &TFormCtrl::CheckBoxSortGrNormClick);
  CheckBoxGrNorm = makeOption(TabSheet9, "CheckBoxGrNorm", "Спільний норматив по класу");
  CheckBoxGrNorm->setToolTip(qs("Для речовин одного класу встановлюватметься спільний норматив згідно Наказу №309."));
  CheckBox3k = makeOption(TabSheet9, "CheckBox3k", "Вик. назви для т.9.х", &TFormCtrl::CheckBox3kClick);
  CheckBoxSum2TP = makeOption(TabSheet9, "CheckBoxSum2TP", "Сумарно по 2ТП");
  CheckBoxSumCl = makeOption(TabSheet9, "CheckBoxSumCl", "Сумарно по класам нормування");
  CheckBoxSumGr = makeOption(TabSheet9, "CheckBoxSumGr", "Сумарно по групі нормування");
  CheckBoxSumCl->setEnabled(false);
  CheckBoxSumGr->setEnabled(false);
  CheckBoxMg = makeOption(TabSheet9, "CheckBoxMg", "Завжди ставити мг/м3 для т.9.2 ");
  buildOutputSheet(TabSheet9, {CheckBoxSortGrNorm, CheckBoxGrNorm, CheckBox3k, CheckBoxSum2TP, CheckBoxSumCl,
                               CheckBoxSumGr, CheckBoxMg});

  CheckBox3000 = makeOption(TabSheet12, "CheckBox3000", "Вик. назви для т.9.х", &TFormCtrl::CheckBox3000Click);
  CheckBoxPerX = makeOption(TabSheet12, "CheckBoxPerX", "Періодичність в Тарсі 6 як в XML");
  buildOutputSheet(TabSheet12, {CheckBox3000, CheckBoxPerX});

  CheckBoxNull = makeOption(body, "CheckBoxNull", "не 0");
  CheckBoxNull->setVisible(false);
  buildOutputGrids();

  // The options in the order they are read and written.
  options_ = {{"T8", "pdk_code", 0, CheckBox8Subst},      {"T8", "sum_2tp", 1, CheckBoxGr},
              {"T8", "sel_norm", 0, CheckBoxSelNorm},     {"T8", "sel_over", 0, CheckBoxSelOver},
              {"T9", "spec_names", 1, CheckBox3k},        {"T9", "sort_gr_norm", 0, CheckBoxSortGrNorm},
              {"T9", "common_gr_norm", 0, CheckBoxGrNorm}, {"T9", "mg_92", 0, CheckBoxMg},
              {"T9", "sum_2tp", 1, CheckBoxSum2TP},       {"T9", "sum_class_norm", 0, CheckBoxSumCl},
              {"T9", "sum_gr_norm", 0, CheckBoxSumGr},    {"T12", "period_xml", 1, CheckBoxPerX},
              {"T12", "spec_names", 1, CheckBox3000},     {"Prop", "manual", 0, SpeedButtonTab},
              {"Prop", "null", 0, CheckBoxNull},          {"T8", "null", 0, CheckBox8Null}};

  // Until the page is first opened, a build at a database open reads the
  // options' defaults from the boxes.
  Loading = true;
  for (const Option& o : options_) o.control->setChecked(o.defaultValue == 1);
  Loading = false;

  // The output sheets are shown in manual editing only.
  for (QWidget* tab : {TabSheet8, TabSheet9, TabSheet12}) PageControl1->setTabVisible(PageControl1->indexOf(tab), false);
}

QCheckBox* TFormCtrl::makeOption(QWidget* parent, const char* name, const char* caption, void (TFormCtrl::*click)()) {
  auto* box = rt::ui::make<QCheckBox>(parent, name, qs(caption));
  // A box set in code runs its handler as a click does, only when its
  // state changes.
  connect(box, &QCheckBox::toggled, this, [this, click] {
    RunAction([&] {
      if (click)
        (this->*click)();
      else
        SaveSettings();
    });
  });
  return box;
}

void TFormCtrl::buildOutputSheet(QWidget* sheet, const std::vector<QCheckBox*>& boxes) {
  // The options above the sheet's table (buildOutputGrids), three to a row,
  // so that each row is whole at the usual window width.
  auto* v = new QVBoxLayout(sheet);
  auto* grid = new QGridLayout();
  constexpr int kPerRow = 3;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    grid->addWidget(boxes[i], static_cast<int>(i) / kPerRow, static_cast<int>(i) % kPerRow);
  grid->setColumnStretch(kPerRow, 1);
  v->addLayout(grid);
}

}  // namespace prep
