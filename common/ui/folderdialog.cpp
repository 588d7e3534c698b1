#include "common/ui/folderdialog.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "common/fileops.h"
#include "common/tablebuild.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace common::ui {

using namespace rt::ui;

namespace {

// The root folders of the mounted file systems that are ready, "/" first.
QStringList mountedRoots() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
  if (!roots.contains(QDir::rootPath())) roots << QDir::rootPath();
  std::sort(roots.begin(), roots.end());
  return roots;
}

}  // namespace

FolderDialog::FolderDialog(const FolderDialogTexts& texts) : Form("FormOpen") {
  SetCaption("Відкрити БД");
  SetBorderStyle(BorderStyle::Dialog);
  SetBorderIcons(texts.borderIcons);
  SetPosition(FormPosition::ScreenCenter);
  SetClientSize(420, 440);

  auto* body = new QWidget(this);
  client()->add(body, Align::Client);
  auto* v = new QVBoxLayout(body);
  Label1 = make<QLabel>(body, "Label1", qs(texts.label));
  v->addWidget(Label1);
  DriveComboBox = make<QComboBox>(body, "DriveComboBox");
  DriveComboBox->addItems(mountedRoots());
  v->addWidget(DriveComboBox);

  model_ = new QFileSystemModel(this);
  // Hidden folders stay out of the tree, as in the file manager.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(QDir::rootPath());
  // The model lists folders in the background and drops a row that a
  // listing read before the folder existed does not hold, until the next
  // listing brings it back; the tree then moves its current row to a
  // neighbour. Such moves are not the user's choice: the chosen folder stays
  // and is shown again. Connected before the view's own connections, so the
  // mark is set before the tree moves its current row.
  const auto changing = [this] { ++modelChanging_; };
  const auto changed = [this] {
    if (--modelChanging_ == 0)
      QMetaObject::invokeMethod(
          this, [this] { showChosenFolder(); }, Qt::QueuedConnection);
  };
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
  connect(model_, &QAbstractItemModel::layoutChanged, this, changed);
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
  connect(model_, &QAbstractItemModel::modelReset, this, changed);
  DirectoryListBox = make<QTreeView>(body, "DirectoryListBox");
  DirectoryListBox->setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) DirectoryListBox->hideColumn(c);
  DirectoryListBox->header()->hide();
  v->addWidget(DirectoryListBox, 1);
  connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid() && modelChanging_ == 0)
              folder_ = us(QDir::toNativeSeparators(model_->filePath(current)));
          });
  connect(DriveComboBox, &QComboBox::currentTextChanged, this, [this](const QString& drive) { setFolder(us(drive)); });

  extraRows_ = new QVBoxLayout();
  extraRows_->setContentsMargins(0, 0, 0, 0);
  v->addLayout(extraRows_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ButtonOpen = make<QPushButton>(body, "ButtonOpen", qs("Вибрати"));
  ButtonCancel = make<QPushButton>(body, "ButtonCancel", qs(texts.cancel));
  buttons->addWidget(ButtonOpen);
  buttons->addWidget(ButtonCancel);
  v->addLayout(buttons);
  SetButtonModalResult(ButtonOpen, mrOk);
  SetButtonModalResult(ButtonCancel, mrCancel);
  SetDefaultButton(ButtonOpen);
  SetCancelButton(ButtonCancel);

  setFolder(QDir::currentPath().toStdString());
}

void FolderDialog::showChosenFolder() {
  if (folder_.empty() || !DirectoryExists(folder_)) return;
  const QModelIndex index = model_->index(qs(folder_));
  if (index.isValid() && DirectoryListBox->currentIndex() != index) DirectoryListBox->setCurrentIndex(index);
}

void FolderDialog::showDriveOf(const std::string& folder) {
  // The file system of the longest root that holds the folder.
  int best = -1;
  qsizetype bestLength = -1;
  const QString path = qs(folder);
  for (int i = 0; i < DriveComboBox->count(); ++i) {
    QString root = DriveComboBox->itemText(i);
    const QString prefix = root.endsWith('/') ? root : root + '/';
    if ((path == root || path.startsWith(prefix) || root == "/") && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  const QSignalBlocker block(DriveComboBox);
  if (best >= 0) DriveComboBox->setCurrentIndex(best);
}

void FolderDialog::setFolder(const std::string& folder) {
  std::string real = RealPath(folder);
  if (real.empty() || !DirectoryExists(real)) return;
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  folder_ = real;
  QModelIndex index = model_->index(qs(real));
  if (index.isValid()) {
    DirectoryListBox->setCurrentIndex(index);
    DirectoryListBox->scrollTo(index);
    DirectoryListBox->expand(index);
  }
  folder_ = real;
  showDriveOf(real);
}

int FolderDialog::ChooseDatabase(const std::string& current, std::string& chosen) {
  if (DirectoryExists(current)) setFolder(current);
  const int result = ShowModal();
  if (result != rt::ui::mrOk) return result;
  if (!FileExists(Folder() + "\\CITY.DBF")) {
    rt::ui::MessageBox("В даному каталозі БД не знайдена", "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
    return 3;
  }
  chosen = Folder();
  RecoverDatabaseBuilds(RealPath(chosen));
  return result;
}

}  // namespace common::ui
