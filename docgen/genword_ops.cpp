// The Word route's shared document operations.
#include "docgen/genword_ops.h"

#include <exception>
#include <stdexcept>

#include "common/storedtext.h"
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "runtime/os/files.h"

namespace docgen {

using namespace rt::office;

// Works from the current selection and leaves it on the match, so the outcome of one call is the
// starting point of the next and the order of searches matters.
bool FindText(std::string_view text, bool forward) {
  WordSelection sel = Selection();
  WordFind find = sel.Find();
  // Word keeps search formatting between searches; clearing it stops an earlier condition from
  // narrowing this one.
  find.ClearFormatting();
  find.ReplacementClearFormatting();
  find.SetText(text);
  if (!forward) find.SetForward(false);
  const bool found = find.Execute();
  // Forward searches don't set a direction, so it is put back here for them.
  if (!forward) find.SetForward(true);
  return found;
}

void RecordNotInTemplate(std::string_view text) { AddGenerationError(std::string(text) + std::string(kNotInTemplate)); }

bool FindRequired(std::string_view text, bool forward) {
  if (FindText(text, forward)) return true;
  RecordNotInTemplate(text);
  return false;
}

// With NoChapterCount both numbers stay as they are. A new object without countNewObject keeps
// ChapterNo but still restarts the tables. Otherwise ChapterNo 3 becomes 4, and the next caption
// in mode 3 ends in 4.1.
void ChapterStart(bool countNewObject) {
  if (NoChapterCount) return;
  if (countNewObject || !NewObject) ++ChapterNo;
  TableInChapter = 1;
}

// Every search continues from where the previous fill left the cursor, so the field order of the
// data set should follow the order of the markers in the text.
void FillFieldMarkers(rt::data::DataSet& ds) {
  for (int i = 0; i < ds.FieldCount(); ++i) {
    rt::data::Field& field = ds.Fields(i);
    if (field.Tag <= 0) continue;
    const std::string& marker = field.DisplayLabel();
    if (!FindText(marker)) {
      RecordNotInTemplate(marker);
      continue;
    }
    const std::string value = common::DecodeStoredText(field.AsString());
    WordSelection sel = Selection();
    if (!value.empty()) {
      sel.TypeText(value);
      continue;
    }
    // Reached with an empty value, while the marker is still selected. A tag above 3 leaves the
    // marker standing.
    switch (field.Tag) {
      case 1:
        sel.TypeText("   ");
        break;
      case 2:
        sel.Delete();
        break;
      case 3:
        // The selection grows from the marker to the end of the line, so text before the marker on
        // that line survives.
        sel.EndKey(kWdLine, kWdExtend);
        sel.Delete();
        break;
      default:
        break;
    }
  }
}

bool DbFileExists(const std::string& name) { return rt::os::fileExists(wordShell().DBPath() + "\\" + name); }

// Closing the query is left to the caller.
void OpenOnDatabase(rt::data::Query& query) {
  query.SetDatabaseName(wordShell().DBPath());
  query.Open();
}

// ---- repeated blocks ----

bool SelectForwardBlock(const ForwardBlock& block) {
  WordSelection sel = Selection();
  if (block.screensUp) sel.MoveUp(kWdScreen, 2, kWdMove);
  if (!FindRequired(block.marker)) return false;
  sel = Selection();
  // The block stays selected after the copy: FillForwardBlock needs the clipboard, and
  // RepeatForwardBlock deletes the selection when there are no records.
  sel.MoveDown(kWdLine, block.lines, kWdExtend);
  sel.Copy();
  return true;
}

// The clipboard must still hold the empty block, so perRecord must not copy anything else. Three
// records give two pastes; no record changes nothing.
void FillForwardBlock(const ForwardBlock& block, rt::data::DataSet& ds, const std::function<void()>& perRecord) {
  int record = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    if (++record > 1) {
      WordSelection sel = Selection();
      sel.TypeParagraph();
      sel.Paste();
      // The paste leaves the cursor below the copy. A block of 2 lines goes up 3, so the forward
      // fill meets the new copy's markers.
      sel.MoveUp(kWdLine, block.lines + 1, kWdMove);
    }
    FillFieldMarkers(ds);
    if (perRecord) perRecord();
    if (block.lineDownAfter) Selection().MoveDown(kWdLine, 1, kWdMove);
  }
}

void RepeatForwardBlock(const ForwardBlock& block, rt::data::Query& query) {
  // Selecting comes before the table test, so a marker absent from the template is recorded even
  // when the table file is missing too.
  if (!SelectForwardBlock(block)) return;
  if (!block.tableFile.empty() && !DbFileExists(block.tableFile)) return;
  OpenOnDatabase(query);
  // The first deletion takes the block that is still selected, the second the heading lines above
  // it. With headingLines 0 an empty set goes to the fill, which leaves the markers in place.
  if (query.RecordCount() == 0 && block.headingLines > 0) {
    WordSelection sel = Selection();
    sel.Delete();
    sel.MoveUp(kWdLine, block.headingLines, kWdExtend);
    sel.Delete();
  } else {
    FillForwardBlock(block, query);
  }
  query.Close();
}

