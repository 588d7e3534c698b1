// The settings dialog: the object hazard class of the open database (T6.INI)
// and the bounds of the substances' hazard-class ranges (REPORT.INI).
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace prep {

class TFormSettings : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormSettings();

  void LoadSettings();
  // Throws std::runtime_error at the first edit that holds no whole number;
  // the values before it are already in the data module, nothing is written.
  void SaveSettings();
  void LoadObjectClass();
  void SaveObjectClass();
  void ButtonSaveClick();

  QTabWidget* PageControlSet;
  QWidget* TabObjHazClass;
  QWidget* TabHazardClass;
  rt::ui::RadioGroup* rgObjHazClass;
  std::array<QLineEdit*, 30> EditUsual{};
  std::array<QLineEdit*, 30> EditHazard{};
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

 protected:
  void FormShow() override;

 private:
  std::string t6Ini() const;
};

extern TFormSettings* FormSettings;

}  // namespace prep
