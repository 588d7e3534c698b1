// The settings dialog of the XML generator ("Налаштування"): its options of
// REPORT.INI in the program folder and the object hazard class of the open
// database (<db>\T6.INI). REPORT.INI is shared with the other two programs:
// a save writes this program's keys only, every other line of the file
// staying as it was.
#pragma once

#include <QCheckBox>
#include <string>

#include "common/ui/settingsform.h"

namespace xmlgen {

class TFormSettings : public common::ui::SettingsForm {
  Q_OBJECT

 public:
  TFormSettings();

  // REPORT.INI → TData and the controls.
  void LoadSettings();
  // The controls → TData → REPORT.INI, every key of this program.
  void SaveSettings();
  // <db>\T6.INI [OBJ_HAZARD_CLASS] class → TData.ObjHazardClass and rgObjHazClass.
  void LoadObjectClass();
  // rgObjHazClass → TData.ObjHazardClass → <db>\T6.INI.
  void SaveObjectClass();

  void ButtonSaveClick();

  QWidget* TabTables;  // "Налаштування таблиць" (shown first)
  QWidget* TabSheet4;  // not shown
  QWidget* TabSheet5;  // not shown
  rt::ui::RadioGroup* Group62;
  rt::ui::RadioGroup* Group63;
  QCheckBox* CheckBox63TN;
  rt::ui::RadioGroup* Group9r;
  rt::ui::RadioGroup* Group9n;
  rt::ui::RadioGroup* Group92s;
  QCheckBox* CheckBoxT13gr2tp;
  rt::ui::RadioGroup* Group9s;  // not shown

 protected:
  void FormShow() override;

 private:
  std::string t6Ini() const;
};

extern TFormSettings* FormSettings;

// REPORT.INI of the program folder.
std::string ReportIniPath();

}  // namespace xmlgen
