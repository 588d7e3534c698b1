// What the main windows and start-ups of the two generators share: the
// reading of the installation (KALDOR.INI and its reference folder, each
// program's own words in its boxes), the About box, and the frame of the
// main window (menu, tool bar, status bar, the page with the database's
// folder, the announcement to the data-preparation program).
#pragma once

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/ui/forms.h"

class QHBoxLayout;
class QVBoxLayout;

namespace rt::ui {
class WindowAnnouncer;
}

namespace common::ui {

// The boxes of a KALDOR.INI that is missing or too large, in the program's
// words (the lines end in a blank and are separated by CR LF).
struct KaldorTexts {
  std::string missing;
  std::string tooLarge;
};

// KALDOR.INI's folders into nsi and db. A missing or too large file, or a
// reference folder that does not exist, shows its box ("Помилка", error
// icon) and gives false; the database folder is not tested.
bool ReadInstallation(const KaldorTexts& texts, std::string& nsi, std::string& db);

// The About box of a generator: its title and "OK".
class AboutForm : public rt::ui::Form {
  Q_OBJECT

 public:
  explicit AboutForm(std::string_view title);
  QLabel* LabelTitle;
  QPushButton* ButtonOK;
};

// The enabled state of an item of a check list.
bool ItemEnabled(const QListWidget* list, int i);
void SetItemEnabled(QListWidget* list, int i, bool enabled);
// A read-only memo with centred lines that reads "(Документ не вибраний)".
QPlainTextEdit* MakeMemoInfo(QWidget* parent);

// The frame of a generator's main window: the menu items "Вибрати БД",
// "Налаштування", "Про програму", "Вийти", the tool buttons "Відкрити БД",
// "Сформувати", "Налаштування", the status bar, one page with "Шлях до даної
// БД" and the folder. Once shown it announces itself ("TMainForm" and its
// caption), so that the data-preparation program brings it to the front.
class GeneratorWindow : public rt::ui::MainWindowForm {
  Q_OBJECT

 public:
  // The descriptions of the documents of the list, in list order.
  std::vector<std::string> Descriptions;
  // The per-database INI file, "T6.INI" once the start-up routine succeeded.
  std::string IniName;

  QToolBar* ToolBar;
  QToolButton* ToolButtonOpen;
  QToolButton* ToolButtonDocs;
  QToolButton* ToolButtonSettings;
  QAction* MenuOpen;
  QAction* MenuSettings;
  QAction* MenuAbout;
  QAction* N1;
  QStatusBar* StatusBar;
  QTabWidget* PageControl;
  QWidget* TabSheet1;
  QLabel* Label1;
  QLineEdit* EditDBPath;
  QPushButton* BitBtnCheckAll;  // "Вибрати все"
  QPushButton* BitBtnClearAll;  // "Зняти вибране"
  QPushButton* BitBtn1;         // "Сформувати"

  // The status bar's colour as last set, and setting both.
  QColor StatusColor() const;
  void ShowStatus(const QColor& color, std::string_view text);

  // While a run goes (it lets messages through): the commands that would
  // start another run, open another folder, change the settings or end the
  // program ("Вибрати БД", "Налаштування", "Вийти", the three tool buttons,
  // "Вибрати все", "Зняти вибране", "Сформувати"), and the program's own
  // controls that change what the run reads, are disabled; when the object
  // goes, however the run ends, each is as it was before.
  class CommandsOff {
   public:
    explicit CommandsOff(GeneratorWindow& window, std::initializer_list<QWidget*> controls = {});
    ~CommandsOff();
    CommandsOff(const CommandsOff&) = delete;
    CommandsOff& operator=(const CommandsOff&) = delete;

   private:
    std::vector<std::pair<QWidget*, bool>> widgets_;
    std::vector<std::pair<QAction*, bool>> actions_;
  };

 protected:
  GeneratorWindow(std::string_view caption, std::string_view pageCaption);
  // The page below the folder's row, for the program's controls.
  QVBoxLayout* page() { return page_; }
  // The row of "Вибрати все", "Зняти вибране" and "Сформувати" (made with
  // the window, placed by the program).
  QHBoxLayout* commandRow() { return commandRow_; }

  // The commands of the menu and the tool bar (their errors go to the
  // application's handler).
  virtual void OpenCommand() = 0;
  virtual void GenerateCommand() = 0;
  virtual void SettingsCommand() = 0;
  virtual void AboutCommand() = 0;
  virtual void ExitCommand() = 0;
  virtual void CheckAllCommand() = 0;
  virtual void ClearAllCommand() = 0;

  void FormShow() override;

 private:
  QVBoxLayout* page_;
  QHBoxLayout* commandRow_;
  rt::ui::WindowAnnouncer* announcer_ = nullptr;
};

}  // namespace common::ui
