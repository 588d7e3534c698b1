// The word-processor object model against a real office server.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/office/excel.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/office/word.h"

namespace rt::office::testing {
namespace {

// A sheet with a bordered header for the table that the document receives.
const char* kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="box" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Опис"><table:table-row><table:table-cell/></table:table-row></table:table>
  <table:table table:name="Таблиця">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Таблиця 4.1</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" office:value-type="string"><text:p>Назва</text:p></table:table-cell><table:table-cell table:style-name="box" office:value-type="string"><text:p>Кількість</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" office:value-type="string"><text:p>Сталь</text:p></table:table-cell><table:table-cell table:style-name="box" office:value-type="float" office:value="12.5"><text:p>12.5</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

// A 2 x 2 picture, 24-bit BMP.
std::string tinyBmp() {
  // The size is kept by hand: 54 header bytes and 16 pixel bytes make the 70 given in the header,
  // so a change to the pixels needs the header changed as well.
  const unsigned char header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                  0,   0,   1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                                  0,   0,   0, 0, 0, 0, 0, 0};
  // The length is passed explicitly because the bytes contain zeros, and a string built from the
  // pointer alone would stop at the first one.
  std::string s(reinterpret_cast<const char*>(header), sizeof header);
  // Two 24-bit pixels take six bytes, and BMP pads each row to a multiple of four, so a row takes
  // eight bytes and the two rows sixteen.
  const unsigned char pixels[] = {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  s.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
  return s;
}

// Gives each test an attached word processor. The tests use word_ without checking it, which holds
// because a failed attach ends SetUp with a fatal failure and the test body is then not run.
class WordTest : public OfficeTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before anything attaches to the server.
    OfficeTest::SetUp();
    auto w = WordApplication::Attach();
    ASSERT_TRUE(w.has_value()) << lastStartError();
    word_ = *w;
  }
  // Empty until SetUp has attached; an optional lets the fixture exist before there is an
  // application to hold.
  std::optional<WordApplication> word_;
};

// Searches from the selection and returns whether the text was found. A match becomes the
// selection, so a TypeText that follows replaces it; a miss leaves the selection where it was. The
// search ignores case: "name" finds "NAME".
bool findText(const WordSelection& sel, const std::string& text, bool forward = true) {
  sel.Find().ClearFormatting();
  sel.Find().ReplacementClearFormatting();
  sel.Find().SetText(text);
  sel.Find().SetForward(forward);
  bool found = sel.Find().Execute();
  // The search settings outlast a call, so the direction is put back to forward for code that
  // later uses Find directly.
  sel.Find().SetForward(true);
  return found;
}

// Pastes the table sheet (the second) of a workbook at the selection.
void pasteTableSheet(const WordSelection& sel, const std::string& workbook) {
  // The function returns void because the ASSERT macros return from the function they stand in.
  // That ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
  // too.
  auto excel = ExcelApplication::Attach();
  ASSERT_TRUE(excel.has_value());
  Workbook book = excel->Workbooks().Add(workbook);
  book.WorkSheets(2).Cells().Copy();
  sel.Paste();
  // The paste must come before this step and the close: once copy mode is off and the workbook
  // closed, Paste throws, as the template test checks.
  excel->SetCutCopyMode(false);
  book.Close(false);
}

// Each piece found after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  size_t from = 0;
  for (auto& p : pieces) {
    size_t at = text.find(p, from);
    ASSERT_NE(at, std::string::npos) << "missing in order: " << p << "\nin:\n" << text;
    // The next search begins behind this match, so a piece listed twice must also occur twice in
    // the text.
    from = at + p.size();
  }
}

