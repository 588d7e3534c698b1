// The Word route's proposal tables 9.1 and 9.2 (one per emission source),
// the permit conditions, the cost and control tables (11.1 and 12.1), and
// the proposals and information parts of the substantiation.
#include <cmath>
#include <string>

#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "docgen/tablefile.h"
#include "runtime/ini/ini.h"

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

namespace {

// The open data set's fields filled, the set closed also when it throws.
void fillFrom(rt::data::Query& q) {
  OpenOnDatabase(q);
  try {
    FillFieldMarkers(q);
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

// A table of the proposals part at the cursor, a guarded step of its own.
bool partTable(const std::string& workbook, const char* caption) {
  return InsertTableGuarded({.workbook = workbook, .caption = caption, .paragraphAfter = true});
}

}  // namespace

void WordWriteProposalIntro() {
  if (DbFileExists("DOZVIL\\OBJ.DB")) fillFrom(RouteData().QueryIntroDp);
  // The site block and the count that follows it.
  const ForwardBlock sites{.marker = "PR_PL", .lines = 2};
  if (!SelectForwardBlock(sites) || !DbFileExists("DOZVIL\\PRPL.DB")) return;
  rt::data::Query& q = RouteData().QueryPrPlDp;
  OpenOnDatabase(q);
  try {
    FillForwardBlock(sites, q);
    Selection().MoveUp(kWdScreen, 2, kWdMove);
    if (FindRequired("PRPLCOUNT")) {
      const int total =
          rt::ini::IniFile(wordShell().DBPath() + "\\T6.INI").ReadInteger("PRPL", "prpl_total", 0);
      Selection().TypeText(std::to_string(total != 0 ? total : q.RecordCount()));
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void WordWriteProposals() {
  TDataW& w = RouteData();
  // 1 to 3
  ChapterStart();
  NoChapterCount = true;
  if (FindRequired("Пропозиції на отримання")) {
    if (Amendment) Selection().TypeText("Пропозиції на внесення змін до існуючого");
    // The object's markers from the start of their line on.
    Selection().HomeKey(kWdLine, kWdMove);
    Selection().MoveDown(kWdLine, 3, kWdMove);
    WordWriteProposalIntro();
    Selection().MoveDown(kWdLine, 3, kWdMove);
  }
  Pause(2000);
  // 4: the production description, copied or, for a new object, written.
  if (!NewObject) {
    if (FindRequired("Відомості щодо виробничої програми")) {
      Selection().MoveDown(kWdLine, 2, kWdMove);
      CopyProductionDescription("Генеральний план");
    }
  } else {
    WordWriteProductions();
  }
  // 5 to 9: the chapters again, each at its next heading.
  WordWriteMaterialsTable();
  WordWriteFuelTable();
  Pause(2000);
  WordWriteMeasuresTable();
  Pause(2000);
  SkipTable102 = true;
  WordWriteReductionTables();
  Pause(2000);
  WordWriteComplianceTable();
  Pause(2000);
  if (FindRequired("Пропозиції щодо дозволених обсягів викидів забруднюючих речовин")) {
    Selection().MoveDown(kWdLine, 1, kWdMove);
    WordWriteProposalTables();
    Pause(2000);
    WordWriteConditions();
    Pause(2000);
  }
  // 10: the rest of the template up to the line above the next heading
  // kept; only when that heading follows.
  {
    WordSelection sel = Selection();
    const long cutStart = sel.Start();
    const char* next = wordShell().ObjHazardClass() < 3 ? "Заходи щодо здійснення контролю"
                                                         : "Інформація про отримання дозволу";
    if (FindRequired(next)) {
      sel.MoveUp(kWdLine, 1, kWdMove);
      const long cutEnd = sel.Start();
      if (cutEnd > cutStart) {
        sel.SetStart(cutStart);
        sel.SetEnd(cutEnd);
        sel.Delete();
      } else {
        sel.SetStart(cutStart);
        sel.SetEnd(cutStart);
      }
    }
  }
  // 11 to 14: table 12.1, then 13.1 and 13.2 per production.
  WordWriteControlTable();
  Pause(2000);
  CheckpointAndReopen();
  Selection().TypeParagraph();
  Retried = false;
  SaveCheckpoint();
  partTable("t13_1.xls", "Таблиця 13.1");
  Retried = false;
  CheckpointAndReopen();
  if (DbFileExists("DOZVIL\\PRO.DB")) {
    rt::data::Query& pro = w.QueryPro2;
    OpenOnDatabase(pro);
    try {
      for (pro.First(); !pro.Eof(); pro.Next())
        partTable(TableFileName("t13_2", "(" + pro.FieldByName("TCODE").AsString() + ")"), "Таблиця 13.2");
    } catch (...) {
      pro.Close();
      throw;
    }
    pro.Close();
  }
  NoChapterCount = false;
  CheckpointAndReopen();
}

void WordWriteInformation() {
  TDataW& w = RouteData();
  ChapterStart();
  NoChapterCount = true;
  // The switches of the repeated parts: 0 includes a part (no row, or no
  // table: every part).
  int inc[5] = {0, 0, 0, 0, 0};
  if (DbFileExists("DOZVIL\\COM.DB")) {
    rt::data::Query& com = w.QueryInfoCom;
    OpenOnDatabase(com);
    if (!com.Eof())
      for (int i = 0; i < 5; ++i)
        inc[i] = static_cast<int>(std::lround(com.FieldByName("Inc" + std::to_string(i + 1)).AsFloat()));
    com.Close();
  }
  if (FindRequired("Інформація")) Selection().MoveDown(kWdLine, 2, kWdMove);
  if (FindRequired("Опис промислового")) Selection().MoveDown(kWdLine, 2, kWdMove);
  if (inc[0] == 0) CopyProductionDescription(NewObject ? "Відомості щодо сировини" : "Генеральний план");
  Pause(2000);
  if (inc[1] == 0 && !NewObject) WordWriteEmissionTables();
  Pause(2000);
  if (inc[2] == 0) WordWriteMeasuresTable();
  Pause(2000);
  SkipTable102 = true;
  if (inc[3] == 0) WordWriteReductionTables();
  Pause(2000);
  if (inc[4] == 0) {
    if (FindRequired("Пропозиції щодо дозволених обсягів викидів забруднюючих речовин")) {
      Selection().MoveDown(kWdLine, 1, kWdMove);
      WordWriteProposalTables();
      Pause(2000);
      WordWriteConditions();
    }
  } else if (FindRequired("CASENUM")) {
    Selection().EndKey(kWdLine, kWdExtend);
    Selection().Delete();
  }
  Pause(2000);
  // The summary, then the sources of information.
  if (FindRequired("RESUME")) {
    Selection().MoveUp(kWdLine, 1, kWdMove);
    if (DbFileExists("DOZVIL\\RESUME.DB")) fillFrom(w.QueryResume);
  }
  if (FindRequired("REFID")) {
    WordSelection sel = Selection();
    sel.MoveDown(kWdLine, 1, kWdExtend);
    bool rows = false;
    if (DbFileExists("DOZVIL\\REF.DB")) {
      sel.Copy();
      rt::data::Query& ref = w.QueryRef;
      OpenOnDatabase(ref);
      try {
        rows = ref.RecordCount() > 0;
        if (rows) FillForwardBlock({.marker = "REFID", .lines = 1, .lineDownAfter = true}, ref);
      } catch (...) {
        ref.Close();
        throw;
      }
      ref.Close();
    }
    if (!rows) {
      sel.Delete();
      sel.MoveUp(kWdLine, 4, kWdExtend);
      sel.Delete();
    }
  }
  NoChapterCount = false;
}

}  // namespace docgen
