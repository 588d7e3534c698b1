// The Word route's three document runs: the substantiation, the permit and
// the application.
#include <exception>

#include "common/storedtext.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "runtime/os/files.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using namespace rt::office;

namespace {

// These two texts are compared with the whole DT field after encoding, so one changed character,
// the apostrophe included, makes the object read as neither new nor an amendment.
constexpr const char* kNewObjectTarget = "отримання дозволу на викиди для новоствореного об’єкта";
constexpr const char* kAmendmentTarget = "внесення змін до існуючого дозволу на викиди";

// Gives the runs the module as a reference and turns a missing one into an error with a message,
// instead of a null dereference at the first query.
TDataW& dataW() {
  if (!DataW) throw std::runtime_error("the Word-route data module is not created");
  return *DataW;
}

// The object's document purpose (DOZVIL\OBJ.DB's DT) is the new-object
// value.
bool objectIsNew() {
  rt::data::Query& q = dataW().QueryIntroD;
  OpenOnDatabase(q);
  // The constant is encoded into the stored form and compared with the raw field, so the field
  // itself is never decoded.
  const bool isNew = q.FieldByName("DT").AsString() == common::EncodeStoredText(kNewObjectTarget);
  q.Close();
  return isNew;
}

// Puts back the numbering a previous run left behind. WordWriteProposals clears NoChapterCount
// only at its normal end, so a run that failed inside it leaves the flag set.
void resetNumbering(int chapter) {
  TableNo = 1;
  NoChapterCount = false;
  ChapterNo = chapter;
}

// S1 to S4: Word, the document from its template, its first save and, for
// the documents with tables, the spreadsheet. False when the run ends (the
// message has been shown and Word released).
bool commonStart(bool withExcel) {
  // Without Word there is nothing to release yet, so this failure returns directly.
  WordApp = StartWord();
  if (!WordApp) return false;
  if (!NewDocumentFromTemplate()) {
    ReleaseOffice(true);
    return false;
  }
  if (!SaveDocumentAs()) return false;
  if (withExcel) {
    // Word and its document already exist here, so a missing Excel has to release them before the
    // run is given up.
    StartExcel(ExcelApp);
    if (!ExcelApp) {
      ReleaseOffice(true);
      return false;
    }
  }
  return true;
}

// S5 and S6.
void showRun() {
  WordApp->SetVisible(true);
  WordApp->SetScreenUpdating(true);
  if (rt::ui::ProgressForm* p = wordShell().FormProgress) {
    p->ProgressBar->setRange(0, 100);
    p->SetProgress(0);
    p->Show();
  }
  rt::ui::ProcessMessages();
}

// E: the cursor to the start, the document saved, Word left visible with it.
void finalCleanup(bool withExcel) {
  SetProgress(100);
  rt::ui::ProcessMessages();
  if (rt::ui::ProgressForm* p = wordShell().FormProgress) p->Hide();
  try {
    Selection().HomeKey(kWdStory, kWdMove);
    // Only a run that started Excel drops it here. If any of these steps throws, the handler drops
    // both programs and passes the error on to runBody.
    if (withExcel) ExcelApp.reset();
    WordDoc->Save();
  } catch (...) {
    ExcelApp.reset();
    ReleaseOffice(false);
    throw;
  }
  ReleaseOffice(false);
}

// Runs the body between S5 and E. An error of the body still gets the
// clean-up, whose own errors then give way to the body's.
void runBody(bool withExcel, const std::function<void()>& body) {
  showRun();
  try {
    body();
  } catch (...) {
    try {
      finalCleanup(withExcel);
    } catch (...) {
    }
    throw;
  }
  finalCleanup(withExcel);
}

// Fills the header markers from the given query. DT is read while the query is still open, and
// without OBJ.DB both the markers and Amendment stay as they were, which is why
// WordWritePermitHeader sets Amendment to false first.
void fillHeader(rt::data::Query& q, bool readsAmendment) {
  if (!DbFileExists("DOZVIL\\OBJ.DB")) return;
  OpenOnDatabase(q);
  FillFieldMarkers(q);
  if (readsAmendment) Amendment = q.FieldByName("DT").AsString() == common::EncodeStoredText(kAmendmentTarget);
  q.Close();
}

// The title page: worksheet 2 of Title.xls at the start of the document.
void pasteTitlePage() {
  // The title page is optional: without this workbook the run goes on with the document as the
  // template made it.
  const std::string title = wordShell().DBPath() + "\\Tables\\Title.xls";
  if (!rt::os::fileExists(title)) return;
  // Workbooks.Add makes a new unsaved workbook from the file, so Title.xls itself is not the one
  // being open or changed.
  ExcelBook = ExcelApp->Workbooks().Add(title);
  ExcelBook->WorkSheets(2).Cells().Copy();
  WordSelection sel = Selection();
  sel.HomeKey(kWdStory, kWdMove);
  sel.Paste();
  // Ends Excel's copy mode once the cells are pasted, so that closing the workbook does not raise
  // a question about the clipboard.
  ExcelApp->SetCutCopyMode(false);
  try {
    // Closed without saving. The page is already in the document, so a failure to close is ignored
    // and does not cost the run.
    ExcelApp->ActiveWorkbook().Close(false);
  } catch (const std::exception&) {
  }
  ExcelBook.reset();
}

}  // namespace

