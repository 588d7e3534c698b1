// The open-database dialog of the data-preparation program: the shared
// folder dialog with, when the caller shows them, the box and edit for a new
// folder's name.
#pragma once

#include <QCheckBox>
#include <QLineEdit>

#include "common/ui/folderdialog.h"

namespace prep {

class TFormOpen : public common::ui::FolderDialog {
  Q_OBJECT

 public:
  TFormOpen();

  QCheckBox* CheckBoxNew;
  QLineEdit* EditNewName;

  void CheckBoxNewClick();
};

extern TFormOpen* FormOpen;

}  // namespace prep
