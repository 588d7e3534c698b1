#include "docgen/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

#include "common/ui/errors.h"
#include "docgen/dat.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/ini/ini.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using namespace rt::ui;

TFormSettings* FormSettings = nullptr;

std::string ReportIniPath() { return rt::os::programFolder() + "REPORT.INI"; }

namespace {

// The options of REPORT.INI besides the range bounds, in the order they are
// written, each with its key and default.
struct Option {
  const char* section;
  const char* key;
  int TData::*field;
  int defaultValue;
};
constexpr Option kOptions[] = {
    {"TAB9X", "T9Mode", &TData::T9Mode, 1},           {"TAB9X", "T9SMode", &TData::T9SMode, 0},
    {"TABLES", "NumMode", &TData::NumMode, 0},        {"TAB12", "T12Mode", &TData::T12Mode, 0},
    {"TAB12", "T12PerMode", &TData::T12PerMode, 0},   {"TAB62", "T62Mode", &TData::T62Mode, 0},
    {"TAB62", "T62proMode", &TData::T62proMode, 0},   {"TAB62", "T62tgMode", &TData::T62tgMode, 0},
    {"TAB63", "T63Mode", &TData::T63Mode, 0},         {"TAB63", "T63TN", &TData::T63TN, 1},
    {"DOC", "DocMode", &TData::DocMode, 0},           {"TAB9X", "T92SMode", &TData::T92SMode, 0},
    {"TAB9X", "T92NMode", &TData::T92NMode, 0},       {"TAB9X", "T92short", &TData::T92short, 0},
    {"TAB13", "T13Group2TP", &TData::T13Group2TP, 0}, {"TABLES", "T6Include", &TData::T6Include, 1},
    {"TABLES", "delay", &TData::Delay, 3000},         {"TABLES", "pack", &TData::Pack, 0},
    {"DOC", "Version", &TData::Version, 0},           {"TABLES", "TNMode", &TData::TNMode, 1},
    {"TABLES", "TNUMode", &TData::TNUMode, 1},
};

// The radio groups and check boxes of the dialog with their fields.
struct GroupOption {
  RadioGroup* TFormSettings::*group;
  int TData::*field;
};
constexpr GroupOption kGroups[] = {
    {&TFormSettings::Group9, &TData::T9Mode},         {&TFormSettings::Group9s, &TData::T9SMode},
    {&TFormSettings::GroupNum, &TData::NumMode},      {&TFormSettings::Group12, &TData::T12Mode},
    {&TFormSettings::Group12per, &TData::T12PerMode}, {&TFormSettings::Group62, &TData::T62Mode},
    {&TFormSettings::Group62pro, &TData::T62proMode}, {&TFormSettings::Group62tg, &TData::T62tgMode},
    {&TFormSettings::Group63, &TData::T63Mode},       {&TFormSettings::Group92s, &TData::T92SMode},
    {&TFormSettings::Group92n, &TData::T92NMode},     {&TFormSettings::GroupOffice, &TData::Version},
};
struct CheckOption {
  QCheckBox* TFormSettings::*box;
  int TData::*field;
};
constexpr CheckOption kChecks[] = {
    {&TFormSettings::CheckBox63TN, &TData::T63TN},          {&TFormSettings::CheckBoxT92short, &TData::T92short},
    {&TFormSettings::CheckBoxT13Gr2Tp, &TData::T13Group2TP}, {&TFormSettings::CheckBoxT6Include, &TData::T6Include},
    {&TFormSettings::CheckBoxTN, &TData::TNMode},           {&TFormSettings::CheckBoxTNUmov, &TData::TNUMode},
};

RadioGroup* makeGroup(QWidget* parent, const char* name, std::string_view caption,
                      const std::vector<std::string>& items) {
  auto* g = new RadioGroup(parent, name, caption);
  g->SetItems(items);
  return g;
}

// One block of range bounds: seven from/to rows.
QGroupBox* makeRanges(QWidget* parent, const char* name, const char* title, const char* prefix,
                      std::array<QLineEdit*, 14>& edits) {
  auto* box = make<QGroupBox>(parent, name, qs(title));
  auto* grid = new QGridLayout(box);
  for (int i = 0; i < 14; ++i) {
    const std::string editName = std::string(prefix) + std::to_string(i);
    edits[i] = make<QLineEdit>(box, editName.c_str());
    edits[i]->setMaximumWidth(56);
  }
  grid->addWidget(new QLabel(qs("включ."), box), 0, 4);
  grid->addWidget(new QLabel(qs("виключ."), box), 0, 5);
  for (int r = 0; r < 7; ++r) {
    grid->addWidget(new QLabel(qs("від"), box), r + 1, 0);
    grid->addWidget(edits[2 * r], r + 1, 1);
    grid->addWidget(new QLabel(qs("до"), box), r + 1, 2);
    grid->addWidget(edits[2 * r + 1], r + 1, 3);
  }
  grid->setColumnStretch(6, 1);
  return box;
}

}  // namespace