void WordBuildBases() {
  // B0
  BuildingPermit = false;
  BuildingApplication = false;
  resetNumbering(0);
  Amendment = false;
  NewObject = objectIsNew();
  if (!commonStart(true)) return;
  runBody(true, [] {
    StartErrorLog();
    pasteTitlePage();
    Pause(1000, 2);
    // A new object skips all these chapters and goes from the title page straight to the proposals
    // and the information part, which test NewObject themselves as well.
    if (!NewObject) {
      WordWriteIntro();
      Pause(5000, 10);
      WordWriteProductions();
      Pause(5000, 15);
      WordWriteGenplan();
      Pause(2000, 17);
      Pause(2000);
      WordWriteSanitaryZone();
      Pause(2000, 18);
      WordWriteMaterialsTable();
      Pause(1000, 19);
      WordWriteFuelTable();
      Pause(1000, 20);
      WordWriteDistrict();
      Pause(1000, 21);
      WordWriteEmissionTables();
      Pause(2000);
      SaveCheckpoint();
      Pause(2000);
      Pause(2000, 32);
      WordWriteEstimate();
      Pause(1000, 33);
      WordWriteMeasuresTable();
      WordWriteComplianceTable();
      Pause(1000, 35);
      // Outside the permit WordWriteProposalTables does not look for its own headings, so the
      // cursor is brought below this one first. When the heading is not found the tables are still
      // written.
      if (FindRequired("Пропозиції щодо дозволених обсягів")) Selection().MoveDown(kWdLine, 2, kWdMove);
      Pause(1000);
      SaveCheckpoint();
      Pause(2000);
      WordWriteProposalTables();
      Pause(2000);
      Pause(2000);
      SaveCheckpoint();
      Pause(2000);
      Pause(2000, 38);
      WordWriteConditions();
      Pause(2000);
      WordWriteReductionTables();
      Pause(1000, 40);
      WordWriteCostTable();
      Pause(1000, 50);
      WordWriteControlTable();
      Pause(2000, 60);
      SaveCheckpoint();
      Pause(2000);
    }
    WordWriteProposals();
    Pause(2000, 80);
    SaveCheckpoint();
    Pause(2000);
    Pause(2000, 95);
    WordWriteInformation();
    FinishErrorLog();
    ReportGenerationErrors();
    // Updated last, when all chapters and tables are in place, so that the contents match the
    // final headings and pages.
    WordDoc->UpdateTablesOfContents();
  });
}

void WordBuildPermit() {
  BuildingPermit = true;
  BuildingApplication = false;
  resetNumbering(2);
  // The file test comes first, so the query is not opened without OBJ.DB and the object then
  // counts as not new.
  NewObject = DbFileExists("DOZVIL\\OBJ.DB") && objectIsNew();
  if (!commonStart(true)) return;
  runBody(true, [] {
    // Has to come before the other chapters, because it sets Amendment and SkipTable102 for this
    // run.
    WordWritePermitHeader();
    Pause(2000, 10);
    WordWriteConditions();
    Pause(2000);
    WordWriteProposalTables();
    Pause(2000);
    WordWriteReductionTables();
    Pause(2000);
    WordWriteControlTable();
    FinishErrorLog();
    ReportGenerationErrors();
  });
}

void WordBuildApplication() {
  BuildingPermit = false;
  BuildingApplication = true;
  resetNumbering(0);
  NewObject = DbFileExists("DOZVIL\\OBJ.DB") && objectIsNew();
  // The application has only header markers to fill and no tables, so Excel is not started, and
  // runBody gets the same false.
  if (!commonStart(false)) return;
  runBody(false, [] {
    WordWriteApplicationHeader();
    FinishErrorLog();
    ReportGenerationErrors();
  });
}

void WordWritePermitHeader() {
  Amendment = false;
  // WordWriteProposals sets this flag and does not clear it, so a permit built after a
  // substantiation would otherwise inherit it.
  SkipTable102 = false;
  fillHeader(dataW().QueryIntroDZ, true);
}

void WordWriteApplicationHeader() { fillHeader(dataW().QueryIntroDZA, false); }

// The parameter hides the dataW() helper of this file, so the module passed in is the one that
// gets the three entry points, even if the global DataW is not set yet.
void InstallWordRoute(TDataW& dataW) {
  dataW.WordRoute.WordBuildBases = WordBuildBases;
  dataW.WordRoute.WordBuildPermit = WordBuildPermit;
  dataW.WordRoute.WordBuildApplication = WordBuildApplication;
}

}  // namespace docgen
