// The main window of the data-preparation program: the open database's
// folder, the contents list of the 21 pages, the docked page, the menus and
// the tool bar; the preparation of a database at open and the opening,
// creation and copying of database folders.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <exception>
#include <map>
#include <string>

#include "prep/kit/page.h"
#include "prep/shell/startup.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace prep {

// Class names of the pages, by contents index.
extern const char* const kPageClasses[21];
// Captions of the contents items, by index.
extern const char* const kContentsCaptions[21];

class TMainForm : public rt::ui::MainWindowForm {
  Q_OBJECT

 public:
  TMainForm();

  // --- the page registry -------------------------------------------------
  void RegisterPage(const std::string& className, PageForm* form);
  PageForm* Page(const std::string& className) const;
  ShellServices Services;

  // --- operations -----------------------------------------------------------
  void ShowPage(rt::ui::Form* form);
  void CloseAllPages();
  void PrepareAllPages();
  void LoadCityCode();
  int OpenDatabase();
  int SaveDatabaseAs();
  bool CopyEmptyTables();
  void AppException(const std::exception& e);
  void ListViewContentsSelectItem(int index, bool selected);
  void SetCommandStates(const CommandStates& states);

  int CurrentPage = -1;
  std::string DbIniName = "T6.INI";

  // --- components -------------------------------------------------------------
  QToolBar* ToolBar;
  QToolButton* ToolButtonOpen;
  QLabel* Label1;
  QLineEdit* EditDBPath;
  QToolButton* ToolButtonSettings;
  QToolButton* ToolButton1;
  QToolButton* ToolButton3;
  QToolButton* ToolButton4;
  QToolButton* ToolButton9;
  QToolButton* ToolButton5;
  QToolButton* ToolButton6;
  QToolButton* ToolButton7;
  QStatusBar* StatusBar;
  rt::ui::Panel* PanelBack;
  QSplitter* Splitter;
  rt::ui::ReportListView* ListViewContents;
  rt::ui::Panel* PanelRight;

  QAction* MenuNew;
  QAction* MenuOpenExist;
  QAction* MenuSaveAs;
  QAction* MenuQuit;
  QAction* N20;
  QAction* N21;
  QAction* N25;
  QAction* N3;
  QAction* MenuToT6;
  QAction* MenuToTXML;
  QAction* MenuKaldorRef;
  QAction* MenuTarsaRef;
  QAction* MenuRefBackup;
  QAction* MenuRefRestore;
  QAction* N7;
  QAction* N8;
  QAction* N23;
  QAction* N24;
  QMenu* MenuEdit;
  QAction* MenuSettings;
  QAction* MenuCheck;
  QMenu* MenuSubst;
  QAction* MenuMpcbase;
  QAction* MenuPdkSave;
  QAction* MenuPdkLoad;
  QAction* MenuAbout;
  QAction* MenuExit;

 protected:
  void FormClose() override;

 private:
  void buildMenus();
  void buildToolBar();
  void PrepareDatabase();
  void SetProgress(int position);
  void ShowSettings();
  void ShowCheck(bool run);
  void EnterCashFlow();

  std::map<std::string, PageForm*> pages_;
  bool restoringSelection_ = false;
};

extern TMainForm* MainForm;

}  // namespace prep
