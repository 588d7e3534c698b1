// The Word route's frame: automation state, attach and release, saves,
// checkpoints, reopen, the guarded step and the error log.
#include "docgen/genword.h"

#include <exception>

#include "docgen/genrep.h"
#include "runtime/ini/ini.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using rt::office::OfficeError;
using rt::office::WordApplication;

// These objects are shared by each function below. A reopen replaces WordApp and WordDoc, so a
// reference or selection taken before a guarded step must not be used after it; Selection()
// fetches a fresh one.
std::optional<rt::office::WordApplication> WordApp;
std::optional<rt::office::WordDocument> WordDoc;
std::optional<rt::office::ExcelApplication> ExcelApp;
std::optional<rt::office::Workbook> ExcelBook;
std::string DocName;
bool Retried = false;
std::string LastError;
bool BuildingPermit = false;
bool BuildingApplication = false;
bool NewObject = false;
int TableNo = 1;
int ChapterNo = 0;
int TableInChapter = 1;
bool NoChapterCount = false;
bool Amendment = false;
bool SkipTable102 = false;

WordShell& wordShell() {
  static WordShell shell;
  return shell;
}

WordRouteCounts& wordRouteCounts() {
  static WordRouteCounts counts;
  return counts;
}

namespace {

constexpr const char* kLogSection = "ERRORS";

void errorBox(std::string_view text) {
  rt::ui::MessageBox(text, kMsgWordErrorTitle, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

std::string programFolder() {
  // ProgramFolder has no default, unlike the other callbacks of WordShell, and calling an empty
  // std::function throws; hence the test before the call.
  const WordShell& s = wordShell();
  return s.ProgramFolder ? s.ProgramFolder() : rt::os::programFolder();
}

rt::ini::IniFile errorLog() { return rt::ini::IniFile(ErrorLogPath()); }

// The position and the time of a save.
void recordSave() {
  // The position belongs to the document as just saved, so this runs after the save.
  // RestartWordAndReopen reads the same key to put the cursor back.
  const long position = WordDoc->Selection().Start();
  // Both keys in one write of the file.
  errorLog().writeStrings(kLogSection,
                          {{"position", std::to_string(position)}, {"lastsave", rt::text::dateTimeToStr(rt::text::now())}});
}

// The spreadsheet of the server that replaced a lost one.
void reattachExcel() {
  if (!ExcelApp) return;
  // The workbook handle points into the lost server, so it is dropped before the new attach. A
  // step that still needs the workbook has to open it again.
  ExcelBook.reset();
  StartExcel(ExcelApp);
}

}  // namespace

rt::office::WordSelection Selection() {
  // An exception instead of access to an empty optional: inside the body of a guarded step it
  // leads to the reopen and retry like any other error.
  if (!WordDoc) throw OfficeError("the Word route has no document");
  return WordDoc->Selection();
}

std::string TemplatePath() { return programFolder() + "Template\\" + DocName + ".dot"; }
std::string DocumentPath() { return wordShell().DBPath() + "\\Docs\\" + DocName + ".doc"; }
std::string ErrorLogPath() { return wordShell().DBPath() + "\\Docs\\error.log"; }

std::optional<WordApplication> StartWord() {
  // The office layer's attach starts the server when none runs, bounded by
  // its start time limit, and hands back the running one otherwise.
  const long running = rt::office::serverProcessId();
  std::optional<WordApplication> app = WordApplication::Attach();
  // A process id that differs from the one read before the attach means that the attach started a
  // server; an equal id means the running one was reused.
  if (app && rt::office::serverProcessId() != running) ++wordRouteCounts().serverStarts;
  if (!app) {
    errorBox(kMsgWordInstallOffice);
    return std::nullopt;
  }
  app->SetVisible(false);
  app->SetScreenUpdating(false);
  app->SetDisplayAlerts(false);
  return app;
}

// Showing and closing are guarded separately, so a failure while showing the application does not
// keep the document from being closed, and the references are dropped in either case.
void ReleaseOffice(bool CloseDocument) {
  try {
    if (WordApp) {
      WordApp->SetVisible(true);
      WordApp->SetScreenUpdating(true);
      WordApp->SetDisplayAlerts(true);
    }
  } catch (const std::exception&) {
  }
  try {
    if (CloseDocument && WordDoc) WordDoc->Close(false);
  } catch (const std::exception&) {
  }
  WordApp.reset();
  WordDoc.reset();
}

bool NewDocumentFromTemplate() {
  // The application flag wins when both flags are set. Otherwise the name carries the hazard
  // class: class 2 with NewObject gives "bases2n", without it "bases2". The template, document and
  // reopen paths all derive from DocName, so it must not change during a run.
  if (BuildingApplication)
    DocName = "zayava";
  else if (BuildingPermit)
    DocName = "dozvil";
  else
    DocName = "bases" + std::to_string(wordShell().ObjHazardClass()) + (NewObject ? "n" : "");
  try {
    WordDoc = WordApp->Documents().Add(TemplatePath());
    return true;
  } catch (const std::exception&) {
    errorBox(kMsgWordTemplateError);
    ReleaseOffice(true);
    return false;
  }
}

bool SaveDocumentAs() {
  // The old document is saved over, not deleted first: a save that fails
  // (the file held by another open document) leaves it as it was.
  try {
    const std::string folder = wordShell().DBPath() + "\\Docs";
    if (!rt::os::folderExists(folder) && !rt::os::forceFolders(folder))
      throw OfficeError("cannot make the folder " + folder);
    WordDoc->SaveAs(DocumentPath(), rt::office::kWdFormatDocument);
    recordSave();
    return true;
  } catch (const std::exception&) {
    errorBox(kMsgWordDocumentOpen);
    try {
      WordDoc->Close(false);
    } catch (const std::exception&) {
    }
    ReleaseOffice(true);
    return false;
  }
}

void SaveCheckpoint() {
  ++wordRouteCounts().checkpoints;
  // A document unchanged since it was saved is on disk as it is (a guarded
  // step right after another one's checkpoint): it is not written again.
  if (!WordDoc->Saved() || WordDoc->FullName().empty()) {
    WordDoc->Save();
    ++wordRouteCounts().checkpointSaves;
  }
  // Recorded even when the save was skipped, because the cursor may have moved since the last
  // checkpoint without changing the document.
  recordSave();
}

void RestartWordAndReopen() {
  ++wordRouteCounts().reopens;
  // Read before the release, so that the comparison after StartWord shows whether the server was
  // replaced meanwhile.
  const long server = rt::office::serverProcessId();
  // Closing unsaved discards what was written since the last save, so a repeated step does not
  // find its own half-finished output.
  ReleaseOffice(true);
  Pause(2000);
  WordApp = StartWord();
  if (!WordApp) throw OfficeError("the word processor is not available");
  // A server that was lost took the spreadsheet's objects with it.
  if (rt::office::serverProcessId() != server) reattachExcel();
  WordDoc = WordApp->Documents().Open(DocumentPath());
  WordApp->SetVisible(true);
  WordApp->SetScreenUpdating(true);
  const int position = errorLog().ReadInteger(kLogSection, "position", 1);
  rt::office::WordSelection sel = WordDoc->Selection();
  sel.HomeKey(rt::office::kWdStory);
  sel.SetStart(position);
  Pause(3000);
}

void CheckpointAndReopen() {
  SaveCheckpoint();
  RestartWordAndReopen();
}

// The body runs at most twice, and its second run starts from the checkpointed document. Variables
// it captures are not rolled back, so it must set them anew at its start. A body that returns
// early without throwing counts as done.
bool GuardedStep(const std::string& workbook, const std::function<void()>& body, GuardedStepOptions options) {
  auto checkpoint = [&] {
    if (options.checkpoint == Checkpoint::Reopen)
      CheckpointAndReopen();
    else
      SaveCheckpoint();
  };
  Retried = false;
  checkpoint();
  bool done = false;
  while (true) {
    try {
      body();
      done = true;
      break;
    } catch (const std::exception&) {
      // Reopened after the second failure too, so the error mark is typed into the checkpointed
      // text and not into a partly inserted table. An exception thrown here leaves GuardedStep at
      // once.
      RestartWordAndReopen();
      if (!Retried) {
        Retried = true;
        continue;
      }
      if (options.markFailure) {
        // Built before the counters advance: with TableNo 3, ChapterNo 6 and TableInChapter 2, the
        // text for t6_1.xls ends in ":3:6:2".
        LastError = workbook + std::string(kCopyError) + std::to_string(TableNo) + ":" + std::to_string(ChapterNo) +
                    ":" + std::to_string(TableInChapter);
        AddGenerationError(LastError);
        rt::office::WordSelection sel = Selection();
        sel.TypeText(">>ERROR:" + LastError + "<<");
        sel.TypeParagraph();
      }
      // The caption numbering goes on as after an inserted table.
      const int mode = wordShell().NumMode();
      // Outside the markFailure test, so an unmarked failure uses up its number too: in mode 2 a
      // table failing at TableNo 4 leaves 5 for the next. Modes 0 and 1 change nothing.
      if (mode == 2) ++TableNo;
      if (mode == 3) ++TableInChapter;
      break;
    }
  }
  Retried = false;
  // Reached after a failure as well, which saves the error mark and makes the position behind it
  // the next restart point.
  checkpoint();
  return done;
}

void SetProgress(int progress) {
  if (rt::ui::ProgressForm* p = wordShell().FormProgress) p->SetProgress(progress);
}

void Pause(int /*milliseconds*/, int progress) {
  // The default of -1 leaves the progress bar as it is; 0 is a real position.
  if (progress >= 0) SetProgress(progress);
  rt::ui::ProcessMessages();
}

// DocName must be set before this call. Setting "errors" to 0 is enough to hide entries of an
// earlier run, since the report reads no further than that count.
void StartErrorLog() {
  const std::string folder = wordShell().DBPath() + "\\Docs";
  if (!rt::os::folderExists(folder)) rt::os::forceFolders(folder);
  const std::string now = rt::text::dateTimeToStr(rt::text::now());
  errorLog().writeStrings(kLogSection, {{"lastdoc", DocName + ".doc"},
                                        {"started", now},
                                        {"lastsave", now},
                                        {"position", "1"},
                                        {"finished", "0"},
                                        {"errors", "0"}});
}

void AddGenerationError(const std::string& Text) {
  rt::ini::IniFile log = errorLog();
  const int n = log.ReadInteger(kLogSection, "errors", 0) + 1;
  // The count and its entry go out in one write, so they stay in step: with "errors" at 2, this
  // stores 3 together with "e3".
  log.writeStrings(kLogSection, {{"errors", std::to_string(n)}, {"e" + std::to_string(n), Text}});
}

void FinishErrorLog() { errorLog().WriteInteger(kLogSection, "finished", 1); }

std::string GenerationErrorsText() {
  rt::ini::IniFile log = errorLog();
  const int n = log.ReadInteger(kLogSection, "errors", 0);
  if (n <= 0) return {};
  std::string message = "При формуванні документу сталося " + std::to_string(n) +
                        " помилок. Перевірте документ на наявність записів про них виду \"ERROR:...\"";
  for (int i = 1; i <= n; ++i) {
    std::string entry = log.ReadString(kLogSection, "e" + std::to_string(i), "");
    // Keeps only the workbook name: "t6_1.xls:..." becomes "t6_1.xls". An entry without a colon is
    // shown whole, and a missing one gives a line with just its number.
    if (auto colon = entry.find(':'); colon != std::string::npos) entry.resize(colon);
    message += "\n" + std::to_string(i) + ") " + entry;
  }
  return message;
}

void ReportGenerationErrors() {
  std::string message = GenerationErrorsText();
  if (!message.empty()) rt::ui::MessageBox(message, kMsgWordErrorsTitle, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

}  // namespace docgen
