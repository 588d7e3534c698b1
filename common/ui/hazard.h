// The object hazard-class prompt of the two generators (`TObjHazardDialog`):
// the radio group "Оберіть клас для об'єкта" with the items 1, 2, 3 (the
// first selected when the program starts) and the button "Вибрати". It can
// be left only through the button.
#pragma once

#include <QPushButton>
#include <string_view>

#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace common::ui {

class TObjHazardDialog : public rt::ui::Form {
  Q_OBJECT

 public:
  // caption: the program's own ("Тарса 6", "Тарса XML").
  explicit TObjHazardDialog(std::string_view caption);

  rt::ui::RadioGroup* rgObjHazClass;
  QPushButton* Button1;

  // Shows the prompt modally; the chosen class, the item index + 1 (the
  // selection stays for the next time).
  int AskClass();

 protected:
  bool FormCloseQuery() override;
};

}  // namespace common::ui
