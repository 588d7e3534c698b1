// The main window of the XML generator ("Тарса XML"): the open database's
// folder, the format of the XML substantiation (old, without technological
// emission standards, or new, with them), the document's description and
// file name, the commands; the choice of the database folder with its tests,
// the generation command up to the run, and the application's exception
// handler.
#pragma once

#include <QRadioButton>
#include <exception>
#include <string>

#include "common/ui/genshell.h"
#include "runtime/ui/controls.h"

namespace xmlgen {

// The status bar's colours.
inline const QColor kStatusYellow{255, 255, 0};
inline const QColor kStatusRed{255, 0, 0};
inline const QColor kStatusMoneyGreen{192, 220, 192};

// The file name the format buttons offer for a database folder and class:
// the folder's last component + "_" + the class, or the component of the
// folder above it when the last one is exactly "tarsa.dat".
std::string OfferedFileName(const std::string& dbPath, int objHazardClass);

// Why a typed file name cannot be written into the xml folder (empty, a
// path separator, ".."): the box's text; empty when the name is fine.
std::string RefusedFileName(const std::string& name);

// The frame (menu, tool bar, status bar, the folder's row, Descriptions of
// the six documents of the hidden list, IniName) is the generators' shared
// one.
class TMainForm : public common::ui::GeneratorWindow {
  Q_OBJECT

 public:
  TMainForm();
  ~TMainForm() override;

  // 0 at start, -1 from the first generation command on.
  int CurDoc = 0;

  // Shows the folder dialog and opens the chosen database: 1 accepted, 2
  // cancelled, 3 rejected (ask again at start-up).
  int OpenDatabase();
  // "Сформувати": true when the run was called.
  bool Generate();
  void AppException(const std::exception& e);

  // --- handlers -----------------------------------------------------------------
  void RadioButtonOldClick();
  void RadioButtonNewClick();
  void CheckListBoxDocsClick();
  void BitBtnCheckAllClick();
  void BitBtnClearAllClick();
  void N1Click();

  // --- components of the page "Документи XML" -----------------------------------
  rt::ui::Panel* PanelFormat;
  QRadioButton* RadioButtonOld;
  QRadioButton* RadioButtonNew;
  QLabel* LabelWarning;
  QPlainTextEdit* MemoInfo;
  QLabel* LabelFileName;
  QLineEdit* EditFileName;
  QLabel* LabelXml;
  QListWidget* CheckListBoxDocs;  // not shown

  bool DocEnabled(int i) const;
  void SetDocEnabled(int i, bool enabled);

 protected:
  void OpenCommand() override { OpenDatabase(); }
  void GenerateCommand() override { Generate(); }
  void SettingsCommand() override;
  void AboutCommand() override;
  void ExitCommand() override { N1Click(); }
  void CheckAllCommand() override { BitBtnCheckAllClick(); }
  void ClearAllCommand() override { BitBtnClearAllClick(); }

 private:
  void buildPage();
  void ShowFormat(bool newFormat);
};

extern TMainForm* MainForm;

}  // namespace xmlgen
