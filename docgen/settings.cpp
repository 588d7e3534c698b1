/*
 * Builds the settings dialog and moves the options between REPORT.INI, TData and the controls, and
 * the object's hazard class between the database's ini file and TData. The constructor binds each
 * option to a TData member and, where it has one, a control; loading and saving then work through
 * that one table. FormShow opens the InterNDI data and loads everything, and each of the two
 * buttons closes that data again. After options are loaded or saved, LinkDataModules passes them
 * on to the document engines.
 */
#include "docgen/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "docgen/dat.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using namespace rt::ui;
using common::ui::MakeRadioGroup;

TFormSettings* FormSettings = nullptr;

// The name is appended with no separator, so programFolder has to end in one; t6Ini adds its own
// because DBPath is joined without it.
std::string ReportIniPath() { return rt::os::programFolder() + "REPORT.INI"; }

// Needs Data to exist, as it is dereferenced below, and MainForm too if the document format is to
// be bound to its radio group. CreateForms meets both by making the main window and TData earlier.
TFormSettings::TFormSettings() : SettingsForm("Оберіть клас для об'єкта") {
  SetClientSize(980, 500);
  AddPage(TabHazardClass, "Діапазони класів небезпеки речовин", false);
  TabSheet3 = make<QWidget>(PageControl, "TabSheet3");
  AddPage(TabSheet3, "", false);

  TabTables = make<QWidget>(PageControl, "TabTables");
  AddPage(TabTables, "Налаштування таблиць");
  auto* grid = new QGridLayout(TabTables);
  GroupNum = MakeRadioGroup(TabTables, "GroupNum", "Нумерація таблиць в документах",
                            {"(без номера)", "Номер за Інструкцією", "Номер по порядку", "Номер по розділу"});
  Group62 = MakeRadioGroup(TabTables, "Group62", "Табл. 6.2 :", {"Всі джерела", "Лише організовані"});
  Group62tg = MakeRadioGroup(TabTables, "Group62tg", "", {"з т/рік", "без т/рік"});
  Group62pro = MakeRadioGroup(
      TabTables, "Group62pro", "назва виробництв :",
      {"Виробництво", "Дж.виділення", "Виробництво+Код", "Виробництво+Дж.виділення", "Виробництво+Код+Дж.вид."});
  Group63 = MakeRadioGroup(
      TabTables, "Group63", "Табл. 6.3 :",
      {"Всі джерела", "Що працюють на спільне джерело викиду", "Не формувати", "Формувати всі організовані джерела"});
  CheckBox63TN = make<QCheckBox>(TabTables, "CheckBox63TN", qs("+ Тех. норм."));
  Group92s = MakeRadioGroup(TabTables, "Group92s", "Табл. 9.2", {"Не групувати джерела", "Групувати подібні джерела"});
  Group92n = MakeRadioGroup(TabTables, "Group92n", "", {"Назва дж.вик.", "Назва дж.вид."});
  CheckBoxT92short = make<QCheckBox>(TabTables, "CheckBoxT92short", qs("Видаляти порожні таблиці в т.9.2"));
  Group12 = MakeRadioGroup(TabTables, "Group12", "Табл. 12.1", {"За Інструкцією", "Додатково г/с"});
  GroupOffice =
      MakeRadioGroup(TabTables, "GroupOffice", "Зберігати у версії Office", {"Наявній за замовчанням", "2003"});
  CheckBoxTN = make<QCheckBox>(TabTables, "CheckBoxTN", qs("Тех нормативи у вигляді таблиць"));
  CheckBoxTNUmov = make<QCheckBox>(TabTables, "CheckBoxTNUmov", qs("Тех. нормативи в умовах"));
  CheckBoxT13Gr2Tp = make<QCheckBox>(TabTables, "CheckBoxT13Gr2Tp", qs("Групувати за 2ТП у т.13.х, т.6.1"));
  CheckBoxT6Include = make<QCheckBox>(TabTables, "CheckBoxT6Include", qs("Сумарно за 2ТП (крім т. 8, 9, 12)"));
  CheckBoxT6Include->setToolTip(qs("Включати у звіт рядки \"в т.ч.:\" з сумою викидів по коду 2ТП"));
  Group9s = MakeRadioGroup(TabTables, "Group9s", "Табл. 9.1, 9.2 : суспендовані тверді частинки",
                           {"Сумарно по групі (рекомендовано)", "По речовинам"});
  Group9 =
      MakeRadioGroup(TabTables, "Group9", "Табл. 9.1, 9.2 :",
                     {"Всі речовини", "Всі речовини у 9.1, у 9.2 лише з нормативами", "Лише речовини з нормативами"});
  Group12per = MakeRadioGroup(TabTables, "Group12per", "", {"Періодичність як в XML", "Періодичність як в Тарсі Х"});
  // Hidden and left out of the layout, these groups are still bound in the option table below, so
  // T9SMode, T9Mode and T12PerMode are loaded and saved like the rest.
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

  // Two pages were added before this one, so the page to open on is chosen explicitly.
  PageControl->setCurrentWidget(TabTables);
  connect(ButtonSave, &QPushButton::clicked, this, guard([this](bool) { ButtonSaveClick(); }));
  connect(ButtonCancel, &QPushButton::clicked, this, guard([this](bool) { ButtonCancelClick(); }));
  SetButtonModalResult(ButtonSave, mrOk);
  SetButtonModalResult(ButtonCancel, mrCancel);

  // This program's keys in the order they are written, each with its
  // default and its control.
  TData& d = *Data;
  // The table holds addresses of TData members, so TData must outlive this form; DestroyForms
  // frees the form first. A check box stands after a nullptr in the radio group's place. Rows with
  // neither, such as delay with its default of 3000, pass only between the file and TData. A new
  // option needs a row here to be loaded and saved at all.
  SetOptions(&d.Usual, &d.Hazard,
             {{"TAB9X", "T9Mode", &d.T9Mode, 1, Group9},
              {"TAB9X", "T9SMode", &d.T9SMode, 0, Group9s},
              {"TABLES", "NumMode", &d.NumMode, 0, GroupNum},
              {"TAB12", "T12Mode", &d.T12Mode, 0, Group12},
              {"TAB12", "T12PerMode", &d.T12PerMode, 0, Group12per},
              {"TAB62", "T62Mode", &d.T62Mode, 0, Group62},
              {"TAB62", "T62proMode", &d.T62proMode, 0, Group62pro},
              {"TAB62", "T62tgMode", &d.T62tgMode, 0, Group62tg},
              {"TAB63", "T63Mode", &d.T63Mode, 0, Group63},
              {"TAB63", "T63TN", &d.T63TN, 1, nullptr, CheckBox63TN},
              {"DOC", "DocMode", &d.DocMode, 0, MainForm ? MainForm->GroupFormat : nullptr},
              {"TAB9X", "T92SMode", &d.T92SMode, 0, Group92s},
              {"TAB9X", "T92NMode", &d.T92NMode, 0, Group92n},
              {"TAB9X", "T92short", &d.T92short, 0, nullptr, CheckBoxT92short},
              {"TAB13", "T13Group2TP", &d.T13Group2TP, 0, nullptr, CheckBoxT13Gr2Tp},
              {"TABLES", "T6Include", &d.T6Include, 1, nullptr, CheckBoxT6Include},
              {"TABLES", "delay", &d.Delay, 3000},
              {"TABLES", "pack", &d.Pack, 0},
              {"DOC", "Version", &d.Version, 0, GroupOffice},
              {"TABLES", "TNMode", &d.TNMode, 1, nullptr, CheckBoxTN},
              {"TABLES", "TNUMode", &d.TNUMode, 1, nullptr, CheckBoxTNUmov}});
}

