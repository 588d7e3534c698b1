// The main window of the document generator ("Тарса 6"): the open
// database's folder, the list of the 25 documents with their descriptions,
// the format of the text documents, the range of emission sources of tables
// 9.1 and 9.2, the commands; the choice of the database folder with its
// tests, and the application's exception handler.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "common/ui/genshell.h"
#include "runtime/ui/controls.h"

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

// The frame (menu, tool bar, status bar, the folder's row, Descriptions of
// the 25 documents, IniName) is the generators' shared one.
class TMainForm : public common::ui::GeneratorWindow {
  Q_OBJECT

 public:
  TMainForm();
  ~TMainForm() override;

  // The document being produced, -1 outside a run.
  int CurDoc = -1;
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

  // --- components of the page "Вихідні таблиці" ---------------------------------
  QListWidget* CheckListBoxDocs;
  QPlainTextEdit* MemoInfo;
  rt::ui::RadioGroup* GroupFormat;
  QPushButton* ButtonCont;
  rt::ui::Panel* PanelSources;
  QLineEdit* EditSrcFrom;
  QLineEdit* EditSrcTo;
  QWidget* Image1;

 protected:
  void OpenCommand() override { OpenDatabase(); }
  void GenerateCommand() override { Generate(); }
  void SettingsCommand() override;
  void AboutCommand() override;
  void ExitCommand() override { N1Click(); }
  void CheckAllCommand() override { BitBtnCheckAllClick(); }
  void ClearAllCommand() override { BitBtnClearAllClick(); }
  void FormShow() override;
  void FormClose() override;

 private:
  void buildPage();
  void EndProgram();
  // The document of item i: its routine.
  void MakeDocument(int i);
};

extern TMainForm* MainForm;

// The captions of the 25 documents of the list, in order.
extern const char* const kDocCaptions[25];

}  // namespace docgen
