// The folder dialog of the three programs ("Відкрити БД"): a drive list of
// the mounted file systems over a folder tree; the chosen folder is the
// tree's current folder. Each program gives its own texts; the
// data-preparation program adds its new-database row (extraRows).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <string>

#include "runtime/ui/forms.h"

class QFileSystemModel;
class QVBoxLayout;

namespace common::ui {

struct FolderDialogTexts {
  std::string label;   // the text above the tree
  std::string cancel;  // the caption of ButtonCancel
  // Without them the dialog has no system menu and no close box.
  bool borderIcons = true;
};

class FolderDialog : public rt::ui::Form {
  Q_OBJECT

 public:
  explicit FolderDialog(const FolderDialogTexts& texts);

  // The chosen folder, without a trailing separator (except the root).
  std::string Folder() const { return folder_; }
  // Moves the tree to an existing folder (the drive list to its file system).
  void setFolder(const std::string& folder);
  // The generators' choice of a database folder: the dialog shown on
  // `current` (when it exists) gives its result; mrOk only for a folder
  // holding CITY.DBF (in `chosen`, with what a kill left of a table build
  // in it finished or undone before anything reads its tables), 3 with the
  // box "В даному каталозі БД не знайдена" for any other folder.
  int ChooseDatabase(const std::string& current, std::string& chosen);

  QLabel* Label1;
  QComboBox* DriveComboBox;
  QTreeView* DirectoryListBox;
  QPushButton* ButtonOpen;    // "Вибрати", modal result 1, the default button
  QPushButton* ButtonCancel;  // modal result 2

 protected:
  // The rows between the tree and the buttons, empty unless a program adds
  // its own.
  QVBoxLayout* extraRows() { return extraRows_; }

 private:
  QFileSystemModel* model_;
  QVBoxLayout* extraRows_;
  std::string folder_;
  // Nonzero while the folder model removes or reorders rows: the tree's
  // current row moves then without the user choosing anything.
  int modelChanging_ = 0;
  void showChosenFolder();
  void showDriveOf(const std::string& folder);
};

}  // namespace common::ui