// Put together on each call, so it follows a change of database: with DBPath C:\Base and IniName
// T6.INI it gives C:\Base\T6.INI.
std::string TFormSettings::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->IniName : std::string("T6.INI"));
}

// The relinking is needed because the RTF route's link holds copies of several options, which
// would otherwise keep their old values.
void TFormSettings::LoadSettings() {
  LoadOptions(ReportIniPath());
  LinkDataModules();
}

void TFormSettings::SaveSettings() {
  SaveOptions(ReportIniPath());
  LinkDataModules();
}

void TFormSettings::LoadObjectClass() { Data->ObjHazardClass = LoadClass(t6Ini()); }

// Does not relink. The new class reaches the RTF link at the next LinkDataModules, which each RTF
// entry in start.cpp calls before it builds.
void TFormSettings::SaveObjectClass() { Data->ObjHazardClass = SaveClass(t6Ini()); }

// When OpenInterNDI fails, neither the class nor the options are loaded. The closing is queued so
// that it happens after this handler has returned, once the event loop runs.
void TFormSettings::FormShow() {
  if (!Data->OpenInterNDI()) {
    // Closed as soon as it shows, with the modal result 2.
    QMetaObject::invokeMethod(
        this, [this] { SetModalResult(mrCancel); }, Qt::QueuedConnection);
    return;
  }
  LoadObjectClass();
  LoadSettings();
}

// The defaults are filled last, so that they are worked out from the options and the class just
// saved. The service is tested first because calling an empty std::function throws.
void TFormSettings::ButtonSaveClick() {
  SaveSettings();
  SaveObjectClass();
  Data->PostInterNDI();
  Data->CloseInterNDI();
  if (MainForm && MainForm->Services.FillDefaults) MainForm->Services.FillDefaults();
}

// Saves no options and posts nothing. Values changed in the controls are overwritten when the next
// FormShow loads them again.
void TFormSettings::ButtonCancelClick() { Data->CloseInterNDI(); }

}  // namespace docgen