TFormSettings::TFormSettings() : Form("FormSettings") {
  SetCaption("Налаштування");
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);
  SetClientSize(980, 500);

  PageControl = make<QTabWidget>(this, "PageControl");
  client()->add(PageControl, Align::Client);

  TabObjHazClass = make<QWidget>(PageControl, "TabObjHazClass");
  PageControl->addTab(TabObjHazClass, qs("Клас об'єкта"));
  auto* objLayout = new QVBoxLayout(TabObjHazClass);
  rgObjHazClass = makeGroup(TabObjHazClass, "rgObjHazClass", "Оберіть клас для об'єкта", {"1", "2", "3"});
  objLayout->addWidget(rgObjHazClass);
  objLayout->addStretch(1);

  TabHazardClass = make<QWidget>(PageControl, "TabHazardClass");
  PageControl->addTab(TabHazardClass, qs("Діапазони класів небезпеки речовин"));
  auto* hazLayout = new QHBoxLayout(TabHazardClass);
  hazLayout->addWidget(
      makeRanges(TabHazardClass, "GroupBoxUsual", "Найбільш поширені забруднюючі речовини", "EditUsual", EditUsual));
  hazLayout->addWidget(
      makeRanges(TabHazardClass, "GroupBoxHazard", "Небезпечні забруднюючі речовини", "EditHazard", EditHazard));

  TabSheet3 = make<QWidget>(PageControl, "TabSheet3");
  PageControl->addTab(TabSheet3, QString());

  TabTables = make<QWidget>(PageControl, "TabTables");
  PageControl->addTab(TabTables, qs("Налаштування таблиць"));
  auto* grid = new QGridLayout(TabTables);
  GroupNum = makeGroup(TabTables, "GroupNum", "Нумерація таблиць в документах",
                       {"(без номера)", "Номер за Інструкцією", "Номер по порядку", "Номер по розділу"});
  Group62 = makeGroup(TabTables, "Group62", "Табл. 6.2 :", {"Всі джерела", "Лише організовані"});
  Group62tg = makeGroup(TabTables, "Group62tg", "", {"з т/рік", "без т/рік"});
  Group62pro = makeGroup(TabTables, "Group62pro", "назва виробництв :",
                         {"Виробництво", "Дж.виділення", "Виробництво+Код", "Виробництво+Дж.виділення",
                          "Виробництво+Код+Дж.вид."});
  Group63 = makeGroup(TabTables, "Group63", "Табл. 6.3 :",
                      {"Всі джерела", "Що працюють на спільне джерело викиду", "Не формувати",
                       "Формувати всі організовані джерела"});
  CheckBox63TN = make<QCheckBox>(TabTables, "CheckBox63TN", qs("+ Тех. норм."));
  Group92s = makeGroup(TabTables, "Group92s", "Табл. 9.2", {"Не групувати джерела", "Групувати подібні джерела"});
  Group92n = makeGroup(TabTables, "Group92n", "", {"Назва дж.вик.", "Назва дж.вид."});
  CheckBoxT92short = make<QCheckBox>(TabTables, "CheckBoxT92short", qs("Видаляти порожні таблиці в т.9.2"));
  Group12 = makeGroup(TabTables, "Group12", "Табл. 12.1", {"За Інструкцією", "Додатково г/с"});
  GroupOffice = makeGroup(TabTables, "GroupOffice", "Зберігати у версії Office", {"Наявній за замовчанням", "2003"});
  CheckBoxTN = make<QCheckBox>(TabTables, "CheckBoxTN", qs("Тех нормативи у вигляді таблиць"));
  CheckBoxTNUmov = make<QCheckBox>(TabTables, "CheckBoxTNUmov", qs("Тех. нормативи в умовах"));
  CheckBoxT13Gr2Tp = make<QCheckBox>(TabTables, "CheckBoxT13Gr2Tp", qs("Групувати за 2ТП у т.13.х, т.6.1"));
  CheckBoxT6Include = make<QCheckBox>(TabTables, "CheckBoxT6Include", qs("Сумарно за 2ТП (крім т. 8, 9, 12)"));
  CheckBoxT6Include->setToolTip(qs("Включати у звіт рядки \"в т.ч.:\" з сумою викидів по коду 2ТП"));
  Group9s = makeGroup(TabTables, "Group9s", "Табл. 9.1, 9.2 : суспендовані тверді частинки",
                      {"Сумарно по групі (рекомендовано)", "По речовинам"});
  Group9 = makeGroup(TabTables, "Group9", "Табл. 9.1, 9.2 :",
                     {"Всі речовини", "Всі речовини у 9.1, у 9.2 лише з нормативами", "Лише речовини з нормативами"});
  Group12per = makeGroup(TabTables, "Group12per", "", {"Періодичність як в XML", "Періодичність як в Тарсі Х"});
  for (QWidget* hidden : std::initializer_list<QWidget*>{Group9s, Group9, Group12per}) hidden->hide();

  auto* col1 = new QVBoxLayout();
  col1->addWidget(GroupNum);
  col1->addWidget(Group12);
  col1->addWidget(GroupOffice);
  col1->addStretch(1);
  auto* col2 = new QVBoxLayout();
  auto* t62 = new QHBoxLayout();
  t62->addWidget(Group62);
  t62->addWidget(Group62tg);
  col2->addLayout(t62);
  col2->addWidget(Group62pro);
  col2->addStretch(1);
  auto* col3 = new QVBoxLayout();
  col3->addWidget(Group63);
  col3->addWidget(CheckBox63TN);
  auto* t92 = new QHBoxLayout();
  t92->addWidget(Group92s);
  t92->addWidget(Group92n);
  col3->addLayout(t92);
  col3->addWidget(CheckBoxT92short);
  col3->addStretch(1);
  grid->addLayout(col1, 0, 0);
  grid->addLayout(col2, 0, 1);
  grid->addLayout(col3, 0, 2);
  auto* checks = new QVBoxLayout();
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxTN, CheckBoxTNUmov, CheckBoxT13Gr2Tp, CheckBoxT6Include})
    checks->addWidget(w);
  grid->addLayout(checks, 1, 0, 1, 3);

  // The range bounds and the further page are carried through, never shown.
  PageControl->setTabVisible(PageControl->indexOf(TabHazardClass), false);
  PageControl->setTabVisible(PageControl->indexOf(TabSheet3), false);
  PageControl->setCurrentWidget(TabTables);

  auto* bottom = new Panel(this, "PanelBottom");
  bottom->SetBevel(Bevel::None);
  client()->add(bottom, Align::Bottom, 40);
  bottom->layoutAlign()->add(new QWidget(bottom), Align::Client);
  auto* holder = new QWidget(bottom);
  auto* buttons = new QHBoxLayout(holder);
  bottom->layoutAlign()->add(holder, Align::Right, 220);
  ButtonSave = make<QPushButton>(holder, "ButtonSave", qs("Зберегти"));
  ButtonCancel = make<QPushButton>(holder, "ButtonCancel", qs("Відмінити"));
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  connect(ButtonSave, &QPushButton::clicked, this, guard([this](bool) { ButtonSaveClick(); }));
  connect(ButtonCancel, &QPushButton::clicked, this, guard([this](bool) { ButtonCancelClick(); }));
  SetButtonModalResult(ButtonSave, mrOk);
  SetButtonModalResult(ButtonCancel, mrCancel);
  SetCancelButton(ButtonCancel);
}