// Runs a whole report: markers replaced by text, a sheet pasted as a table, a row inserted, lines
// copied, then the result saved in two formats and read back from both files.
TEST_F(WordTest, FillsTemplateWithTextAndSheetTableAndSavesDocAndRtf) {
  writeFile(path("bases2.rtf"), rtfDocument({"Довідка", "Підприємство: NAME", "Рік: YEAR", "TABLEHERE",
                                             "Після таблиці", "Рядок 1", "Рядок 2", "Рядок 3", "Кінець"}));
  writeFile(path("t4_1.fods"), kSheet);
  WordApplication& word = *word_;
  word.SetVisible(false);
  word.SetScreenUpdating(false);
  word.SetDisplayAlerts(false);
  WordDocument doc = word.Documents().Add(path("bases2.rtf"));
  EXPECT_EQ(word.Documents().Count(), 1);
  // A document made from a template is untitled, so it has no path until SaveAs gives it one.
  EXPECT_EQ(doc.FullName(), "");
  WordSelection sel = word.Selection();

  ASSERT_TRUE(findText(sel, "name"));
  EXPECT_EQ(sel.Text(), "NAME");
  sel.TypeText("ТОВ Сонце");
  ASSERT_TRUE(findText(sel, "YEAR"));
  sel.TypeText("2008");
  // The position is kept to show that the failed search below does not move the cursor.
  long at = sel.Start();
  EXPECT_FALSE(findText(sel, "NAME"));  // only forward from the cursor
  EXPECT_EQ(sel.Start(), at);

  // The table sheet arrives as a text table.
  auto excel = ExcelApplication::Attach();
  ASSERT_TRUE(excel.has_value());
  Workbook book = excel->Workbooks().Add(path("t4_1.fods"));
  book.WorkSheets(2).Cells().Copy();
  ASSERT_TRUE(findText(sel, "TABLEHERE"));
  // Deletes only the marker's text. Its paragraph stays and receives the table.
  sel.Delete();
  sel.Paste();
  // The paste leaves the cursor behind the table, so one line up brings it into the last row.
  // Tables() of a selection covers the tables it touches, hence the count of 1 here.
  sel.MoveUp(kWdLine, 1, kWdMove);
  ASSERT_EQ(sel.Tables().Count(), 1);
  sel.Tables().Item(1).Select();
  sel.Font().SetSize(8);
  sel.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
  EXPECT_EQ(sel.Font().Size(), 8);
  sel.Tables().Item(1).Select();
  // Moving down from the fully selected table leaves it, so the selection touches no table and the
  // typed text goes into the paragraph below.
  sel.MoveDown(kWdLine, 1, kWdMove);
  EXPECT_EQ(sel.Tables().Count(), 0);
  sel.TypeText("ПІСЛЯ");
  excel->SetCutCopyMode(false);
  excel->ActiveWorkbook().Close(false);
  EXPECT_THROW(sel.Paste(), OfficeError);

  ASSERT_EQ(doc.Tables().Count(), 1);
  WordTable table = doc.Tables().Item(1);
  // The sheet has a title row, a header row and one data row. Rows and columns count from 1, so
  // cell (2, 2) is the second header cell.
  EXPECT_EQ(table.RowsCount(), 3);
  EXPECT_EQ(table.ColumnsCount(), 2);
  EXPECT_EQ(table.CellText(2, 2), "Кількість");
  EXPECT_EQ(table.CellText(3, 1), "Сталь");

  // A row inserted above the cursor's row.
  ASSERT_TRUE(findText(sel, "Сталь", false));
  sel.InsertRows(1);
  // The table object was fetched before the insertion and still sees the new row. The empty row
  // takes index 3 and the steel row moves from 3 to 4.
  EXPECT_EQ(table.RowsCount(), 4);
  EXPECT_EQ(table.CellText(3, 1), "");
  EXPECT_EQ(table.CellText(4, 1), "Сталь");

  // Two lines selected by moving down, copied to the end.
  ASSERT_TRUE(findText(sel, "Рядок 1"));
  // The search left only the words selected. Going to the line start first makes the two-line
  // extension cover whole lines with their paragraph ends, so the copy brings its own line breaks.
  sel.HomeKey(kWdLine, kWdMove);
  sel.MoveDown(kWdLine, 2, kWdExtend);
  EXPECT_EQ(sel.Text(), "Рядок 1\nРядок 2\n");
  sel.Copy();
  sel.EndKey(kWdStory, kWdMove);
  // A new paragraph at the end keeps the pasted lines from joining the last line of the document.
  sel.TypeParagraph();
  sel.Paste();
  sel.TypeText("Доданий");

  std::filesystem::create_directories(path("Docs"));
  // The path mixes separators on purpose of the check: backslashes given here must lead to the
  // same file that is read below as Docs/bases2.doc.
  doc.SaveAs(dir_.string() + "\\Docs\\bases2.doc");
  EXPECT_EQ(doc.Name(), "bases2.doc");
  doc.SaveAs(path("Docs/bases2.rtf"), kWdFormatRTF);
  EXPECT_TRUE(doc.Saved());
  doc.Close();
  EXPECT_EQ(word.Documents().Count(), 0);

  // "Рядок 1" stands twice, once for the original lines and once for the copy at the end;
  // expectInOrder therefore requires both.
  const std::vector<std::string> order = {"Довідка", "Підприємство: ТОВ Сонце", "Рік: 2008", "Таблиця 4.1",
                                          "Кількість", "Сталь", "ПІСЛЯ", "Після таблиці", "Рядок 1",
                                          "Рядок 3", "Кінець", "Рядок 1", "Рядок 2", "Доданий"};
  for (const char* file : {"Docs/bases2.doc", "Docs/bases2.rtf"}) {
    SCOPED_TRACE(file);
    std::string text = documentAsText(path(file));
    expectInOrder(text, order);
    EXPECT_EQ(text.find("TABLEHERE"), std::string::npos);
    EXPECT_EQ(text.find("NAME"), std::string::npos);
    // The table stands where the marker was, without blank lines around it.
    EXPECT_NE(text.find("Рік: 2008\nТаблиця 4.1"), std::string::npos) << text;
    EXPECT_NE(text.find("ПІСЛЯ\nПісля таблиці"), std::string::npos);
    // Searching from the last "Рядок 2" ties the added word to the pasted copy and not to the
    // original lines.
    EXPECT_NE(text.find("Доданий", text.rfind("Рядок 2")), std::string::npos);
  }
  // The table keeps its cell borders.
  std::string rtf = readFile(path("Docs/bases2.rtf"));
  // In RTF, \trowd starts a table row and \clbrdrt gives a cell's top border, so the second check
  // shows that the sheet's border reached the file.
  EXPECT_NE(rtf.find("\\trowd"), std::string::npos);
  EXPECT_NE(rtf.find("\\clbrdrt"), std::string::npos) << rtf.substr(rtf.find("\\trowd"), 1500);

  WordDocument again = word.Documents().Open(path("Docs/bases2.doc"));
  ASSERT_EQ(again.Tables().Count(), 1);
  EXPECT_EQ(again.Tables().Item(1).CellText(2, 2), "Кількість");
  again.Close();
}