void RemoveBackwardBlock(const BackwardBlock& block) {
  // A separate heading lets the removal start above the marker: the EQGROUP block repeats 8 lines
  // but removes 10 from its heading.
  const std::string& heading = block.emptyHeading.empty() ? block.marker : block.emptyHeading;
  if (FindRequired(heading)) {
    Pause(1000);
    WordSelection sel = Selection();
    sel.MoveDown(kWdLine, block.emptyLines, kWdExtend);
    sel.Delete();
  }
}

// With three records, the first two fill pasted copies and the third fills the template block.
// Filling replaces the copy's marker, so the next forward search reaches the still empty template
// below it.
bool RepeatBackwardBlock(const BackwardBlock& block, rt::data::DataSet& ds, const std::function<void()>& perRecord) {
  ds.First();
  if (ds.Eof()) {
    RemoveBackwardBlock(block);
    return false;
  }
  const int count = ds.RecordCount();
  int record = 0;
  for (; !ds.Eof(); ds.Next()) {
    // The count is tested first, so the last record neither searches nor copies. If the marker is
    // missing, no copy is made but the fill still runs.
    if (++record < count && FindRequired(block.marker)) {
      Pause(1000);
      WordSelection sel = Selection();
      if (block.homeFirst) sel.HomeKey(kWdLine, kWdMove);
      sel.MoveDown(kWdLine, block.lines, kWdExtend);
      sel.Copy();
      sel.MoveUp(kWdLine, 1, kWdMove);
      if (block.newParagraph)
        sel.TypeParagraph();
      else
        sel.MoveDown(kWdLine, 1, kWdMove);
      sel.Paste();
      Pause(1000);
      // Searching back from the end of the paste lands on the copy's marker, not on the
      // template's, which lies further down. The cursor then moves ahead of it for the forward
      // fill.
      FindText(block.marker, false);
      Pause(1000);
      if (block.homeAfter)
        Selection().HomeKey(kWdLine, kWdMove);
      else
        Selection().MoveUp(kWdLine, 1, kWdMove);
    }
    if (block.fill) FillFieldMarkers(ds);
    if (perRecord) perRecord();
  }
  return true;
}

void RemoveTableRows(const std::string& marker) {
  if (FindRequired(marker)) {
    Pause(1000);
    WordSelection sel = Selection();
    // The marker must stand inside the table, because the table is taken from the selection.
    sel.Tables().Item(1).Delete();
    sel.MoveUp(kWdLine, 2, kWdExtend);
    sel.Delete();
  }
}

// Same scheme as RepeatBackwardBlock: the template row stays last and takes the last record, so
// one record adds no row.
void RepeatTableRow(const std::string& marker, int cells, rt::data::DataSet& ds) {
  ds.First();
  if (ds.Eof()) {
    RemoveTableRows(marker);
    return;
  }
  const int count = ds.RecordCount();
  int record = 0;
  for (; !ds.Eof(); ds.Next()) {
    if (++record < count && FindRequired(marker)) {
      Pause(1000);
      WordSelection sel = Selection();
      sel.MoveRight(kWdCharacter, cells, kWdExtend);
      sel.Copy();
      sel.MoveRight(kWdCharacter, 1, kWdMove);
      // Word inserts the new row above the selected one, which keeps the template row below for
      // later records.
      sel.InsertRows(1);
      sel.Collapse(kWdCollapseStart);
      sel.Paste();
      Pause(1000);
      sel.MoveUp(kWdLine, 1, kWdMove);
    }
    FillFieldMarkers(ds);
  }
}

// ---- tables ----

std::string LastCaption;

void NumberCaption() {
  WordSelection sel = Selection();
  // Mode 2 numbers through the document: TableNo 7 writes 7 and leaves 8. Mode 3 numbers within
  // the chapter: chapter 2, table 1 writes 2.1, and 2.2 comes next. Mode 0 blanks the caption to
  // one space, which CopyProductionDescription treats as no caption. Other modes keep the
  // template's text and advance no counter.
  switch (wordShell().NumMode()) {
    case 0:
      LastCaption = " ";
      sel.TypeText(LastCaption);
      break;
    case 2:
      LastCaption = "Таблиця " + std::to_string(TableNo);
      sel.TypeText(LastCaption);
      ++TableNo;
      break;
    case 3:
      LastCaption = "Таблиця " + std::to_string(ChapterNo) + "." + std::to_string(TableInChapter);
      sel.TypeText(LastCaption);
      ++TableInChapter;
      break;
    default:
      LastCaption = sel.Text();
      sel.MoveDown(kWdLine, 1, kWdMove);
      break;
  }
}

void OwnSection() { Selection().InsertBreak(kWdSectionBreakNextPage); }

