// The Word route's document operations that every chapter is made of:
// finding a marker or heading, the chapter start of the caption numbering,
// filling a record's markers, the repeated blocks (forward, backward, table
// rows), the table insertion from a workbook with its caption numbering, the
// page layout steps and the picture insertion.
//
// A marker or heading that the document does not hold is recorded with
// AddGenerationError as the text + ":Не знайдено в шаблоні" (the final
// report names it), and what would have followed it is left out: nothing is
// typed or deleted at a cursor that did not move there.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/data/dataset.h"
#include "runtime/data/query.h"

namespace docgen {

class TDataW;

// Searches the document from the cursor (forward, or backward) and selects
// the first match; false when there is none.
bool FindText(std::string_view text, bool forward = true);
// As FindText; a miss is recorded as not in the template.
bool FindRequired(std::string_view text, bool forward = true);
void RecordNotInTemplate(std::string_view text);

// The numbering step at a chapter's start: unless NoChapterCount, ChapterNo
// + 1 (not for a new object, unless countNewObject) and TableInChapter 1.
void ChapterStart(bool countNewObject = false);

// Fills the markers of the current record's fields whose Tag is above 0, in
// field order: each marker (the DisplayLabel) found from the cursor is
// replaced by the field's plain value decoded from the stored form; an
// empty value leaves three spaces (Tag 1), deletes the marker (Tag 2), or
// the marker and the rest of its line (Tag 3). A marker not found is
// skipped and recorded.
void FillFieldMarkers(rt::data::DataSet& ds);

// The database folder + "\" + name exists ("DOZVIL\OBJ.DB").
bool DbFileExists(const std::string& name);
// Sets the data set's database to the database folder and opens it.
void OpenOnDatabase(rt::data::Query& query);

// Repeated block, forward variant: the filled copies follow one another.
struct ForwardBlock {
  std::string marker = {};  // the block's first marker
  int lines = 1;            // its height in lines
  int headingLines = 0;     // removed above it with an empty data set (0: no test)
  bool screensUp = true;    // two screens up before the search
  bool lineDownAfter = false;
  // The table file the data set reads ("DOZVIL\OTH.DB"): when missing,
  // the block keeps its markers; empty: no test.
  std::string tableFile = {};
};
// Selects and copies the block (optionally from two screens up); false when
// its marker is not found (recorded).
bool SelectForwardBlock(const ForwardBlock& block);
// The records after the block was selected and copied: the first fills the
// block, each later one pastes a fresh copy below the last filled one.
// perRecord runs after each record's fill.
void FillForwardBlock(const ForwardBlock& block, rt::data::DataSet& ds, const std::function<void()>& perRecord = {});
// The whole variant: select, copy, test the table file, open, repeat or
// remove, close.
void RepeatForwardBlock(const ForwardBlock& block, rt::data::Query& query);

// Repeated block, backward variant: each record but the last pastes a copy
// of the template block before it and fills the copy; the last fills the
// template block itself.
struct BackwardBlock {
  std::string marker = {};
  int lines = 1;
  // Selection.HomeKey(5, 0) before the block is selected.
  bool homeFirst = false;
  // The copy is pasted after Selection.MoveUp(5, 1, 0) and a new paragraph
  // (true) or after MoveUp(5, 1, 0) and MoveDown(5, 1, 0) (false).
  bool newParagraph = true;
  // After the backward search: Selection.HomeKey(5, 0) instead of
  // Selection.MoveUp(5, 1, 0).
  bool homeAfter = false;
  // With no record: the text searched (the marker when empty) and the lines
  // deleted from it.
  std::string emptyHeading = {};
  int emptyLines = 0;
  // Whether FillFieldMarkers fills each record (false: the records only
  // set how many copies there are).
  bool fill = true;
};
// The data set is open. perRecord runs after each record's fill, before
// the data set moves on (nested blocks). Returns false when the data set
// was empty and the block was removed.
bool RepeatBackwardBlock(const BackwardBlock& block, rt::data::DataSet& ds, const std::function<void()>& perRecord = {});
// What a backward block does with no record: its lines from the heading
// (the marker when none is given) deleted.
void RemoveBackwardBlock(const BackwardBlock& block);

// The table-row variant: one row of a Word table per record, the row
// starting with the marker and having `cells` cells; with no record the
// table and the two lines above it are removed.
void RepeatTableRow(const std::string& marker, int cells, rt::data::DataSet& ds);
// What the table-row variant does with no record.
void RemoveTableRows(const std::string& marker);

// The table insertion of one workbook of <db>\Tables.
struct TableInsertion {
  std::string workbook = {};  // "t4_1.xls"
  std::string caption = {};   // "Таблиця 4.1"
  double fontSize = 8;
  // A heading searched and lines moved down (inside the step, after the
  // copy from the spreadsheet); empty: none.
  std::string heading = {};
  int headingLines = 0;
  // Page layout step after the pasted table is selected.
  enum class Layout { None, OwnSection, Landscape, BackToPortrait, Portrait } layout = Layout::None;
  bool paragraphAfter = false;
  // Called between the copy from the spreadsheet and the paste (table 5.2
  // types a paragraph there).
  std::function<void()> beforePaste = {};
};
// The pieces of a table insertion, for the chapters that put other steps
// between them. OpenTableWorkbook: the workbook of <db>\Tables opened and its
// worksheet 2 copied (false when the file is missing); PasteTable: pasted at
// the cursor, which then selects the table; FinishTable: the table's font
// and width, its caption numbered; CloseTableWorkbook: the workbook closed,
// errors ignored.
bool OpenTableWorkbook(const std::string& workbook);
bool TableWorkbookExists(const std::string& workbook);
void PasteTable();
void FinishTable(const TableInsertion& table);
void CloseTableWorkbook();
// Steps 1 to 9 of a table insertion; nothing when the workbook is missing.
// The body of a guarded step: errors pass to it.
void InsertTable(const TableInsertion& table);
// Called with the workbook's name when a table insertion opens it, and
// when table 6.2's second phase starts (a test makes a step fail there);
// empty: nothing.
std::function<void(const std::string&)>& TableInsertionProbe();
// InsertTable as a guarded step with its checkpoints.
bool InsertTableGuarded(const TableInsertion& table);
// The caption found is selected: numbered by NumMode. LastCaption is the
// caption's text afterwards.
void NumberCaption();
extern std::string LastCaption;

// Page layout steps on the selection.
void OwnSection();
void Landscape();
void BackToPortrait();

// The picture file of <db>\FILES that a table names (FILES.DB's GENPLAN
// and KARTA, IND.DB's ILLFILE), the name decoded from the stored form; empty
// when there is no such file. Only a bare name counts: one that is empty or
// holds a separator or ".." names no picture.
std::string FilesPicture(const std::string& storedName);
// Inserts the picture file at the cursor (inline, not linked).
void InsertPicture(const std::string& path);
// The data module of the run (DataW); throws when it is not created.
TDataW& RouteData();
// The list's table files of the database all exist ("DOZVIL\\PRO.DB").
bool DbFilesExist(std::initializer_list<const char*> names);

}  // namespace docgen