// Numbers of a sheet arrive in a document's table as the sheet shows them:
// small values and their decimals are not rounded to the document's own
// number format (an emission of 0.00053 t shown as "0").
TEST_F(WordTest, SheetNumbersArriveAsTheSheetShowsThem) {
  std::string cells;
  for (const char* v : {"0.00053", "0.04807", "0.005", "1234.5", "0.0000001"})
    cells += std::string("<table:table-cell office:value-type=\"float\" office:value=\"") + v + "\"><text:p>" + v +
             "</text:p></table:table-cell>";
  std::string sheet = kSheet;
  // This text occurs once in the sheet, at the end of the second table; the first table closes its
  // row and itself on one line and so does not match.
  const std::string lastRow = "</table:table-row>\n  </table:table>\n </office:spreadsheet>";
  ASSERT_NE(sheet.find(lastRow), std::string::npos);
  // The replacement closes the third row and opens a fourth with the five number cells; the
  // lastRow text put back behind them closes that row, the table and the spreadsheet.
  sheet.replace(sheet.find(lastRow), lastRow.size(),
                "</table:table-row><table:table-row>" + cells + lastRow);
  writeFile(path("numbers.fods"), sheet);
  WordApplication& word = *word_;
  WordDocument doc = word.Documents().Add();
  WordSelection sel = word.Selection();
  ASSERT_NO_FATAL_FAILURE(pasteTableSheet(sel, path("numbers.fods")));
  ASSERT_EQ(doc.Tables().Count(), 1);
  WordTable table = doc.Tables().Item(1);
  ASSERT_EQ(table.RowsCount(), 4);
  const char* shown[] = {"0.00053", "0.04807", "0.005", "1234.5", "0.0000001"};
  // The array counts from 0 and table columns from 1, hence c + 1; the numbers stand in row 4,
  // below the three rows of the original sheet.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(table.CellText(4, c + 1), shown[c]) << "column " << c + 1;
  doc.Close(false);
}