void Landscape() { Selection().PageSetup().SetOrientation(kWdLandscape); }

// The break comes first, so that the orientation applies to the new section and the landscape
// pages before it keep theirs.
void BackToPortrait() {
  Selection().InsertBreak(kWdSectionBreakNextPage);
  Selection().PageSetup().SetOrientation(kWdPortrait);
}

// The two Excel calls are guarded separately, so a failure in the first still lets the workbook
// close, and ExcelBook is released either way.
void CloseTableWorkbook() {
  try {
    ExcelApp->SetCutCopyMode(false);
  } catch (const std::exception&) {
  }
  try {
    ExcelApp->ActiveWorkbook().Close(false);
  } catch (const std::exception&) {
  }
  ExcelBook.reset();
}

std::function<void(const std::string&)>& TableInsertionProbe() {
  static std::function<void(const std::string&)> probe;
  return probe;
}

bool TableWorkbookExists(const std::string& workbook) {
  return rt::os::fileExists(wordShell().DBPath() + "\\Tables\\" + workbook);
}

bool OpenTableWorkbook(const std::string& workbook) {
  const std::string path = wordShell().DBPath() + "\\Tables\\" + workbook;
  if (!rt::os::fileExists(path)) return false;
  if (TableInsertionProbe()) TableInsertionProbe()(workbook);
  // Add creates a new workbook based on the file, so the file in Tables is not itself opened for
  // editing.
  ExcelBook = ExcelApp->Workbooks().Add(path);
  // The cells wait on the clipboard until PasteTable; another copy in between would replace them.
  ExcelBook->WorkSheets(2).Cells().Copy();
  return true;
}

// The pasted table stands right before the cursor: one character left is
// its last cell. (A line up would need the table laid out before its font
// and width are set, and again after each.)
void PasteTable() {
  WordSelection sel = Selection();
  sel.Paste();
  sel.MoveLeft(kWdCharacter, 1, kWdMove);
  sel.Tables().Item(1).Select();
}

void FinishTable(const TableInsertion& table) {
  WordSelection sel = Selection();
  sel.Tables().Item(1).Select();
  sel.Font().SetSize(table.fontSize);
  sel.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
  // The caption is searched forward from one line above the table.
  sel.MoveUp(kWdLine, 1, kWdMove);
  if (FindText(table.caption))
    NumberCaption();
  else
    RecordNotInTemplate(table.caption);
}

// The workbook opens before the heading is searched, so a missing heading has to close it again
// before leaving.
void InsertTable(const TableInsertion& table) {
  if (!OpenTableWorkbook(table.workbook)) return;
  if (!table.heading.empty()) {
    if (!FindRequired(table.heading)) {
      CloseTableWorkbook();
      return;
    }
    Selection().MoveDown(kWdLine, table.headingLines, kWdMove);
  }
  if (table.beforePaste) table.beforePaste();
  PasteTable();
  WordSelection sel = Selection();
  switch (table.layout) {
    case TableInsertion::Layout::None:
      break;
    case TableInsertion::Layout::OwnSection:
      OwnSection();
      break;
    case TableInsertion::Layout::Landscape:
      // Without its own section the orientation would also turn the pages before the table.
      OwnSection();
      Landscape();
      break;
    case TableInsertion::Layout::BackToPortrait:
      BackToPortrait();
      break;
    case TableInsertion::Layout::Portrait:
      sel.PageSetup().SetOrientation(kWdPortrait);
      break;
  }
  FinishTable(table);
  // Numbering left the selection at the caption. Selecting the whole table again makes the move
  // down leave the table instead of stepping to its next row.
  sel.Tables().Item(1).Select();
  sel.MoveDown(kWdLine, 1, kWdMove);
  if (table.paragraphAfter) sel.TypeParagraph();
  CloseTableWorkbook();
}

// A missing workbook is not an error here: InsertTable just returns and LastCaption keeps its
// earlier value, which is why WordWriteProductions clears it first.
bool InsertTableGuarded(const TableInsertion& table) {
  return GuardedStep(table.workbook, [&] { InsertTable(table); });
}

std::string FilesPicture(const std::string& storedName) {
  // The checks run on the decoded name, the one that goes into the path: "a.jpg" is looked up in
  // FILES, while "..\a.jpg" gives an empty result.
  const std::string name = common::DecodeStoredText(storedName);
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos)
    return std::string();
  const std::string path = wordShell().DBPath() + "\\FILES\\" + name;
  return rt::os::fileExists(path) ? path : std::string();
}

void InsertPicture(const std::string& path) { Selection().AddPicture(path); }

TDataW& RouteData() {
  if (!DataW) throw std::runtime_error("the Word-route data module is not created");
  return *DataW;
}

// Stops at the first missing file; an empty list counts as present.
bool DbFilesExist(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!DbFileExists(name)) return false;
  return true;
}

}  // namespace docgen
