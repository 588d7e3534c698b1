/*
 * Moves settings between two INI files, the program's variables and the controls of a tabbed form.
 * SetOptions must come first, because loading and saving go through the pointers it stores.
 * LoadOptions carries values from file to variables to controls, and SaveOptions takes the
 * opposite way. The object class travels separately, through LoadClass and SaveClass, and lives in
 * the other INI file.
 */
#include "common/ui/settingsform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/ui/errors.h"
#include "runtime/ini/ini.h"
#include "runtime/text/format.h"

namespace common::ui {

using namespace rt::ui;

namespace {

// The edits <prefix>0 .. <prefix>13 in seven "від" / "до" rows.
QGroupBox* makeRangeBounds(QWidget* parent, const char* name, std::string_view title, const std::string& prefix,
                           std::array<QLineEdit*, 14>& edits) {
  auto* box = make<QGroupBox>(parent, name, qs(title));
  auto* grid = new QGridLayout(box);
  for (int i = 0; i < 14; ++i) {
    const std::string editName = prefix + std::to_string(i);
    edits[i] = make<QLineEdit>(box, editName.c_str());
    edits[i]->setMaximumWidth(56);
  }
  grid->addWidget(new QLabel(qs("включ."), box), 0, 4);
  grid->addWidget(new QLabel(qs("виключ."), box), 0, 5);
  // Even edits are lower bounds and odd ones upper bounds: r = 3 puts edits 6 and 7 into grid row
  // 4, since row 0 holds the headings.
  for (int r = 0; r < 7; ++r) {
    grid->addWidget(new QLabel(qs("від"), box), r + 1, 0);
    grid->addWidget(edits[2 * r], r + 1, 1);
    grid->addWidget(new QLabel(qs("до"), box), r + 1, 2);
    grid->addWidget(edits[2 * r + 1], r + 1, 3);
  }
  // The empty column 6 takes the spare width and keeps the fields together at the left.
  grid->setColumnStretch(6, 1);
  return box;
}

}  // namespace

RadioGroup* MakeRadioGroup(QWidget* parent, const char* name, std::string_view caption,
                           const std::vector<std::string>& items) {
  auto* g = new RadioGroup(parent, name, caption);
  g->SetItems(items);
  return g;
}

int ReadObjectClass(const std::string& t6Ini) {
  // A missing entry reads as 0, which is none of the classes 1 to 3.
  return rt::ini::IniFile(t6Ini).ReadInteger("OBJ_HAZARD_CLASS", "class", 0);
}

void WriteObjectClass(const std::string& t6Ini, int objHazardClass) {
  // A file that refuses the write is reported by WriteIniFile's own box; the result is not passed
  // on, so SaveClass returns the class in that case too.
  WriteIniFile(t6Ini, [&](rt::ini::IniFile& t6) { t6.WriteInteger("OBJ_HAZARD_CLASS", "class", objHazardClass); });
}

SettingsForm::SettingsForm(std::string_view classCaption) : Form("FormSettings") {
  SetCaption("Налаштування");
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);

  PageControl = make<QTabWidget>(this, "PageControl");
  client()->add(PageControl, Align::Client);
  TabObjHazClass = make<QWidget>(PageControl, "TabObjHazClass");
  auto* objLayout = new QVBoxLayout(TabObjHazClass);
  rgObjHazClass = MakeRadioGroup(TabObjHazClass, "rgObjHazClass", classCaption, {"1", "2", "3"});
  objLayout->addWidget(rgObjHazClass);
  objLayout->addStretch(1);
  AddPage(TabObjHazClass, "Клас об'єкта");

  // This page is built here but not added as a tab; it appears once AddPage is called for it,
  // which leaves its place among the program's own pages open.
  TabHazardClass = make<QWidget>(PageControl, "TabHazardClass");
  auto* hazLayout = new QHBoxLayout(TabHazardClass);
  hazLayout->addWidget(makeRangeBounds(TabHazardClass, "GroupBoxUsual", "Найбільш поширені забруднюючі речовини",
                                       "EditUsual", EditUsual));
  hazLayout->addWidget(
      makeRangeBounds(TabHazardClass, "GroupBoxHazard", "Небезпечні забруднюючі речовини", "EditHazard", EditHazard));