// A pasted sheet table and its font leave the document modified, so that a
// checkpoint writes it; once it is saved, a change sets the state again.
TEST_F(WordTest, APastedTableAndItsFontLeaveTheDocumentModified) {
  writeFile(path("t4_1.fods"), kSheet);
  WordApplication& word = *word_;
  WordDocument doc = word.Documents().Add();
  std::filesystem::create_directories(path("Docs"));
  // Saving first gives the document a file and a saved state, so the modified state checked below
  // can only come from the steps in between.
  doc.SaveAs(path("Docs/held.doc"));
  ASSERT_TRUE(doc.Saved());
  WordSelection sel = word.Selection();
  ASSERT_NO_FATAL_FAILURE(pasteTableSheet(sel, path("t4_1.fods")));
  // The cursor stands just behind the pasted table, and one character back is inside it, which
  // Tables().Item(1) needs.
  sel.MoveLeft(kWdCharacter, 1, kWdMove);
  sel.Tables().Item(1).Select();
  sel.Font().SetSize(8);
  EXPECT_FALSE(doc.Saved());
  doc.Save();
  EXPECT_TRUE(doc.Saved());
  sel.Tables().Item(1).Select();
  // A font change alone must set the modified state again; the size 9, different from the 8
  // before, also shows after reopening that the second save was written.
  sel.Font().SetSize(9);
  EXPECT_FALSE(doc.Saved());
  doc.Save();
  doc.Close(false);
  WordDocument again = word.Documents().Open(path("Docs/held.doc"));
  again.Tables().Item(1).Select();
  EXPECT_EQ(again.Selection().Font().Size(), 9);
  EXPECT_EQ(again.Tables().Item(1).CellText(2, 1), "Назва");
  again.Close(false);
}

