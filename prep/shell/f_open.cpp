/*
 * Extends the folder dialog with a check box and a name field, so that one dialog serves for
 * opening, creating and saving a database. Both start hidden, and the caller shows those it needs.
 */
#include "prep/shell/f_open.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "runtime/ui/controls.h"

namespace prep {

using namespace rt::ui;

TFormOpen* FormOpen = nullptr;

TFormOpen::TFormOpen()
    : FolderDialog(
          {.label = "Оберіть каталог з файлами бази даних об'єкта", .cancel = "Відміна", .borderIcons = true}) {
  auto* row = new QHBoxLayout();
  QWidget* body = Label1->parentWidget();
  CheckBoxNew = make<QCheckBox>(body, "CheckBoxNew", qs("Створити нову БД:"));
  EditNewName = make<QLineEdit>(body, "EditNewName");
  row->addWidget(CheckBoxNew);
  row->addWidget(EditNewName, 1);
  extraRows()->addLayout(row);
  CheckBoxNew->hide();
  EditNewName->hide();
  connect(CheckBoxNew, &QCheckBox::toggled, this, [this] { CheckBoxNewClick(); });
  // The signal comes only on a change, so the initial unchecked look is set by hand.
  CheckBoxNewClick();
}

void TFormOpen::CheckBoxNewClick() {
  const bool on = CheckBoxNew->isChecked();
  EditNewName->setEnabled(on);
  QPalette p = EditNewName->palette();
  // Painted in the button colour, the field looks disabled too.
  p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
  EditNewName->setPalette(p);
}

}  // namespace prep