  auto* bottom = new Panel(this, "PanelBottom");
  bottom->SetBevel(Bevel::None);
  client()->add(bottom, Align::Bottom, 40);
  bottom->layoutAlign()->add(new QWidget(bottom), Align::Client);
  auto* holder = new QWidget(bottom);
  auto* buttons = new QHBoxLayout(holder);
  bottom->layoutAlign()->add(holder, Align::Right, 220);
  // ButtonSave gets neither a modal result nor a handler here; saving has to be started from
  // outside through SaveOptions and SaveClass.
  ButtonSave = make<QPushButton>(holder, "ButtonSave", qs("Зберегти"));
  ButtonCancel = make<QPushButton>(holder, "ButtonCancel", qs("Відмінити"));
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  SetCancelButton(ButtonCancel);
}

void SettingsForm::SetOptions(std::array<int, 14>* usual, std::array<int, 14>* hazard, std::vector<Option> options) {
  // The arrays are not copied: they, and the fields and controls the options point to, must stay
  // alive as long as the form loads or saves.
  usual_ = usual;
  hazard_ = hazard;
  options_ = std::move(options);
}

void SettingsForm::AddPage(QWidget* page, std::string_view caption, bool shown) {
  // A page that is not shown still takes its tab index, and options bound to its controls are
  // loaded and saved all the same.
  const int index = PageControl->addTab(page, qs(caption));
  PageControl->setTabVisible(index, shown);
}

void SettingsForm::LoadOptions(const std::string& reportIni) {
  const rt::ini::IniFile report(reportIni);
  for (int i = 0; i < 14; ++i) {
    (*usual_)[i] = report.ReadInteger("HAZARD_CLASS", "Usual" + std::to_string(i), 0);
    (*hazard_)[i] = report.ReadInteger("HAZARD_CLASS", "Hazard" + std::to_string(i), 0);
    EditUsual[i]->setText(QString::number((*usual_)[i]));
    EditHazard[i]->setText(QString::number((*hazard_)[i]));
  }
  for (const Option& o : options_) {
    *o.field = report.ReadInteger(o.section, o.key, o.defaultValue);
    if (o.group) o.group->SetItemIndex(*o.field);
    // Only 1 ticks the box. A stored 2 shows as unticked and is written back as 0 by the next
    // save.
    if (o.check) o.check->setChecked(*o.field == 1);
  }
}

void SettingsForm::SaveOptions(const std::string& reportIni) {
  // All controls are read before the file is touched, so an exception from strToInt leaves the INI
  // file as it was, though array entries converted before it already hold their new values.
  for (int i = 0; i < 14; ++i) {
    (*usual_)[i] = rt::text::strToInt(us(EditUsual[i]->text()));
    (*hazard_)[i] = rt::text::strToInt(us(EditHazard[i]->text()));
  }
  // An option with neither control keeps its current value and is written back unchanged; with
  // both, the check box decides, as its line runs last.
  for (const Option& o : options_) {
    if (o.group) *o.field = o.group->ItemIndex();
    if (o.check) *o.field = o.check->isChecked() ? 1 : 0;
  }
  // The variables already hold the new values here and keep them even when the file refuses the
  // write.
  WriteIniFile(reportIni, [this](rt::ini::IniFile& report) {
    for (int i = 0; i < 14; ++i) report.WriteInteger("HAZARD_CLASS", "Usual" + std::to_string(i), (*usual_)[i]);
    for (int i = 0; i < 14; ++i) report.WriteInteger("HAZARD_CLASS", "Hazard" + std::to_string(i), (*hazard_)[i]);
    for (const Option& o : options_) report.WriteInteger(o.section, o.key, *o.field);
  });
}

int SettingsForm::LoadClass(const std::string& t6Ini) {
  const int cls = ReadObjectClass(t6Ini);
  // Class 2 selects index 1. An absent class, 0, gives index -1, and the caller still receives the
  // 0.
  rgObjHazClass->SetItemIndex(cls - 1);
  return cls;
}

int SettingsForm::SaveClass(const std::string& t6Ini) {
  const int cls = rgObjHazClass->ItemIndex() + 1;
  WriteObjectClass(t6Ini, cls);
  return cls;
}

}  // namespace common::ui
