// The settings dialog of the document generator ("Налаштування"): the
// options of REPORT.INI in the program folder and the object hazard class of
// the open database (<db>\T6.INI). REPORT.INI is shared with the other two
// programs: a save writes this program's keys only, every other line of the
// file staying as it was.
#pragma once

#include <QCheckBox>
#include <string>

#include "common/ui/settingsform.h"

namespace docgen {

class TFormSettings : public common::ui::SettingsForm {
  Q_OBJECT

 public:
  TFormSettings();

  // REPORT.INI → TData and the controls (the main window's GroupFormat too).
  void LoadSettings();
  // The controls → TData → REPORT.INI, every key of this program.
  void SaveSettings();
  // <db>\T6.INI [OBJ_HAZARD_CLASS] class → TData.ObjHazardClass and rgObjHazClass.
  void LoadObjectClass();
  // rgObjHazClass → TData.ObjHazardClass → <db>\T6.INI.
  void SaveObjectClass();

  void ButtonSaveClick();
  void ButtonCancelClick();

  QWidget* TabSheet3;  // not shown
  QWidget* TabTables;  // "Налаштування таблиць" (shown first)
  rt::ui::RadioGroup* GroupNum;
  rt::ui::RadioGroup* Group62;
  rt::ui::RadioGroup* Group62tg;
  rt::ui::RadioGroup* Group62pro;
  rt::ui::RadioGroup* Group63;
  QCheckBox* CheckBox63TN;
  rt::ui::RadioGroup* Group92s;
  rt::ui::RadioGroup* Group92n;
  QCheckBox* CheckBoxT92short;
  rt::ui::RadioGroup* Group12;
  rt::ui::RadioGroup* GroupOffice;
  QCheckBox* CheckBoxTN;
  QCheckBox* CheckBoxTNUmov;
  QCheckBox* CheckBoxT13Gr2Tp;
  QCheckBox* CheckBoxT6Include;
  rt::ui::RadioGroup* Group9s;     // not shown
  rt::ui::RadioGroup* Group9;      // not shown
  rt::ui::RadioGroup* Group12per;  // not shown

 protected:
  void FormShow() override;

 private:
  std::string t6Ini() const;
};

extern TFormSettings* FormSettings;

// REPORT.INI of the program folder.
std::string ReportIniPath();

}  // namespace docgen
