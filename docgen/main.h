// The main window of the document generator ("Тарса 6"): the open
// database's folder, the list of the 25 documents with their descriptions,
// the format of the text documents, the range of emission sources of tables
// 9.1 and 9.2, the commands; the choice of the database folder with its
// tests, and the application's exception handler.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace rt::ui {
class WindowAnnouncer;
}

namespace docgen {

// Operations of forms and data modules that the main window calls and that
// other units provide; one that nobody provides yet does nothing.
struct MainServices {
  std::function<void()> FillDefaults;  // TFormCont.FillDefaults: the contents' defaults for the class
  std::function<void()> ShowContents;  // CDSContents.First, FormCont shown modally ("Зміст обгрунтування ...")
  // The RTF route's runs of items 23 and 24 (TDataRtf.BuildBases, then
  // TDataRtf.BuildPermit and TDataRtf.BuildApplication).
  std::function<void()> RtfBuildBases;
  std::function<void()> RtfBuildPermit;
  std::function<void()> RtfBuildApplication;
};

// The status bar's colours.
inline const QColor kStatusYellow{255, 255, 0};
inline const QColor kStatusSkyBlue{166, 202, 240};

class TMainForm : public rt::ui::MainWindowForm {
  Q_OBJECT

 public:
  TMainForm();
  ~TMainForm() override;

  // The description of each of the 25 documents, in list order (filled by
  // the start-up routine).
  std::vector<std::string> Descriptions;
  // The document being produced, -1 outside a run.
  int CurDoc = -1;
  // The per-database INI file, "T6.INI" once the start-up routine succeeded.
  std::string IniName;
  MainServices Services;

  // Shows the folder dialog and opens the chosen database: 1 accepted, 2
  // cancelled, 3 rejected (ask again at start-up).
  int OpenDatabase();
  void AppException(const std::exception& e);
  // "Сформувати": produces the ticked documents in list order, each by its
  // routine (items 0 to 22 TData's table routines, 23 and 24 the text route
  // that TData.DocMode names); false when none is ticked. A ticked item that
  // is disabled is passed over. The window's commands are disabled while it
  // runs.
  bool Generate();

  // --- handlers ---------------------------------------------------------------
  void CheckListBoxDocsClick();
  void BitBtnCheckAllClick();
  void BitBtnClearAllClick();
  void GroupFormatClick();
  void ButtonContClick();
  void N1Click();

  // Whether item i of the document list is enabled / checked.
  bool DocEnabled(int i) const;
  bool DocChecked(int i) const;
  void SetDocEnabled(int i, bool enabled);

  // --- components -----------------------------------------------------------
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
  QWidget* TabSheet1;  // "Вихідні таблиці"
  QLabel* Label1;
  QLineEdit* EditDBPath;
  QListWidget* CheckListBoxDocs;
  QPlainTextEdit* MemoInfo;
  rt::ui::RadioGroup* GroupFormat;
  QPushButton* ButtonCont;
  rt::ui::Panel* PanelSources;
  QLineEdit* EditSrcFrom;
  QLineEdit* EditSrcTo;
  QPushButton* BitBtnCheckAll;
  QPushButton* BitBtnClearAll;
  QPushButton* BitBtn1;
  QWidget* Image1;

  // The status bar's colour as last set.
  QColor StatusColor() const;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  void buildMenus();
  void buildToolBar();
  void buildPage();
  void ShowStatus(const QColor& color, const std::string& text);
  void EndProgram();
  // The document of item i: its routine.
  void MakeDocument(int i);
  // The commands that start a run or change what it reads.
  std::vector<QWidget*> runCommands() const;
  std::vector<QAction*> runActions() const;

  rt::ui::WindowAnnouncer* announcer_ = nullptr;
};

extern TMainForm* MainForm;

// The captions of the 25 documents of the list, in order.
extern const char* const kDocCaptions[25];

}  // namespace docgen
