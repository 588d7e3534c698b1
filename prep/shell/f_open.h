// The open-database dialog: a folder tree to choose the database folder and,
// when the caller shows them, the box and edit for a new folder's name.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <string>

#include "runtime/ui/forms.h"

class QFileSystemModel;

namespace prep {

class TFormOpen : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormOpen();

  // The chosen folder, without a trailing separator (except the root).
  std::string Folder() const { return folder_; }
  // Moves the tree to an existing folder.
  void setFolder(const std::string& folder);

  QLabel* Label1;
  QComboBox* DriveComboBox;
  QTreeView* DirectoryListBox;
  QCheckBox* CheckBoxNew;
  QLineEdit* EditNewName;
  QPushButton* ButtonOpen;
  QPushButton* ButtonCancel;

  void CheckBoxNewClick();

 private:
  QFileSystemModel* model_;
  std::string folder_;
  // Nonzero while the folder model removes or reorders rows: the tree's
  // current row moves then without the user choosing anything.
  int modelChanging_ = 0;
  void showChosenFolder();
};

extern TFormOpen* FormOpen;

}  // namespace prep