TEST_F(WordTest, PositionsBreaksPicturesAndInsertedFiles) {
  WordApplication& word = *word_;
  word.SetVisible(true);  // a window when the server has a display
  WordDocument doc = word.Documents().Add();
  EXPECT_TRUE(word.Visible());
  WordSelection sel = doc.Selection();
  sel.TypeText("Перший");
  sel.TypeParagraph();
  sel.TypeText("Другий");
  sel.TypeParagraph();
  sel.TypeText("Третій");
  // Positions count characters, with one for each paragraph end: 6 + 1 + 6 + 1 + 6 = 20. UTF-8
  // bytes would give a larger number, as each Cyrillic letter takes two.
  EXPECT_EQ(sel.Start(), 20);
  EXPECT_EQ(sel.End(), 20);
  EXPECT_EQ(doc.Content(), "Перший\nДругий\nТретій");

  // Start and End select by character positions; Delete removes the text.
  sel.SetStart(7);
  EXPECT_EQ(sel.Start(), 7);
  EXPECT_EQ(sel.End(), 7);
  sel.SetEnd(13);
  EXPECT_EQ(sel.Text(), "Другий");
  sel.Delete();
  EXPECT_EQ(doc.Content(), "Перший\n\nТретій");
  // From the empty second paragraph at 7 this goes to 6, just before the first paragraph's end.
  // Delete without a selection removes the character after the cursor, which joins the two
  // paragraphs.
  sel.MoveLeft(kWdCharacter, 1, kWdMove);
  sel.Delete();  // the paragraph end after the cursor
  EXPECT_EQ(doc.Content(), "Перший\nТретій");

  // Keys, extension, backward search, collapse.
  sel.HomeKey(kWdStory, kWdMove);
  EXPECT_EQ(sel.Start(), 0);
  sel.EndKey(kWdLine, kWdExtend);
  EXPECT_EQ(sel.Text(), "Перший");
  sel.Collapse(kWdCollapseStart);
  EXPECT_EQ(sel.End(), 0);
  sel.EndKey(kWdStory, kWdMove);
  ASSERT_TRUE(findText(sel, "перший", false));
  EXPECT_EQ(sel.Start(), 0);
  EXPECT_EQ(sel.End(), 6);
  // With 0 to 6 selected, the first step only collapses the selection to its end at 6, and the
  // second crosses the paragraph end to 7.
  sel.MoveRight(kWdCharacter, 2, kWdMove);
  EXPECT_EQ(sel.Start(), 7);
  sel.MoveRight(kWdCharacter, 3, kWdExtend);
  EXPECT_EQ(sel.Text(), "Тре");
  // The text is far shorter than two screens; the moves stop at its ends without an error, so the
  // way up finishes at position 0.
  sel.MoveDown(kWdScreen, 2, kWdMove);
  sel.MoveUp(kWdScreen, 2, kWdMove);
  EXPECT_EQ(sel.Start(), 0);

  // A section of its own in landscape, then back in portrait.
  sel.EndKey(kWdStory, kWdMove);
  sel.InsertBreak(kWdSectionBreakNextPage);
  // Orientation set through the selection applies to the section with the cursor. The document's
  // own page setup still reports portrait.
  sel.PageSetup().SetOrientation(kWdLandscape);
  sel.TypeText("Широка");
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdLandscape);
  EXPECT_EQ(doc.PageSetup().Orientation(), kWdPortrait);
  // The second break must come before the orientation is set back, or the landscape section itself
  // would turn to portrait.
  sel.InsertBreak(kWdSectionBreakNextPage);
  sel.PageSetup().SetOrientation(kWdPortrait);
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdPortrait);

  // A picture and the content of another file at the cursor.
  writeFile(path("plan.bmp"), tinyBmp());
  sel.AddPicture(path("plan.bmp"));
  EXPECT_THROW(sel.AddPicture(path("none.bmp")), OfficeError);
  writeFile(path("part.rtf"), rtfDocument({"Вставлений файл"}));
  sel.TypeParagraph();
  sel.InsertFile(path("part.rtf"));
  EXPECT_NE(doc.Content().find("Вставлений файл"), std::string::npos);
  // This document has neither a table of contents nor a table at the cursor, and both calls report
  // that by throwing instead of doing nothing.
  EXPECT_THROW(doc.UpdateTablesOfContents(), OfficeError);
  EXPECT_THROW(sel.InsertRows(1), OfficeError);

  doc.SaveAs(path("plan.rtf"), kWdFormatRTF);
  // A .dot template makes untitled documents.
  doc.SaveAs(path("dozvil.dot"));
  doc.Close();
  WordDocument fromDot = word.Documents().Add(path("dozvil.dot"));
  EXPECT_EQ(fromDot.FullName(), "");
  EXPECT_NE(fromDot.Content().find("Широка"), std::string::npos);
  fromDot.Close();
  std::string rtf = readFile(path("plan.rtf"));
  EXPECT_NE(rtf.find("\\pict"), std::string::npos);
  EXPECT_NE(rtf.find("\\lndscpsxn"), std::string::npos);
  expectInOrder(documentAsText(path("plan.rtf")), {"Перший", "Третій", "Широка", "Вставлений файл"});
  // The document object outlives Close, but using it to save then throws.
  EXPECT_THROW(doc.Save(), OfficeError);
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

