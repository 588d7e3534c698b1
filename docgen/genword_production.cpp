// The Word route's production chapter: the technological links, table 2.1
// and the description of the productions as nested blocks (industry,
// equipment group of the industry, its productions with their material
// balance, its equipment with the working regimes), and its copy in the
// later parts of the substantiation.
#include <string_view>

#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"

namespace docgen {

using namespace rt::office;

namespace {
// The caption that the production chapter gave table 2.1 in this run.
std::string ProductionCaption;
}  // namespace

namespace {

// A detail set opened for the current record of its master when its tables
// are there (a missing one counts as no row): the body learns whether it is
// open, and the set is closed after it also when it throws.
void withDetail(rt::data::Query& query, std::initializer_list<const char*> tables,
                const std::function<void(bool)>& body) {
  if (!DbFilesExist(tables)) {
    body(false);
    return;
  }
  OpenOnDatabase(query);
  try {
    body(true);
  } catch (...) {
    query.Close();
    throw;
  }
  query.Close();
}

// The blocks of the chapter, from the outermost in.
const BackwardBlock kIndustry{.marker = "CODE_IND", .lines = 28, .emptyLines = 28};
// One copy per equipment group of the industry; the rows only count.
const BackwardBlock kIndustryGroup{
    .marker = "TCODE", .lines = 20, .emptyHeading = "Опис виробництв", .emptyLines = 20, .fill = false};
const BackwardBlock kProduction{.marker = "TCODE", .lines = 6, .homeFirst = true, .homeAfter = true, .emptyLines = 6};
const BackwardBlock kGroup{.marker = "EQGROUP", .lines = 8, .emptyHeading = "Опис груп", .emptyLines = 10};
const BackwardBlock kRegime{
    .marker = "REGIM", .lines = 2, .homeFirst = true, .newParagraph = false, .emptyHeading = "Режими роботи", .emptyLines = 3};

void repeatOrRemove(const BackwardBlock& block, rt::data::Query& query, std::initializer_list<const char*> tables,
                    const std::function<void()>& perRecord) {
  withDetail(query, tables, [&](bool open) {
    if (open)
      RepeatBackwardBlock(block, query, perRecord);
    else
      RemoveBackwardBlock(block);
  });
}

// Steps 7 to 12 for the industry on which QueryInd stands.
void writeIndustry(TDataW& w) {
  const std::string picture = FilesPicture(w.QueryInd.FieldByName("ILLFILE").AsString());
  if (!picture.empty()) {
    WordSelection sel = Selection();
    sel.EndKey(kWdLine, kWdMove);
    sel.TypeParagraph();
    InsertPicture(picture);
  }
  repeatOrRemove(kIndustryGroup, w.QueryEq, {"DOZVIL\\PRO.DB", "DOZVIL\\IEQ.DB"}, [&w] {
    repeatOrRemove(kProduction, w.QueryTehop, {"DOZVIL\\PRO.DB"}, [&w] {
      withDetail(w.QueryBal, {"DOZVIL\\BAL.DB"}, [&w](bool open) {
        if (open)
          RepeatTableRow("MATIN_NAME", 4, w.QueryBal);
        else
          RemoveTableRows("MATIN_NAME");
      });
    });
    repeatOrRemove(kGroup, w.QueryEqR, {"DOZVIL\\IEQ.DB", "DOZVIL\\EQ.DB"}, [&w] {
      repeatOrRemove(kRegime, w.QueryEqReg, {"DOZVIL\\EQR.DB"}, {});
    });
  });
}

}  // namespace

void WordWriteProductions() {
  TDataW& w = RouteData();
  // 1
  ChapterStart();

  // 2: the technological links, one line each under their three-line
  // heading, which goes with the block when there is none.
  RepeatForwardBlock({.marker = "TLINK_NAME",
                      .lines = 1,
                      .headingLines = 3,
                      .screensUp = false,
                      .lineDownAfter = true,
                      .tableFile = "DOZVIL\\OTH.DB"},
                     w.QueryTLinkD);

  // 3, 4: table 2.1 two lines below its heading; its caption as written
  // is what the copies of the chapter renumber.
  ProductionCaption.clear();
  if (FindRequired("Перелік видів продукції")) {
    Selection().MoveDown(kWdLine, 2, kWdMove);
    LastCaption.clear();
    if (InsertTableGuarded({.workbook = "t2_1.xls", .caption = "Таблиця 2.1", .fontSize = 9}))
      ProductionCaption = LastCaption;
  }
  Pause(2000);

  // 5
  if (FindRequired("Перелік та опис виробництв")) {
    Pause(1000);
    Selection().MoveDown(kWdLine, 1, kWdMove);
  }

  // 6 to 12
  repeatOrRemove(kIndustry, w.QueryInd, {"DOZVIL\\IND.DB"}, [&w] { writeIndustry(w); });
}

// The places of the copy are kept as marks typed into the document and
// found again: the layer's positions of a place far down a long document
// with many tables do not lead back to it.
constexpr const char* kCopyAt = "#COPY-AT#";
constexpr const char* kCopyEnd = "#COPY-END#";

namespace {

// Finds a mark forward from the start of the document and deletes it; the
// cursor stays at its place.
bool takeMark(const char* mark) {
  WordSelection sel = Selection();
  sel.HomeKey(kWdStory, kWdMove);
  if (!FindText(mark)) return false;
  sel.Delete();
  return true;
}

}  // namespace

void CopyProductionDescription(const std::string& endHeading) {
  // 1 to 7: the insertion point, then the description from three lines
  // below the first heading of the chapter to five characters before the
  // end heading that follows it.
  WordSelection sel = Selection();
  sel.Collapse(kWdCollapseStart);
  sel.TypeText(kCopyAt);
  Pause(2000);
  sel.HomeKey(kWdStory, kWdMove);
  if (!FindRequired("Відомості щодо виробничої програми")) {
    takeMark(kCopyAt);
    return;
  }
  // From the start of the heading's line: the third line below, whole.
  sel.HomeKey(kWdLine, kWdMove);
  sel.MoveDown(kWdLine, 3, kWdMove);
  const long copyStart = sel.Start();
  sel.MoveDown(kWdLine, 1, kWdMove);
  const bool ends = FindText(endHeading);
  const long copyEnd = sel.Start() - 5;
  // The end heading missing, or the place of the copy inside the text to
  // copy: nothing is copied.
  bool placeAfter = false;
  if (ends && copyEnd > copyStart) {
    sel.SetStart(copyEnd);
    sel.SetEnd(copyEnd);
    placeAfter = FindText(kCopyAt);
  }
  if (!ends || copyEnd <= copyStart || !placeAfter) {
    if (!ends) RecordNotInTemplate(endHeading);
    takeMark(kCopyAt);
    return;
  }
  // 8: the copy pasted at the insertion point, its end marked.
  sel.SetStart(copyStart);
  sel.SetEnd(copyEnd);
  sel.Copy();
  takeMark(kCopyAt);
  const long insertion = sel.Start();
  sel.Paste();
  sel.TypeText(kCopyEnd);
  // 9: the copy's table caption as the chapter wrote it, found inside the
  // copy only, renumbered for its place.
  const int mode = wordShell().NumMode();
  if ((mode == 2 || mode == 3) && !ProductionCaption.empty() && ProductionCaption != " ") {
    sel.MoveLeft(kWdCharacter, static_cast<int>(std::string_view(kCopyEnd).size()), kWdMove);
    if (FindText(ProductionCaption, false) && sel.Start() >= insertion) {
      sel.TypeText(mode == 2 ? "Таблиця " + std::to_string(TableNo++)
                             : "Таблиця " + std::to_string(ChapterNo) + "." + std::to_string(TableInChapter++));
    }
  }
  takeMark(kCopyEnd);
  sel.MoveDown(kWdLine, 2, kWdMove);
}

}  // namespace docgen
