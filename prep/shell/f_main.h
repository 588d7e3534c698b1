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
#include <vector>

#include "prep/kit/page.h"
#include "prep/shell/startup.h"
#include "runtime/tables/value.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace prep {

// Operations of forms other than the pages' contract; a service that no form
// provides yet does nothing.
struct ShellServices {
  std::function<void()> EnsureRules;         // TFormVibrFill.EnsureRules
  std::function<void()> SubExclBuildTables;  // TFormSubExcl.BuildTables
  std::function<void()> SubExclDialog;       // TFormSubExcl: OpenPage, modal, ClosePage
  std::function<void()> RulesEditor;         // TFormVibrFill: PrepareEditor, modal, CloseEditor
  std::function<void(bool run)> ShowCheck;   // TFormCheck shown; run: BitBtnCheck pressed
  std::function<void()> ShowSubstances;      // TFormSubstances.Reopen, shown
  // Cash-flow pages (contents item 15).
  std::function<void()> AnalizPKCloseTables;  // TFormAnalizPK: TableKvart, TableAPK closed
  std::function<void()> KvartReopen;          // tables pointed at DOZVIL, TFormKvart.ReopenTable
  std::function<void()> KvartFillQuarters;    // TFormKvart.FillQuarters (docks the analysis page)
  // The CITY field of the meteorological page's query, first row, while the
  // page is open.
  std::function<rt::tables::Value()> MeteoCity;
};

class TMainForm : public rt::ui::MainWindowForm {
  Q_OBJECT

 public:
  // contents: the pages' registration table, the contents list in its order
  // (21 items).
  explicit TMainForm(std::vector<PageEntry> contents);

  // --- the pages -----------------------------------------------------------
  const std::vector<PageEntry>& Contents() const { return contents_; }
  // The form of a page class, once created (or a stand-in a test sets).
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
  // The docked page's unsaved edits offered to be saved before it is left
  // (PageForm::AskToSaveOnLeave); false when the user stays on it.
  bool AskToSaveDockedPage();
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
  bool FormCloseQuery() override;
  void FormClose() override;

 private:
  void buildMenus();
  void buildToolBar();
  void PrepareDatabase();
  void SetProgress(int position);
  void ShowSettings();
  void ShowCheck(bool run);
  void EnterCashFlow();

  std::vector<PageEntry> contents_;
  std::map<std::string, PageForm*> pages_;
  bool restoringSelection_ = false;
};

extern TMainForm* MainForm;

}  // namespace prep
