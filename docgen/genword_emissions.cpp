// The Word route's chapters of the emission tables 6.1 to 6.6, the measures
// (table 7.1), the compliance analysis (table 8.1) and the emission
// reductions (tables 10.1 and 10.2).
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"

namespace docgen {

using namespace rt::office;

namespace {

TableInsertion table6(const char* workbook, const char* caption, TableInsertion::Layout layout) {
  return {.workbook = workbook, .caption = caption, .layout = layout, .paragraphAfter = true};
}

// The heading of a chapter and the lines below it; a missing heading leaves
// the chapter's tables out (recorded).
bool underHeading(const char* heading, int lines) {
  if (!FindRequired(heading)) return false;
  Selection().MoveDown(kWdLine, lines, kWdMove);
  return true;
}

int hazardClass() { return wordShell().ObjHazardClass(); }

// A reopen puts the cursor at the place of the table it stood in, which is
// the line next to the table: back into it.
void intoTheTable() {
  WordSelection sel = Selection();
  if (sel.Tables().Count() > 0) return;
  sel.MoveUp(kWdLine, 1, kWdMove);
  if (sel.Tables().Count() == 0) sel.MoveDown(kWdLine, 2, kWdMove);
}

}  // namespace

// The office is restarted five times: after the heading search, after each
// phase of table 6.2, after 6.3 and after 6.6. Each of these restarts is
// the checkpoint that ends its step and the one the next step begins from,
// so the guarded steps themselves take plain saves: a restart right before
// a step would only repeat the one after the step before it.
void WordWriteEmissionTables() {
  using Layout = TableInsertion::Layout;
  ChapterStart();
  if (!underHeading("Відомості щодо виду та обсягів викидів", 3)) return;
  CheckpointAndReopen();

  GuardedStep("t6_1.xls", [] { InsertTable(table6("t6_1.xls", "Таблиця 6.1", Layout::None)); });
  SetProgress(23);
  Pause(1000);

  // Table 6.2 in two phases: pasted into a section of its own, then, after
  // a reopen, turned to landscape and captioned. The workbook stays open
  // between them.
  bool pasted = false;
  GuardedStep("t6_2.xls", [&pasted] {
    pasted = false;
    if (!OpenTableWorkbook("t6_2.xls")) return;
    PasteTable();
    OwnSection();
    Pause(2000);
    pasted = true;
  });
  CheckpointAndReopen();
  if (pasted) {
    GuardedStep("t6_2.xls", [] {
      if (TableInsertionProbe()) TableInsertionProbe()("t6_2.xls");
      intoTheTable();
      WordSelection sel = Selection();
      sel.Tables().Item(1).Select();
      Landscape();
      Pause(2000);
      FinishTable(table6("t6_2.xls", "Таблиця 6.2", Layout::None));
      CloseTableWorkbook();
      SetProgress(25);
    });
    // Below the table, which a failed phase left where it was pasted.
    intoTheTable();
    WordSelection sel = Selection();
    if (sel.Tables().Count() > 0) sel.Tables().Item(1).Select();
    sel.MoveDown(kWdLine, 1, kWdMove);
    sel.TypeParagraph();
    CheckpointAndReopen();
  }
  if (ExcelBook) CloseTableWorkbook();

  GuardedStep("t6_3.xls", [] { InsertTable(table6("t6_3.xls", "Таблиця 6.3", Layout::Landscape)); });
  CheckpointAndReopen();
  SetProgress(27);
  GuardedStep("t6_4.xls", [] { InsertTable(table6("t6_4.xls", "Таблиця 6.4", Layout::Landscape)); });
  SetProgress(29);
  GuardedStep("t6_5.xls", [] { InsertTable(table6("t6_5.xls", "Таблиця 6.5", Layout::Landscape)); });
  SetProgress(30);
  // What follows the chapter is portrait again, with or without table 6.6.
  GuardedStep("t6_6.xls", [] {
    if (TableWorkbookExists("t6_6.xls")) {
      InsertTable(table6("t6_6.xls", "Таблиця 6.6", Layout::BackToPortrait));
    } else {
      BackToPortrait();
    }
  });
  CheckpointAndReopen();
}

void WordWriteMeasuresTable() {
  if (hazardClass() != 1) return;
  ChapterStart();
  if (!underHeading("Інформація про заходи", 3)) return;
  InsertTableGuarded({.workbook = "t7_1.xls", .caption = "Таблиця 7.1", .paragraphAfter = true});
}

void WordWriteComplianceTable() {
  ChapterStart();
  if (!underHeading("Аналіз відповідності", 4)) return;
  InsertTableGuarded({.workbook = "t8_1.xls", .caption = "Таблиця 8.1", .paragraphAfter = true});
}

void WordWriteReductionTables() {
  if (hazardClass() == 3) return;
  ChapterStart();
  if (!underHeading(BuildingPermit ? "щодо скорочення викидів" : "Перелік заходів щодо скорочення викидів", 2))
    return;
  InsertTableGuarded({.workbook = "t10_1.xls", .caption = "Таблиця 10.1", .paragraphAfter = true});
  if (!SkipTable102)
    InsertTableGuarded({.workbook = "t10_2.xls", .caption = "Таблиця 10.2", .paragraphAfter = true});
}

}  // namespace docgen
