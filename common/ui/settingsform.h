// The frame of the two generators' settings dialogs ("Налаштування"): the
// page control with the class page "Клас об'єкта" first, the never-shown
// page of the 14 range-bound pairs of HAZARD_CLASS, the buttons "Зберегти"
// (modal result 1) and "Відмінити" (2); the program's options of REPORT.INI
// as one table of section, key, field, default and control, so that
// loading and saving cannot differ; the object hazard class of T6.INI.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace common::ui {

rt::ui::RadioGroup* MakeRadioGroup(QWidget* parent, const char* name, std::string_view caption,
                                   const std::vector<std::string>& items);

// [OBJ_HAZARD_CLASS] class of the file, 0 when missing.
int ReadObjectClass(const std::string& t6Ini);
// Writes it; a file that refuses the write is reported (WriteIniFile).
void WriteObjectClass(const std::string& t6Ini, int objHazardClass);

class SettingsForm : public rt::ui::Form {
  Q_OBJECT

 public:
  QTabWidget* PageControl;
  QWidget* TabObjHazClass;  // "Клас об'єкта"
  QWidget* TabHazardClass;  // "Діапазони класів небезпеки речовин", never shown
  rt::ui::RadioGroup* rgObjHazClass;
  std::array<QLineEdit*, 14> EditUsual{};
  std::array<QLineEdit*, 14> EditHazard{};
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

 protected:
  // classCaption: the caption of the class group ("1", "2", "3").
  explicit SettingsForm(std::string_view classCaption);

  // One key of REPORT.INI: read with its default into the field, shown in a
  // radio group as its item index (none selected for a value outside its
  // items) or in a check box checked exactly when it is 1 (saved 1 or 0);
  // without a control it is written back as read.
  struct Option {
    const char* section;
    const char* key;
    int* field;
    int defaultValue;
    rt::ui::RadioGroup* group = nullptr;
    QCheckBox* check = nullptr;
  };
  // The program's options; the range bounds go to usual and hazard.
  void SetOptions(std::array<int, 14>* usual, std::array<int, 14>* hazard, std::vector<Option> options);
  // Adds a page after those added so far; a page not shown is kept out of sight.
  void AddPage(QWidget* page, std::string_view caption, bool shown = true);

  // REPORT.INI → the fields → the controls.
  void LoadOptions(const std::string& reportIni);
  // The controls → the fields → REPORT.INI, every key of the table (a file
  // that refuses the write is reported; the fields keep the new values).
  void SaveOptions(const std::string& reportIni);
  // The class of T6.INI → rgObjHazClass (none selected for 0); returned.
  int LoadClass(const std::string& t6Ini);
  // rgObjHazClass (item index + 1, 0 with none selected) → T6.INI; returned.
  int SaveClass(const std::string& t6Ini);

 private:
  std::array<int, 14>* usual_ = nullptr;
  std::array<int, 14>* hazard_ = nullptr;
  std::vector<Option> options_;
};

}  // namespace common::ui