TEST_F(WordTest, RepeatsATableRow) {
  // A table: heading, the row to repeat with its markers, a totals row.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard before\\par\n";
  for (auto row : {std::vector<std::string>{"Name", "Qty", "Unit"}, {"M_NAME", "M_QTY", "M_UNIT"}, {"Total", "", ""}}) {
    rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\n";
    for (auto& c : row) rtf += "\\pard\\intbl " + c + "\\cell\n";
    rtf += "\\row\n";
  }
  rtf += "\\pard after\\par\n}\n";
  writeFile(path("rows.rtf"), rtf);
  WordDocument doc = word_->Documents().Add(path("rows.rtf"));
  WordSelection sel = doc.Selection();
  // Every record but the last copies the marker row below itself and
  // fills the row it came from; the last fills the last copy.
  const std::vector<std::pair<const char*, const char*>> recs = {{"steel", "5"}, {"copper", "7"}, {"tin", "9"}};
  // Fetches the table anew at each call and joins the first two columns of every row, so that a
  // failed search can print the state reached.
  auto rowsOf = [&doc] {
    WordTable t = doc.Tables().Item(1);
    std::string rows;
    for (int r = 1; r <= t.RowsCount(); ++r) rows += t.CellText(r, 1) + "|" + t.CellText(r, 2) + ";";
    return rows;
  };
  for (size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    if (i + 1 < recs.size()) {
      ASSERT_TRUE(findText(sel, "M_NAME")) << rowsOf();
      sel.MoveRight(kWdCharacter, 3, kWdExtend);
      sel.Copy();
      // Moves off the copied row into the one below. InsertRows adds its row above the cursor's
      // row, so the empty row lands directly under the marker row.
      sel.MoveRight(kWdCharacter, 1, kWdMove);
      sel.InsertRows(1);
      // The insertion leaves the new row selected; the paste needs a cursor at its start.
      sel.Collapse(kWdCollapseStart);
      sel.Paste();
      // Back to the upper marker row, since the next search runs forward and must fill that row
      // before the copy below it.
      sel.MoveUp(kWdLine, 1, kWdMove);
    }
    ASSERT_TRUE(findText(sel, "M_NAME"));
    sel.TypeText(recs[i].first);
    // The markers are filled from left to right, because each search starts where the last text
    // was typed.
    ASSERT_TRUE(findText(sel, "M_QTY"));
    sel.TypeText(recs[i].second);
  }
  WordTable t = doc.Tables().Item(1);
  EXPECT_EQ(rowsOf(), "Name|Qty;steel|5;copper|7;tin|9;Total|;");
  // The third marker is never filled. Finding it in row 4, the last copy, shows that copying takes
  // the whole row and not only the cells that are replaced.
  EXPECT_EQ(t.CellText(4, 3), "M_UNIT");
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

TEST_F(WordTest, SheetBecomesAnRtfFragmentInAnEmptyDocument) {
  writeFile(path("t4_1.fods"), kSheet);
  auto excel = ExcelApplication::Attach();
  ASSERT_TRUE(excel.has_value());
  Workbook book = excel->Workbooks().Add(path("t4_1.fods"));
  book.WorkSheets(2).Cells().Copy();
  WordDocument doc = word_->Documents().Add();
  WordSelection sel = word_->Selection();
  sel.Paste();
  sel.MoveUp(kWdLine, 1, kWdMove);
  sel.Tables().Item(1).Select();
  sel.Font().SetSize(8);
  sel.Font().SetName("Arial");
  sel.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
  excel->SetCutCopyMode(false);
  book.SetSaved(true);
  book.Close(false);
  // Marking the document as saved does not keep SaveAs from writing it: the file is read back
  // below.
  doc.SetSaved(true);
  doc.SaveAs(path("t4_1.rtf"), kWdFormatRTF);
  doc.Close(false);
  EXPECT_EQ(word_->Documents().Count(), 0);
  EXPECT_EQ(excel->Workbooks().Count(), 0);
  std::string rtf = readFile(path("t4_1.rtf"));
  EXPECT_NE(rtf.find("Arial"), std::string::npos);
  // RTF gives font sizes in half points, so size 8 is written as 16.
  EXPECT_NE(rtf.find("\\fs16"), std::string::npos);
  // Each cell gives a line of its own. The title row has one filled cell, and its second cell
  // appears as the blank line after the title; the last blank line is the paragraph behind the
  // table.
  EXPECT_EQ(documentAsText(path("t4_1.rtf")), "\xEF\xBB\xBFТаблиця 4.1\n\nНазва\nКількість\nСталь\n12.5\n\n");
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

TEST_F(WordTest, UpdatesTheTableOfContentsAndDeletesTables) {
  // A contents field over two headings, and a small table.
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}\n"
      "{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt old contents}}\\par\n"
      "\\pard\\s1\\outlinelevel0 Alpha\\par\n\\pard\\s0 text\\par\n"
      "\\trowd\\cellx3000\\pard\\intbl cell\\cell\\row\n"
      "\\pard\\s1\\outlinelevel0 Beta\\par\n\\pard\\s0 end\\par\n}\n";
  writeFile(path("toc.rtf"), rtf);
  WordDocument doc = word_->Documents().Add(path("toc.rtf"));
  // Rebuilds the contents from the headings; the placeholder text in the field must disappear.
  doc.UpdateTablesOfContents();
  std::string content = doc.Content();
  EXPECT_EQ(content.find("old contents"), std::string::npos) << content;
  EXPECT_LT(content.find("Alpha"), content.find("Beta"));
  // A second "Alpha" is needed: one is the entry in the contents, the other the heading itself.
  EXPECT_NE(content.find("Alpha", content.find("Alpha") + 1), std::string::npos) << content;

  ASSERT_EQ(doc.Tables().Count(), 1);
  WordSelection sel = doc.Selection();
  ASSERT_TRUE(findText(sel, "cell"));
  sel.Tables().Item(1).Delete();
  EXPECT_EQ(doc.Tables().Count(), 0);
  // With its table gone, the cursor is in no table, and asking for the first one throws.
  EXPECT_THROW(sel.Tables().Item(1), OfficeError);

  ASSERT_TRUE(findText(sel, "end"));
  sel.InsertBreak(kWdPageBreak);
  doc.SaveAs(path("toc.rtf.doc"), kWdFormatDocument);
  doc.SaveAs(path("toc2.rtf"), kWdFormatRTF);
  doc.Close();
  std::string out = readFile(path("toc2.rtf"));
  // The page break appears in RTF as \pagebb, a property of the paragraph that starts on the new
  // page.
  EXPECT_NE(out.find("\\pagebb"), std::string::npos);
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

// Uses Find directly, setting the text once, to show that each Execute goes on from the current
// match and returns false at the end of the text without wrapping round.
TEST_F(WordTest, RepeatedFindGoesOnToTheNextMatch) {
  WordDocument doc = word_->Documents().Add();
  WordSelection sel = doc.Selection();
  sel.TypeText("мітка один мітка два мітка");
  sel.HomeKey(kWdStory, kWdMove);
  std::vector<long> starts;
  sel.Find().SetText("мітка");
  while (sel.Find().Execute() && starts.size() < 5) starts.push_back(sel.Start());
  // The word and the space after it take 6 characters and "один " 5, giving 11; the next stretch
  // takes 6 + 4, giving 21. The limit of 5 in the loop ends it should the search repeat a match.
  EXPECT_EQ(starts, (std::vector<long>{0, 11, 21}));
  sel.Find().SetForward(false);
  starts.clear();
  while (sel.Find().Execute() && starts.size() < 5) starts.push_back(sel.Start());
  // The failed forward search left the match at 21 selected, so going back starts before it and
  // finds 11, then 0.
  EXPECT_EQ(starts, (std::vector<long>{11, 0}));
  doc.Close();
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

TEST_F(WordTest, WideTableGetsALandscapeSectionOfItsOwn) {
  writeFile(path("bases2.rtf"), rtfDocument({"Вступ", "Таблиця 4.1", "TABLEHERE", "Далі"}));
  writeFile(path("t4_1.fods"), kSheet);
  WordDocument doc = word_->Documents().Add(path("bases2.rtf"));
  WordSelection sel = doc.Selection();
  auto excel = ExcelApplication::Attach();
  ASSERT_TRUE(excel.has_value());
  excel->Workbooks().Add(path("t4_1.fods")).WorkSheets(2).Cells().Copy();
  ASSERT_TRUE(findText(sel, "TABLEHERE"));
  sel.Delete();
  sel.Paste();
  sel.MoveUp(kWdLine, 1, kWdMove);
  sel.Tables().Item(1).Select();
  // A break inserted with the table selected goes before the table and does not replace it. The
  // selection is then in the new section, where the orientation is set.
  sel.InsertBreak(kWdSectionBreakNextPage);
  sel.PageSetup().SetOrientation(kWdLandscape);
  sel.Font().SetSize(8);
  sel.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdLandscape);
  EXPECT_EQ(doc.Tables().Count(), 1);
  sel.Tables().Item(1).Select();
  // The cursor leaves the table but not its section, so the orientation is still landscape until
  // the second break is inserted.
  sel.MoveDown(kWdLine, 1, kWdMove);
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdLandscape);
  sel.InsertBreak(kWdSectionBreakNextPage);
  sel.PageSetup().SetOrientation(kWdPortrait);
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdPortrait);
  sel.HomeKey(kWdStory, kWdMove);
  EXPECT_EQ(sel.PageSetup().Orientation(), kWdPortrait);
  // No handle to the workbook was kept above, so it is closed as the active one.
  excel->ActiveWorkbook().Close();
  doc.SaveAs(path("wide.rtf"), kWdFormatRTF);
  doc.Close();
  // Portrait, then the landscape section with the table, then portrait.
  std::string rtf = readFile(path("wide.rtf"));
  size_t land = rtf.find("\\lndscpsxn");
  size_t table = rtf.find("\\trowd");
  ASSERT_NE(land, std::string::npos);
  ASSERT_NE(table, std::string::npos);
  // RTF writes a section's properties before its content, so the landscape mark must come ahead of
  // the first table row; a section mark after that row shows that another section follows.
  EXPECT_LT(land, table);
  EXPECT_NE(rtf.find("\\sect", table), std::string::npos);
  expectInOrder(documentAsText(path("wide.rtf")), {"Вступ", "Таблиця 4.1", "Назва", "Сталь", "Далі"});
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

TEST_F(WordTest, RepeatsABlockBackwardsAboveTheTemplateBlock) {
  writeFile(path("block.rtf"), rtfDocument({"Голова", "M_A значення", "рядок", "Хвіст"}));
  WordDocument doc = word_->Documents().Add(path("block.rtf"));
  WordSelection sel = doc.Selection();
  const std::vector<std::string> recs = {"перший", "другий", "третій"};
  for (size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    if (i + 1 < recs.size()) {
      ASSERT_TRUE(findText(sel, "M_A"));
      // The block is two lines long. Starting at the line's beginning makes the copy hold both
      // lines whole, including their paragraph ends.
      sel.HomeKey(kWdLine, kWdMove);
      sel.MoveDown(kWdLine, 2, kWdExtend);
      sel.Copy();
      // Up from the block's first line and back down: the copy goes before
      // the block.
      sel.MoveUp(kWdLine, 1, kWdMove);
      sel.MoveDown(kWdLine, 1, kWdMove);
      sel.Paste();
      // The cursor is now between the copy and the template block, so only a backward search
      // reaches the marker in the copy.
      ASSERT_TRUE(findText(sel, "M_A", false));
      // A forward search from a selected match would go on to the next one, the template. One line
      // up puts the cursor before the copy, and the next search finds the copy's marker.
      sel.MoveUp(kWdLine, 1, kWdMove);
    }
    ASSERT_TRUE(findText(sel, "M_A"));
    sel.TypeText(recs[i]);
  }
  // The first two records fill copies, placed in order above the template block, and the third
  // fills the block itself, so no marker remains.
  EXPECT_EQ(doc.Content(), "Голова\nперший значення\nрядок\nдругий значення\nрядок\nтретій значення\nрядок\nХвіст");
  doc.Close();
}

}  // namespace
}  // namespace rt::office::testing


