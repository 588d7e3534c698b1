// The Word route's proposal tables 9.1 and 9.2 (one per emission source),
// the permit conditions, the cost and control tables (11.1 and 12.1), and
// the proposals and information parts of the substantiation (not written
// yet: those entries do nothing).
#include <string>

#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "docgen/tablefile.h"

namespace docgen {

using namespace rt::office;

namespace {

int hazardClass() { return wordShell().ObjHazardClass(); }

// One loop of the proposal tables: the sources of QueryIst that the filter
// keeps, in their order, each its workbook pasted when there is one; the
// office is restarted after every sixth table.
struct ProposalLoop {
  const char* filter;
  const char* base;     // "t9_1"
  const char* caption;  // "Таблиця 9.1"
  const char* title;    // the workbook's title cell, blanked in the permit
  bool saveBeforeReopen;
};

void proposalTable(const ProposalLoop& loop, const std::string& workbook) {
  const TableInsertion table{.workbook = workbook, .caption = loop.caption, .paragraphAfter = true};
  if (!OpenTableWorkbook(workbook)) return;
  PasteTable();
  WordSelection sel = Selection();
  sel.Font().SetSize(table.fontSize);
  sel.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
  Pause(2000);
  sel.Tables().Item(1).Select();
  sel.MoveUp(kWdLine, 1, kWdMove);
  // The permit's tables stand under its own sub-headings: their title cell
  // is blanked, and the caption follows it.
  if (BuildingPermit && FindRequired(loop.title)) {
    Pause(500);
    Selection().TypeText(" ");
  }
  if (FindText(table.caption))
    NumberCaption();
  else
    RecordNotInTemplate(table.caption);
  sel.Tables().Item(1).Select();
  sel.MoveDown(kWdLine, 1, kWdMove);
  sel.TypeParagraph();
  CloseTableWorkbook();
}

void proposalLoop(const ProposalLoop& loop) {
  if (!DbFileExists("DOZVIL\\IST.DB")) return;
  rt::data::Query& ist = RouteData().QueryIst;
  OpenOnDatabase(ist);
  try {
    ist.SetFilter(loop.filter);
    ist.SetFiltered(true);
    Retried = false;
    SaveCheckpoint();
    int pasted = 0;
    for (ist.First(); !ist.Eof(); ist.Next()) {
      const std::string workbook = TableFileName(loop.base, "(" + ist.FieldByName("ISTOCHN").AsString() + ")");
      if (!TableWorkbookExists(workbook)) continue;
      if (!GuardedStep(workbook, [&] { proposalTable(loop, workbook); })) continue;
      if (++pasted > 5) {
        Pause(2000);
        if (loop.saveBeforeReopen) SaveCheckpoint();
        CheckpointAndReopen();
        pasted = 0;
      }
    }
  } catch (...) {
    ist.SetFiltered(false);
    ist.Close();
    throw;
  }
  ist.SetFiltered(false);
  ist.Close();
}

// The line of a condition and the four heading lines above it, which go
// when there is no condition (not in the permit, whose line stays).
void removeConditionsBlock() {
  if (BuildingPermit) return;
  WordSelection sel = Selection();
  sel.Delete();
  sel.MoveUp(kWdLine, 4, kWdExtend);
  sel.Delete();
}

}  // namespace

void WordWriteProposalTables() {
  ChapterStart();
  CheckpointAndReopen();
  // Main sources: the letter О in Cyrillic or in Latin.
  const bool mainPlace = !BuildingPermit || FindRequired("до основних джерел викидів");
  if (mainPlace) {
    Selection().MoveDown(kWdLine, 2, kWdMove);
    proposalLoop({"BASE_IST = 'О' OR BASE_IST = 'O'", "t9_1", "Таблиця 9.1",
                  "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до основних джерел "
                  "викидів",
                  false});
  }
  CheckpointAndReopen();
  const bool otherPlace = !BuildingPermit || FindRequired("до інших джерел викидів");
  if (otherPlace) {
    if (BuildingPermit) Selection().MoveDown(kWdLine, 2, kWdMove);
    proposalLoop({"BASE_IST <> 'О' AND BASE_IST <> 'O'", "t9_2", "Таблиця 9.2",
                  "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до інших джерел "
                  "викидів",
                  true});
  }
  CheckpointAndReopen();
}

// One line per condition, in the order of their codes, on consecutive
// lines: the template line is copied with its line end and each further
// condition's copy goes in at the start of the line below the last one
// filled.
void WordWriteConditions() {
  if (!FindRequired("CASENUM")) return;
  WordSelection sel = Selection();
  sel.HomeKey(kWdLine, kWdMove);
  sel.MoveDown(kWdLine, 1, kWdExtend);
  if (!DbFileExists("DOZVIL\\UmDozV.DB")) {
    removeConditionsBlock();
    return;
  }
  sel.Copy();
  rt::data::Query& q = RouteData().QueryUmov;
  OpenOnDatabase(q);
  try {
    if (q.RecordCount() == 0) {
      removeConditionsBlock();
    } else {
      sel.Collapse(kWdCollapseStart);
      int record = 0;
      for (q.First(); !q.Eof(); q.Next()) {
        if (++record > 1) {
          sel.HomeKey(kWdLine, kWdMove);
          sel.Paste();
          sel.MoveUp(kWdLine, 1, kWdMove);
        }
        FillFieldMarkers(q);
        sel.MoveDown(kWdLine, 1, kWdMove);
      }
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void WordWriteCostTable() {
  if (hazardClass() > 1) return;
  ChapterStart();
  if (!FindRequired("Інформація щодо витрат")) return;
  Selection().MoveDown(kWdLine, 4, kWdMove);
  InsertTableGuarded({.workbook = "t11_1.xls", .caption = "Таблиця 11.1", .paragraphAfter = true});
}

void WordWriteControlTable() {
  if (hazardClass() == 3) return;
  ChapterStart();
  if (BuildingPermit) {
    if (!FindRequired("щодо здійснення контролю")) return;
    Selection().MoveDown(kWdLine, 5, kWdMove);
    InsertTableGuarded({.workbook = "t12_1.xls", .caption = "Таблиця 12.1", .paragraphAfter = true});
    return;
  }
  // The heading starts a new page in a portrait section of its own.
  if (!FindRequired("Заходи щодо здійснення контролю")) return;
  WordSelection sel = Selection();
  sel.HomeKey(kWdLine, kWdMove);
  sel.InsertBreak(kWdSectionBreakNextPage);
  sel.MoveDown(kWdLine, 4, kWdMove);
  InsertTableGuarded({.workbook = "t12_1.xls",
                      .caption = "Таблиця 12.1",
                      .layout = TableInsertion::Layout::Portrait,
                      .paragraphAfter = true});
}

void WordWriteProposals() {}
void WordWriteProposalIntro() {}
void WordWriteInformation() {}

}  // namespace docgen
