/*
 * Builds the tabbed settings dialog and ties its option controls to ini keys and to fields of the
 * data module. The constructor makes the pages and controls, then hands the whole option table to
 * SetOptions; LoadSettings and SaveSettings work through that table with just a path. The object
 * class goes its own way, to an ini file in the database folder. The constructor dereferences
 * Data, so the data module has to exist before the form and outlive it.
 */
#include "xmlgen/settings.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "runtime/paths/paths.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/main.h"

namespace xmlgen {

using namespace rt::ui;
using common::ui::MakeRadioGroup;

TFormSettings* FormSettings = nullptr;

// The name is appended without a separator, so programFolder() has to end with one.
std::string ReportIniPath() { return rt::os::programFolder() + "REPORT.INI"; }

TFormSettings::TFormSettings() : SettingsForm("Вкажіть клас для об'єкта") {
  SetClientSize(720, 420);

  TabTables = make<QWidget>(PageControl, "TabTables");
  AddPage(TabTables, "Налаштування таблиць");
  Group62 = MakeRadioGroup(TabTables, "Group62", "Табл. 6.2", {"Всі джерела", "Лише організовані"});
  Group63 = MakeRadioGroup(
      TabTables, "Group63",
      "Табл. 6.3 :", {"Всі джерела", "Що працюють на спільне дж. вик.", "Не формувати", "Формувати всі організовані"});
  CheckBox63TN = make<QCheckBox>(TabTables, "CheckBox63TN", qs("+ ТН"));
  Group9r = MakeRadioGroup(TabTables, "Group9r", "Табл. 9.1, 9.2",
                           {"Без сумарних рядків", "З сумарними рядками як \"псевдоречовинами\""});
  Group9n = MakeRadioGroup(TabTables, "Group9n", "", {"Без \"спільних\" нормативів", "Зі спільними нормативами"});
  Group92s = MakeRadioGroup(TabTables, "Group92s", "Табл. 9.2", {"Не групувати джерела", "Групувати подібні джерела"});
  CheckBoxT13gr2tp = make<QCheckBox>(TabTables, "CheckBoxT13gr2tp", qs("Групувати за кодом 2-ТП у т.13.х, т.6.1"));
  auto* grid = new QGridLayout(TabTables);
  auto* left = new QVBoxLayout();
  left->addWidget(Group62);
  left->addWidget(Group63);
  left->addWidget(CheckBox63TN);
  left->addStretch(1);
  auto* right = new QVBoxLayout();
  right->addWidget(Group9r);
  right->addWidget(Group9n);
  right->addWidget(Group92s);
  right->addStretch(1);
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  grid->addWidget(CheckBoxT13gr2tp, 1, 0, 1, 2);

  // The range bounds and two further pages are carried through, never shown.
  AddPage(TabHazardClass, "Діапазони класів небезпеки речовин", false);
  // Group9s stands in the option table below, so it has to be built although its page is hidden;
  // that is how T9SMode keeps its value through a save.
  TabSheet4 = make<QWidget>(PageControl, "TabSheet4");
  auto* sheet4 = new QVBoxLayout(TabSheet4);
  Group9s = MakeRadioGroup(TabSheet4, "Group9s", "Табл. 9.1, 9.2 : суспендовані тверді частинки",
                           {"Сумарно по групі (рекомендовано)", "По речовинам"});
  sheet4->addWidget(Group9s);
  AddPage(TabSheet4, "", false);
  TabSheet5 = make<QWidget>(PageControl, "TabSheet5");
  AddPage(TabSheet5, "", false);
  PageControl->setCurrentWidget(TabTables);

  // ButtonSave both runs the save and carries mrOk; ButtonCancel has only its result, with no save
  // connected to it here.
  connect(ButtonSave, &QPushButton::clicked, this, guard([this](bool) { ButtonSaveClick(); }));
  SetButtonModalResult(ButtonSave, mrOk);
  SetButtonModalResult(ButtonCancel, mrCancel);

  // This program's keys in the order they are written, each with its
  // default and its control (T9RMode and T9NMode are its own; T63TN is 0
  // here unless set).
  TData& d = *Data;
  // Radio groups go in the fifth place of an entry; a check box goes in the sixth, with nullptr
  // before it. T9NMode alone defaults to 1.
  SetOptions(&d.Usual, &d.Hazard,
             {{"TAB9X", "T9SMode", &d.T9SMode, 0, Group9s},
              {"TAB62", "T62Mode", &d.T62Mode, 0, Group62},
              {"TAB63", "T63Mode", &d.T63Mode, 0, Group63},
              {"TAB63", "T63TN", &d.T63TN, 0, nullptr, CheckBox63TN},
              {"TAB9X", "T9RMode", &d.T9RMode, 0, Group9r},
              {"TAB9X", "T9NMode", &d.T9NMode, 1, Group9n},
              {"TAB9X", "T92SMode", &d.T92SMode, 0, Group92s},
              {"TAB13", "T13Group2TP", &d.T13Group2TP, 0, nullptr, CheckBoxT13gr2tp}});
}

// Built anew at each call, so it follows a change of DBPath. Without a main window the name falls
// back to T6.INI, the one Initialize sets.
std::string TFormSettings::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->IniName : std::string("T6.INI"));
}

void TFormSettings::LoadSettings() { LoadOptions(ReportIniPath()); }

void TFormSettings::SaveSettings() { SaveOptions(ReportIniPath()); }

void TFormSettings::LoadObjectClass() { Data->ObjHazardClass = LoadClass(t6Ini()); }

// The class that SaveClass returns goes back into Data, so a later run uses it without a reload.
void TFormSettings::SaveObjectClass() { Data->ObjHazardClass = SaveClass(t6Ini()); }

void TFormSettings::FormShow() {
  LoadObjectClass();
  LoadSettings();
}

// REPORT.INI is written first; if that throws, T6.INI stays untouched.
void TFormSettings::ButtonSaveClick() {
  SaveSettings();
  SaveObjectClass();
}

}  // namespace xmlgen