std::string TFormSettings::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->IniName : std::string("T6.INI"));
}

void TFormSettings::LoadSettings() {
  const rt::ini::IniFile report(ReportIniPath());
  for (int i = 0; i < 14; ++i) {
    Data->Usual[i] = report.ReadInteger("HAZARD_CLASS", "Usual" + std::to_string(i), 0);
    Data->Hazard[i] = report.ReadInteger("HAZARD_CLASS", "Hazard" + std::to_string(i), 0);
  }
  for (const Option& o : kOptions) Data->*o.field = report.ReadInteger(o.section, o.key, o.defaultValue);

  for (int i = 0; i < 14; ++i) {
    EditUsual[i]->setText(QString::number(Data->Usual[i]));
    EditHazard[i]->setText(QString::number(Data->Hazard[i]));
  }
  for (const GroupOption& g : kGroups) (this->*g.group)->SetItemIndex(Data->*g.field);
  for (const CheckOption& c : kChecks) (this->*c.box)->setChecked(Data->*c.field == 1);
  if (MainForm) MainForm->GroupFormat->SetItemIndex(Data->DocMode);
  LinkDataModules();
}

void TFormSettings::SaveSettings() {
  for (int i = 0; i < 14; ++i) {
    Data->Usual[i] = rt::text::strToInt(us(EditUsual[i]->text()));
    Data->Hazard[i] = rt::text::strToInt(us(EditHazard[i]->text()));
  }
  for (const GroupOption& g : kGroups) Data->*g.field = (this->*g.group)->ItemIndex();
  for (const CheckOption& c : kChecks) Data->*c.field = (this->*c.box)->isChecked() ? 1 : 0;
  if (MainForm) Data->DocMode = MainForm->GroupFormat->ItemIndex();
  LinkDataModules();
  common::ui::WriteIniFile(ReportIniPath(), [](rt::ini::IniFile& report) {
    for (int i = 0; i < 14; ++i) {
      report.WriteInteger("HAZARD_CLASS", "Usual" + std::to_string(i), Data->Usual[i]);
      report.WriteInteger("HAZARD_CLASS", "Hazard" + std::to_string(i), Data->Hazard[i]);
    }
    for (const Option& o : kOptions) report.WriteInteger(o.section, o.key, Data->*o.field);
  });
}