namespace rt::office::testing {
namespace {

TEST_F(WordTest, CursorPositionSurvivesSaveAndReopenPastTables) {
  // The checkpoint of a run: the position is kept, the document saved,
  // reopened, and the cursor put back.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard before\\par\n";
  // The two rows follow each other without a paragraph between them and form one table; a second
  // table comes later, so the position is counted across both.
  for (int r = 0; r < 2; ++r) rtf += "\\trowd\\cellx2000\\cellx4000\n\\pard\\intbl a\\cell\\pard\\intbl bb\\cell\\row\n";
  rtf += "\\pard after one\\par\n\\trowd\\cellx3000\n\\pard\\intbl c\\cell\\row\n\\pard MARK here\\par\n}\n";
  writeFile(path("pos.rtf"), rtf);
  WordDocument doc = word_->Documents().Add(path("pos.rtf"));
  WordSelection sel = doc.Selection();
  ASSERT_TRUE(findText(sel, "MARK"));
  // The position is taken behind the word, so that the rest of the line can identify the place
  // after reopening.
  sel.Collapse(kWdCollapseEnd);
  long position = sel.Start();
  doc.SaveAs(path("pos.doc"), kWdFormatDocument);
  doc.Close();
  WordDocument again = word_->Documents().Open(path("pos.doc"));
  WordSelection s2 = again.Selection();
  s2.HomeKey(kWdStory, kWdMove);
  // The number alone carries the place over, so cells and row ends must count the same in the
  // reopened .doc as before. Reading " here" to the line end confirms it.
  s2.SetStart(position);
  EXPECT_EQ(s2.Start(), position);
  s2.EndKey(kWdLine, kWdExtend);
  EXPECT_EQ(s2.Text(), " here");
  again.Close();
}

}  // namespace
}  // namespace rt::office::testing
