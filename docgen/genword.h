// The Word route of the document generator: the substantiation, the permit
// and the application built in the word processor from the templates
// Template\bases<class>[n].dot, dozvil.dot and zayava.dot, by moving the
// selection over their markers and headings, filling data-set fields and
// pasting the table workbooks of <db>\Tables.
//
// This header is the frame every step shares: the automation state, the
// attach and release of the office server, the document's creation and
// saves, the checkpoints (the document saved, the cursor position kept in
// <db>\Docs\error.log), the reopen after a failure, the guarded step (one
// retry from the checkpoint, then an error mark in the document and an
// entry in the log) and the error log with its final report. The shared
// chapter operations are in genword_ops.h, the runs and chapters in
// genword_runs.h and genword_chapters.h.
//
// The word processor and the spreadsheet are one private LibreOffice
// (runtime/office). A reopen closes the run's document unsaved and opens
// its file again in the running server; only a lost server (it died, or the
// layer ended a hung call) makes StartWord start a new one, and then the
// spreadsheet application is attached again too. The pauses of the route
// let window messages through and wait for nothing more: every call of the
// office layer returns when the server has done it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/office/excel.h"
#include "runtime/office/word.h"

namespace rt::ui {
class ProgressForm;
}

namespace docgen {

// What the Word route reads of the generator's shell: the data module's
// database folder, hazard class and caption numbering mode, and the progress
// window. The shell points these at TData and FormProgress at start-up;
// until then, and in tests, the values below are used.
struct WordShell {
  // TData.DBPath: the database folder, without a trailing separator.
  std::function<std::string()> DBPath = [] { return std::string(); };
  // TData.ObjHazardClass: 1 to 3, 0 not set.
  std::function<int()> ObjHazardClass = [] { return 0; };
  // TData.NumMode: 0 no number, 1 the template's, 2 running, 3 by chapter.
  std::function<int()> NumMode = [] { return 0; };
  // The program folder (with its trailing separator), which holds Template.
  std::function<std::string()> ProgramFolder;
  // FormProgress: shown during a run; none: no window.
  rt::ui::ProgressForm* FormProgress = nullptr;
};

WordShell& wordShell();

// Messages of the frame (title "Помилка", error icon).
inline constexpr std::string_view kMsgWordInstallOffice = "Встановіть MS Office";
inline constexpr std::string_view kMsgWordTemplateError = "Помилка в шаблоні";
inline constexpr std::string_view kMsgWordDocumentOpen = "Документ вже відкрито. Закрийте та продовжуйте роботу";
inline constexpr std::string_view kMsgWordErrorTitle = "Помилка";
inline constexpr std::string_view kMsgWordErrorsTitle = "Помилки...";
// The words of a guarded step's error text after the workbook's name.
inline constexpr std::string_view kCopyError = ":Помилка при копіюванні файлу:";
// The words an operation records for a marker or heading the document lacks.
inline constexpr std::string_view kNotInTemplate = ":Не знайдено в шаблоні";

// --- the automation state (one for the program; empty between runs) -------

extern std::optional<rt::office::WordApplication> WordApp;
extern std::optional<rt::office::WordDocument> WordDoc;
extern std::optional<rt::office::ExcelApplication> ExcelApp;
extern std::optional<rt::office::Workbook> ExcelBook;
// "bases" + class [+ "n"], "dozvil" or "zayava".
extern std::string DocName;
extern bool Retried;
extern std::string LastError;

// The run flags.
extern bool BuildingPermit;
extern bool BuildingApplication;
extern bool NewObject;
// The numbering state of the table captions.
extern int TableNo;
extern int ChapterNo;
extern int TableInChapter;
extern bool NoChapterCount;
// Set by the introduction when the permit is amended; read by the proposals
// part. SkipTable102 leaves table 10.2 out of the repeated reductions.
extern bool Amendment;
extern bool SkipTable102;

// The selection of the run's document, taken anew at each use (a reopen
// replaces the document).
rt::office::WordSelection Selection();

// --- files ----------------------------------------------------------------

// The program folder + "Template\" + DocName + ".dot".
std::string TemplatePath();
// The database folder + "\Docs\" + DocName + ".doc".
std::string DocumentPath();
// The database folder + "\Docs\error.log".
std::string ErrorLogPath();

// --- the frame --------------------------------------------------------------

// The word processor of the office server, started when none runs, hidden
// with screen updating and alerts off; without one: the box "Встановіть MS
// Office" and nothing.
std::optional<rt::office::WordApplication> StartWord();
// Shows the word processor (visible, screen updating, alerts), closes the
// document unsaved when asked, and drops the references; errors ignored.
void ReleaseOffice(bool CloseDocument);
// DocName from the run flags, then the document from its template; a
// template missing or refused: "Помилка в шаблоні", ReleaseOffice(true),
// false.
bool NewDocumentFromTemplate();
// Saves the document as DocumentPath() (the folder made when missing),
// writing over the old file only once the new one is complete, and records
// the position. A file held by another open document: "Документ вже
// відкрито. Закрийте та продовжуйте роботу", the document closed, Word
// released, false; the old file stays as it was.
bool SaveDocumentAs();
// Saves the document and records the cursor's position in the log.
void SaveCheckpoint();
// Closes the document unsaved and opens the saved file again at the
// recorded position (1 when it is missing or no number).
void RestartWordAndReopen();
void CheckpointAndReopen();

// What the runs took since the counts were last reset: the checkpoints
// (SaveCheckpoint) and the saves they made (a document unchanged since its
// last save is not written again), the reopens (RestartWordAndReopen) and the
// starts of the office server made by StartWord. The speed bench reports them
// beside its times; the chapters' tests count the restarts a chapter makes.
struct WordRouteCounts {
  int checkpoints = 0;
  int checkpointSaves = 0;
  int reopens = 0;
  int serverStarts = 0;
};
WordRouteCounts& wordRouteCounts();

// --- the guarded step --------------------------------------------------------

enum class Checkpoint { Save, Reopen };

struct GuardedStepOptions {
  // The checkpoint before and after the body: SaveCheckpoint, or
  // CheckpointAndReopen.
  Checkpoint checkpoint = Checkpoint::Save;
  // After a second failure: the error text in the log and the error mark in
  // the document (false: only the caption counter goes on).
  bool markFailure = true;
};

// Runs the body, a table step named by its workbook file, with the recovery
// protocol: a checkpoint, the body, on any error a reopen and the body once
// more from its start; a second error reopens again, records LastError
// (workbook + ":Помилка при копіюванні файлу:" + TableNo + ":" + ChapterNo +
// ":" + TableInChapter), types ">>ERROR:" + LastError + "<<" and a paragraph
// at the cursor and advances the caption counter of NumMode 2 or 3; then a
// checkpoint again. True when the body ran through. Errors of the
// checkpoints and reopens pass to the caller.
bool GuardedStep(const std::string& workbook, const std::function<void()>& body,
                 GuardedStepOptions options = {});

// A pause of the route: the progress bar set when a position is given,
// pending window messages let through. The office server is idle by then
// (its calls return when done), so the milliseconds are not waited.
void Pause(int milliseconds, int progress = -1);
void SetProgress(int progress);

// --- the error log ----------------------------------------------------------

void StartErrorLog();
void AddGenerationError(const std::string& Text);
void FinishErrorLog();
// "При формуванні документу сталося N помилок. ..." with one line per entry
// (its text before the first ":"), titled "Помилки...", when N > 0.
void ReportGenerationErrors();
// The report's text for the log as it stands (empty with no entry).
std::string GenerationErrorsText();

}  // namespace docgen