void TFormSettings::LoadObjectClass() {
  Data->ObjHazardClass = rt::ini::IniFile(t6Ini()).ReadInteger("OBJ_HAZARD_CLASS", "class", 0);
  rgObjHazClass->SetItemIndex(Data->ObjHazardClass - 1);
}

void TFormSettings::SaveObjectClass() {
  Data->ObjHazardClass = rgObjHazClass->ItemIndex() + 1;
  common::ui::WriteIniFile(
      t6Ini(), [](rt::ini::IniFile& t6) { t6.WriteInteger("OBJ_HAZARD_CLASS", "class", Data->ObjHazardClass); });
}

void TFormSettings::FormShow() {
  if (!Data->OpenInterNDI()) {
    // Closed as soon as it shows, with the modal result 2.
    QMetaObject::invokeMethod(this, [this] { SetModalResult(mrCancel); }, Qt::QueuedConnection);
    return;
  }
  LoadObjectClass();
  LoadSettings();
}

void TFormSettings::ButtonSaveClick() {
  SaveSettings();
  SaveObjectClass();
  Data->PostInterNDI();
  Data->CloseInterNDI();
  if (MainForm && MainForm->Services.FillDefaults) MainForm->Services.FillDefaults();
}

void TFormSettings::ButtonCancelClick() { Data->CloseInterNDI(); }

}  // namespace docgen
