// The Word route's frame, shared operations, runs and introduction against a
// real office server; outputs are read back by antiword and by LibreOffice
// converting to text.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <iostream>
#include <memory>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/storedtext.h"
#include "common/testing/tables.h"
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "runtime/data/clientdataset.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

#include "docgen/tests/genword_fixture.h"

namespace docgen {
namespace {

using namespace docgen::wordtest;
using namespace rt::office;
namespace fs = std::filesystem;

// --- the guarded step -----------------------------------------------------------

struct GuardedCase {
  // Label for SCOPED_TRACE, so a failed check names the case it came from.
  const char* name;
  int failures;     // how many runs of the body fail
  bool killServer;  // a failure ends the office server instead of throwing
  // Copied into numMode_. It decides which counter moves on after the final failure: 2 advances
  // TableNo, 3 advances TableInChapter, and 0 leaves both as they were.
  int numMode;
};

// The body given to GuardedStep fails on its first `failures` runs, so 1 exercises the retry and 2
// the final failure. After either outcome the test inserts a real table, to show that the
// document, the spreadsheet and the counters are still usable.
TEST_F(WordRouteTest, GuardedStepRetriesOnceThenMarksTheFailure) {
  const GuardedCase cases[] = {
      {"throws once", 1, false, 2},       {"server killed once", 1, true, 2}, {"fails twice, mode 2", 2, false, 2},
      {"fails twice, mode 3", 2, false, 3}, {"fails twice, mode 0", 2, false, 0},
  };
  for (const GuardedCase& c : cases) {
    SCOPED_TRACE(c.name);
    numMode_ = c.numMode;
    // Three different numbers, so that the tail "5:4:2" of the error text proves the order
    // TableNo, ChapterNo, TableInChapter.
    TableNo = 5;
    ChapterNo = 4;
    TableInChapter = 2;
    // Each case expects its own error count and its entry under e1, so the log of the case before
    // must go.
    fs::remove(db_ + "/Docs/error.log");
    startDocument({"Заголовок", "", "Кінець"});
    attachExcel();
    // Puts the cursor on the empty middle paragraph, between the heading and the end, so that the
    // body types there.
    Selection().MoveDown(kWdLine, 1, kWdMove);
    int runs = 0;
    bool done = GuardedStep("t4_1.xls", [&] {
      ++runs;
      // The run number goes into the typed text, which lets the checks tell which run's typing
      // survived: "тіло 2" must stay after a good retry and "тіло 1" must not.
      Selection().TypeText("тіло " + std::to_string(runs));
      // With failures = 1, run 1 goes on to fail and run 2 returns here. With failures = 2, both
      // runs fail and GuardedStep gives up.
      if (runs > c.failures) return;
      if (c.killServer) {
        // A negative pid makes kill signal a whole process group, so children of the office server
        // die with it. ASSERT_EQ is usable here because the lambda returns nothing.
        ASSERT_EQ(::kill(static_cast<pid_t>(-serverProcessId()), SIGKILL), 0);
        // SIGKILL takes effect asynchronously. The pause lets the server go down before the next
        // call, which has to meet a dead connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The failure should come out of this call itself, as it would for a real crash. If the
        // call did return, the throw below would still fail the run.
        Selection().TypeText("after the server died");
      }
      throw std::runtime_error("a failing step");
    });
    const std::string text = content();
    if (c.failures == 1) {
      EXPECT_TRUE(done);
      EXPECT_EQ(runs, 2);
      EXPECT_EQ(count(text, "тіло 2"), 1u) << text;
      EXPECT_EQ(count(text, "тіло 1"), 0u) << text;  // the first run's typing went with the reopen
      EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
      EXPECT_EQ(TableNo, 5);
    } else {
      EXPECT_FALSE(done);
      // Workbook name, message, then the counters as they stood during the step: the text says
      // table 5 even in mode 2, where TableNo is 6 afterwards.
      const std::string error = "t4_1.xls:Помилка при копіюванні файлу:5:4:2";
      EXPECT_EQ(LastError, error);
      // The first count rules out a second marker of any wording; the next one pins the exact
      // text, the closing "<<" and the paragraph end after it.
      EXPECT_EQ(count(text, ">>ERROR:"), 1u) << text;
      EXPECT_EQ(count(text, ">>ERROR:" + error + "<<\n"), 1u) << text;
      // The second failed run is undone as well, so the error marker stands without any
      // half-finished content beside it.
      EXPECT_EQ(count(text, "тіло"), 0u) << text;
      EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 1);
      EXPECT_EQ(log().ReadString("ERRORS", "e1", ""), error);
      // The failed table still uses up its number, so the tables after it keep theirs: in mode 2
      // TableNo goes from 5 to 6, and in mode 3 TableInChapter goes from 2 to 3.
      EXPECT_EQ(TableNo, c.numMode == 2 ? 6 : 5);
      EXPECT_EQ(TableInChapter, c.numMode == 3 ? 3 : 2);
    }
    // The flag has to be down again after success and after failure alike, or it would carry over
    // into the next guarded step.
    EXPECT_FALSE(Retried);
    // The spreadsheet answers after a restart (attached again when the server
    // was new), and the next insertion works.
    makeWorkbook("t5_1.xls", "Таблиця 5.1");
    // The table goes to the end of the document, clear of whatever the guarded step left in the
    // middle.
    Selection().EndKey(kWdStory);
    EXPECT_TRUE(InsertTableGuarded({.workbook = "t5_1.xls", .caption = "Таблиця 5.1"}));
    EXPECT_EQ(WordDoc->Tables().Count(), 1);
    EXPECT_NE(content().find("Сталь"), std::string::npos);
    ReleaseOffice(true);
    // The spreadsheet handle is dropped too, so the next case starts from attachExcel with nothing
    // kept from this one.
    ExcelApp.reset();
  }
}

// --- the error log ------------------------------------------------------------------

TEST_F(WordRouteTest, ErrorLogKeysReportAndRestartPosition) {
  DocName = "bases2";
  // The log is kept in Docs, so the folder has to be there before StartErrorLog writes.
  fs::create_directories(db_ + "/Docs");
  StartErrorLog();
  std::string text = readAll(db_ + "/Docs/error.log");
  // Each search starts where the last key was found, so the loop checks the order of the keys as
  // well as their presence.
  size_t at = 0;
  for (const char* key : {"[ERRORS]", "lastdoc=bases2.doc", "started=", "lastsave=", "position=1", "finished=0",
                          "errors=0"}) {
    size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " in\n" << text;
    at = next;
  }
  EXPECT_EQ(GenerationErrorsText(), "");
  AddGenerationError("t6_2.xls:Помилка при копіюванні файлу:3:6:2");
  AddGenerationError("без двокрапки");
  FinishErrorLog();
  EXPECT_EQ(log().ReadInteger("ERRORS", "finished", 0), 1);
  // An entry is listed up to its first colon, so "t6_2.xls:Помилка…:3:6:2" becomes "t6_2.xls",
  // while the entry without a colon is listed whole. The number in the sentence is the count of
  // entries, 2 here.
  EXPECT_EQ(GenerationErrorsText(),
            "При формуванні документу сталося 2 помилок. Перевірте документ на наявність записів про них виду "
            "\"ERROR:...\"\n1) t6_2.xls\n2) без двокрапки");
  // The answer is queued before the call, because the box is answered from the script while
  // ReportGenerationErrors runs.
  script_.answer(rt::ui::mrOk);
  ReportGenerationErrors();
  ASSERT_EQ(script_.boxes().size(), 1u);
  EXPECT_EQ(script_.boxes()[0].title, "Помилки...");
  EXPECT_EQ(script_.boxes()[0].icon, rt::ui::BoxIcon::Error);
  script_.clear();

  // A restart puts the cursor at the recorded position, 1 when the value is
  // missing or no number.
  startDocument({"Перший рядок", "Другий рядок"});
  // Moves off the first line, so that the saved position differs from the fallback of 1 and a
  // restart that ignored the log would be noticed.
  Selection().MoveDown(kWdLine, 1, kWdMove);
  SaveCheckpoint();
  EXPECT_EQ(log().ReadInteger("ERRORS", "position", 0), Selection().Start());
  // Read before the restart, since afterwards Selection() belongs to the reopened document.
  const long saved = Selection().Start();
  RestartWordAndReopen();
  EXPECT_EQ(Selection().Start(), saved);
  for (const char* value : {"abc", ""}) {
    SCOPED_TRACE(value);
    if (*value)
      log().WriteString("ERRORS", "position", value);
    else
      log().DeleteKey("ERRORS", "position");
    RestartWordAndReopen();
    EXPECT_EQ(Selection().Start(), 1);
  }
}

// --- no office, no template ------------------------------------------------------------

TEST_F(WordRouteTest, NoOfficeAndARefusedTemplateAreShown) {
  // A template the folder lacks: the box, Word released, false.
  WordApp = StartWord();
  ASSERT_TRUE(WordApp.has_value());
  // Class 3 together with NewObject gives the name "bases3n" checked below: the class number, then
  // an n for a new object. DocName is set even though the template cannot be opened.
  hazardClass_ = 3;
  NewObject = true;
  script_.answer(rt::ui::mrOk);
  EXPECT_FALSE(NewDocumentFromTemplate());
  EXPECT_EQ(DocName, "bases3n");
  ASSERT_EQ(script_.boxes().size(), 1u);
  EXPECT_EQ(script_.boxes()[0].text, "Помилка в шаблоні");
  EXPECT_EQ(script_.boxes()[0].title, "Помилка");
  EXPECT_FALSE(WordApp.has_value());
  script_.clear();

  // No office program to start.
  shutdownServer();
  ServerOptions none = rt::office::testing::testOptions();
  none.program = path("no-such-office");
  // The running server was shut down just before, so StartWord has to launch the program named in
  // these options, and that path does not exist.
  setServerOptions(none);
  script_.answer(rt::ui::mrOk);
  EXPECT_FALSE(StartWord().has_value());
  ASSERT_EQ(script_.boxes().size(), 1u);
  EXPECT_EQ(script_.boxes()[0].text, "Встановіть MS Office");
  EXPECT_EQ(script_.boxes()[0].icon, rt::ui::BoxIcon::Error);
  script_.clear();
  // Puts the usual options back, so that later starts do not look for the nonexistent program.
  setServerOptions(rt::office::testing::testOptions());
}

// --- the document held by another open document ---------------------------------------

TEST_F(WordRouteTest, DocumentHeldElsewhereKeepsTheOldFile) {
  startDocument({"Старий документ"});
  const std::string file = db_ + "/Docs/bases2.doc";
  const std::string old = readAll(file);
  ASSERT_FALSE(old.empty());
  // A second handle keeps the first document reachable and open once WordDoc is pointed at the new
  // one.
  WordDocument held = *WordDoc;  // ours, still open
  for (const char* holder : {"our own document", "the user's office program"}) {
    SCOPED_TRACE(holder);
    if (std::string(holder) == "the user's office program") {
      held.Close();
      // A lock file in LibreOffice's naming, ".~lock.<name>#", with another user and host inside.
      // It makes the file look open elsewhere after our own document has been closed.
      writeFile(db_ + "/Docs/.~lock.bases2.doc#", ",user,another-host,27.12.2026 10:00,file:///home/user/.config;");
    }
    WordApp = StartWord();
    ASSERT_TRUE(WordApp.has_value());
    writeFile(path("new.rtf"), rtfDocument({"Новий документ"}));
    // A fresh document made from new.rtf, so saving it under the current name would have to
    // overwrite the held bases2.doc.
    WordDoc = WordApp->Documents().Add(path("new.rtf"));
    script_.answer(rt::ui::mrOk);
    EXPECT_FALSE(SaveDocumentAs());
    ASSERT_EQ(script_.boxes().size(), 1u);
    EXPECT_EQ(script_.boxes()[0].text, "Документ вже відкрито. Закрийте та продовжуйте роботу");
    EXPECT_EQ(script_.boxes()[0].title, "Помилка");
    // The recorded boxes are cleared, since the second pass again expects exactly one.
    script_.clear();
    EXPECT_FALSE(WordApp.has_value());
    // Compares the bytes, so a refused save may not truncate or partly rewrite the old document.
    EXPECT_EQ(readAll(file), old);
  }
  fs::remove(db_ + "/Docs/.~lock.bases2.doc#");
}

// --- the shared operations ------------------------------------------------------------

struct OpsCase {
  const char* name;
  std::vector<std::string> paragraphs;
  // Field name, marker, Tag. The first two cases show what the Tag does. An empty value with Tag 1
  // leaves three spaces, with Tag 2 nothing, and with Tag 3 the rest of the line goes too. With
  // Tag 0 the marker "Z" is left alone. Fields sharing a marker take its occurrences in turn: the
  // first BU gets F1's value and the second F2's.
  std::vector<MarkerField> fields;
  // One inner list per record, in the order of the fields. With no records the set is at Eof from
  // the start, which is how the cases without records are made.
  std::vector<std::vector<std::string>> rows;
  std::function<void(rt::data::ClientDataSet&)> run;
  // The text of the whole document with paragraphs joined by "\n", so blank lines left over or
  // lost around a block show up as well.
  std::string expected;
  // Entries expected in the error log, in order: the first is compared with e1, the second with
  // e2. The count must match too, so the default empty list means that nothing may be logged.
  std::vector<std::string> logged = {};
};

// Each case builds a small document and a record set, runs one operation on them and compares the
// complete text and the error log.
TEST_F(WordRouteTest, SharedOperations) {
  const std::vector<OpsCase> cases = {
      {"empty values by Tag",
       {"Назва: A1 кінець", "Код: A2 кінець", "Опис: A3 кінець рядка", "Далі"},
       {{"F1", "A1", 1}, {"F2", "A2", 2}, {"F3", "A3", 3}},
       {{"", "", ""}},
       [](auto& ds) { FillFieldMarkers(ds); },
       "Назва:     кінець\nКод:  кінець\nОпис: \nДалі"},
      {"one label on two fields, decoded values",
       {"Одиниця BU, ще раз BU.", "Поле Z"},
       {{"F1", "BU", 1}, {"F2", "BU", 1}, {"F3", "Z", 0}},
       {{"т/рік", "м³"}},
       [](auto& ds) { FillFieldMarkers(ds); },
       "Одиниця т/рік, ще раз м³.\nПоле Z"},
      {"a missing marker is skipped and recorded",
       {"Тут A1", "Там"},
       {{"F1", "A1", 1}, {"F2", "NONE", 1}, {"F3", "NONE2", 3}},
       {{"один", "два", ""}},
       [](auto& ds) { FillFieldMarkers(ds); },
       "Тут один\nТам",
       {"NONE:Не знайдено в шаблоні", "NONE2:Не знайдено в шаблоні"}},
      {"forward block over three records",
       {"Голова", "Перелік:", "M_A, M_B", "", "Хвіст"},
       {{"F1", "M_A", 1}, {"F2", "M_B", 1}},
       {{"перший", "1"}, {"другий", "2"}, {"третій", "3"}},
       [](auto& ds) {
         ForwardBlock b{"M_A", 1, 1, true, true, ""};
         // Selecting comes first because FillForwardBlock works on the selected block. The marker
         // line and the blank line after it are repeated together, which is why three records come
         // out with a blank line between them.
         ASSERT_TRUE(SelectForwardBlock(b));
         FillForwardBlock(b, ds);
       },
       "Голова\nПерелік:\nперший, 1\n\nдругий, 2\n\nтретій, 3\n\nХвіст"},
      {"forward block over one record",
       {"Голова", "Перелік:", "M_A, M_B", "", "Хвіст"},
       {{"F1", "M_A", 1}, {"F2", "M_B", 1}},
       {{"єдиний", "1"}},
       [](auto& ds) {
         ForwardBlock b{"M_A", 1, 1, true, true, ""};
         // With a single record the block is filled in place and no copy is added, so just one
         // blank line stands before the tail.
         ASSERT_TRUE(SelectForwardBlock(b));
         FillForwardBlock(b, ds);
       },
       "Голова\nПерелік:\nєдиний, 1\n\nХвіст"},
      {"forward block over no record removes it with its heading",
       {"Голова", "Перелік", "об'єктів:", "M_A, M_B", "", "Хвіст"},
       {{"F1", "M_A", 1}, {"F2", "M_B", 1}},
       {},
       [](auto& ds) {
         // The third value is 2 here because the heading takes two lines, "Перелік" and
         // "об'єктів:".
         ForwardBlock b{"M_A", 1, 2, true, true, ""};
         ASSERT_TRUE(SelectForwardBlock(b));
         // In this case the caller deals with an empty set: it removes the selected block itself
         // instead of calling FillForwardBlock.
         ASSERT_TRUE(ds.Eof());
         WordSelection sel = Selection();
         sel.Delete();
         // After the first Delete the cursor stands where the block was. Extending the selection
         // upwards by headingLines takes in both heading lines, and the second Delete leaves
         // "Голова", one empty paragraph and "Хвіст".
         sel.MoveUp(kWdLine, b.headingLines, kWdExtend);
         sel.Delete();
       },
       "Голова\n\nХвіст"},
      {"backward block over three records",
       {"Голова", "", "M_A значення", "рядок", "", "Хвіст"},
       {{"F1", "M_A", 1}},
       {{"перший"}, {"другий"}, {"третій"}},
       [](auto& ds) { RepeatBackwardBlock({.marker = "M_A", .lines = 2}, ds); },
       "Голова\n\nперший значення\nрядок\n\nдругий значення\nрядок\n\nтретій значення\nрядок\n\nХвіст"},
      {"backward block over no record",
       {"Голова", "", "M_A значення", "рядок", "", "Хвіст"},
       {{"F1", "M_A", 1}},
       {},
       [](auto& ds) { EXPECT_FALSE(RepeatBackwardBlock({.marker = "M_A", .lines = 2, .emptyLines = 2}, ds)); },
       "Голова\n\n\nХвіст"},
      {"a missing block marker leaves the block out",
       {"Голова", "Хвіст"},
       {{"F1", "M_A", 1}},
       {{"перший"}, {"другий"}},
       [](auto&) {
         ForwardBlock b{"M_A", 1, 1, true, true, ""};
         // A false result means that nothing was selected, so the block must not be filled. The
         // missing marker is logged by SelectForwardBlock itself.
         EXPECT_FALSE(SelectForwardBlock(b));
       },
       "Голова\nХвіст",
       {"M_A:Не знайдено в шаблоні"}},
  };
  for (const OpsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the error numbering afresh, so the first entry of this case is e1.
    fs::remove(db_ + "/Docs/error.log");
    startDocument(c.paragraphs);
    rt::data::ClientDataSet ds;
    makeSet(ds, c.fields, c.rows);
    c.run(ds);
    EXPECT_EQ(content(), c.expected);
    rt::ini::IniFile l = log();
    EXPECT_EQ(l.ReadInteger("ERRORS", "errors", 0), static_cast<int>(c.logged.size()));
    for (size_t i = 0; i < c.logged.size(); ++i)
      EXPECT_EQ(l.ReadString("ERRORS", "e" + std::to_string(i + 1), ""), c.logged[i]);
    ReleaseOffice(true);
  }
}

TEST_F(WordRouteTest, TableRowsRepeatAndGoWithTheirTable) {
  // Written as raw RTF because the test needs a real table row: a title, two heading lines, a
  // table of one row with two marker cells, and a closing line.
  const std::string rtfTable = [] {
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard " + rtfText("Голова") +
                    "\\par\n\\pard " + rtfText("Баланс:") + "\\par\n\\pard " + rtfText("Одиниці:") + "\\par\n";
    s += "\\trowd\\cellx3000\\cellx6000\n\\pard\\intbl M_NAME\\cell\n\\pard\\intbl M_QTY\\cell\n\\row\n";
    return s + "\\pard " + rtfText("Хвіст") + "\\par\n}\n";
  }();
  for (int rows : {3, 0}) {
    SCOPED_TRACE(rows);
    writeFile(path("rows.rtf"), rtfTable);
    WordApp = StartWord();
    ASSERT_TRUE(WordApp.has_value());
    DocName = "bases2";
    WordDoc = WordApp->Documents().Add(path("rows.rtf"));
    rt::data::ClientDataSet ds;
    std::vector<std::vector<std::string>> data;
    // Record r gives "сталь r" and r * 10, so row 2 must read "сталь 2" and "20", and a repeated
    // or swapped row is noticed.
    for (int r = 1; r <= rows; ++r) data.push_back({"сталь " + std::to_string(r), std::to_string(r * 10)});
    makeSet(ds, {{"F1", "M_NAME", 1}, {"F2", "M_QTY", 1}}, data);
    // The 2 is the number of lines above the table that belong to it. Without records "Баланс:"
    // and "Одиниці:" go together with the table, leaving just "Голова" and "Хвіст".
    RepeatTableRow("M_NAME", 2, ds);
    if (rows == 3) {
      ASSERT_EQ(WordDoc->Tables().Count(), 1);
      WordTable t = WordDoc->Tables().Item(1);
      // The template row is filled as well as copied: three records give three rows, with no
      // marker row left over.
      ASSERT_EQ(t.RowsCount(), 3);
      for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(t.CellText(r, 1), "сталь " + std::to_string(r));
        EXPECT_EQ(t.CellText(r, 2), std::to_string(r * 10));
      }
    } else {
      EXPECT_EQ(WordDoc->Tables().Count(), 0);
      EXPECT_EQ(content(), "Голова\nХвіст");
    }
    ReleaseOffice(true);
  }
}

TEST_F(WordRouteTest, CaptionsAcrossThreeInsertionsByMode) {
  struct Mode {
    int mode;
    std::vector<std::string> captions;
  };
  // Three tables: two in one chapter, then a chapter start, then one more;
  // with NoChapterCount the chapter start changes nothing, and a new object
  // keeps the chapter number.
  const std::vector<Mode> modes = {
      {0, {" ", " ", " "}},
      {1, {"Таблиця 4.1", "Таблиця 4.1", "Таблиця 4.1"}},
      {2, {"Таблиця 1", "Таблиця 2", "Таблиця 3"}},
      {3, {"Таблиця 1.1", "Таблиця 1.2", "Таблиця 2.1"}},
  };
  for (const Mode& m : modes)
    for (int variant = 0; variant < (m.mode == 3 ? 3 : 1); ++variant) {
      // The variants matter in mode 3 alone: 0 is the plain run, 1 sets NoChapterCount and 2 sets
      // NewObject.
      SCOPED_TRACE(std::to_string(m.mode) + " variant " + std::to_string(variant));
      numMode_ = m.mode;
      TableNo = 1;
      ChapterNo = 0;
      TableInChapter = 1;
      NoChapterCount = variant == 1;
      NewObject = variant == 2;
      startDocument({"Початок", "", "Кінець"});
      attachExcel();
      makeWorkbook("t4_1.xls", "Таблиця 4.1");
      // Called with true, this counts the chapter for a new object as well: ChapterNo goes from 0
      // to 1 in the plain and NewObject variants, and stays at 0 under NoChapterCount.
      ChapterStart(true);
      Selection().MoveDown(kWdLine, 1, kWdMove);
      for (int i = 0; i < 3; ++i) {
        // Before the third table the plain run goes to chapter 2 and restarts its tables, giving
        // 2.1. With NewObject the tables restart but the chapter stays, so 1.1 comes again. With
        // NoChapterCount neither moves, and the third caption is 0.3.
        if (i == 2) ChapterStart();
        ASSERT_TRUE(InsertTableGuarded({.workbook = "t4_1.xls", .caption = "Таблиця 4.1", .paragraphAfter = true}));
      }
      ASSERT_EQ(WordDoc->Tables().Count(), 3);
      std::vector<std::string> expected = m.captions;
      if (variant == 1) expected = {"Таблиця 0.1", "Таблиця 0.2", "Таблиця 0.3"};
      if (variant == 2) expected = {"Таблиця 1.1", "Таблиця 1.2", "Таблиця 1.1"};
      for (int t = 1; t <= 3; ++t) EXPECT_EQ(WordDoc->Tables().Item(t).CellText(1, 1), expected[static_cast<size_t>(t - 1)]);
      ReleaseOffice(true);
      ExcelApp.reset();
    }
}


// Looked for as substrings once the introduction is filled, and none may remain. An entry ending
// in an underscore is a prefix that covers a group of markers, such as NOSTRA_NAME under
// "NOSTRA_".
constexpr const char* kIntroMarkers[] = {"TARGET", "ATTRIB", "OBJNAME", "OBJADDR", "EDRPOU", "KVED", "PR_PL",
                                         "PRPLCOUNT", "NOSTRA_", "NEIGHB_", "DEV_NAME", "PERNUM", "PERDATE",
                                         "DEV_ADDR"};

TEST_F(WordChaptersTest, IntroductionFromTheSystemsTables) {
  // This purpose, a change to an existing permit, is what sets Amendment, checked after the run.
  object("внесення змін до існуючого дозволу на викиди");
  sites(3);
  MakeLayoutTable(dozvil("OTH.DB"), "OTH.DB",
                  {{{"NAME", S(enc("Склад ТОВ Інше"))}, {"TYPE", S("O")}},
                   {{"NAME", S(enc("Школа №2"))}, {"TYPE", S("N")}}});
  MakeLayoutTable(dozvil("DEV.DB"), "DEV.DB", {{{"NAME", S(enc("ПП Розробник"))}, {"PERNUM", S("17")}}});
  // A total of 0 in T6.INI makes the text fall back to the number of site rows, 3. A total of 5 is
  // printed as it stands, although there are still three site blocks.
  for (int total : {0, 5}) {
    SCOPED_TRACE(total);
    rt::ini::IniFile(db_ + "/T6.INI").WriteInteger("PRPL", "prpl_total", total);
    // Each introduction counts one chapter, so without this reset the second pass would end at 2
    // and not at 1.
    ChapterNo = 0;
    std::string text = intro();
    EXPECT_TRUE(Amendment);
    EXPECT_EQ(ChapterNo, 1);
    for (const char* value : {"внесення змін до існуючого дозволу на викиди", "ТОВ Сонячне", "12345678", "20.15",
                              "09100 Україна, Київська обл. м. Біла Церква, вул. Шкільна, буд.5", "1. Майданчик 1",
                              "2. Майданчик 2", "3. Майданчик 3", "Склад ТОВ Інше", "Школа №2", "ПП Розробник", "17"})
      EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
    EXPECT_LT(text.find("Майданчик 1"), text.find("Майданчик 2"));
    EXPECT_LT(text.find("Майданчик 2"), text.find("Майданчик 3"));
    EXPECT_NE(text.find("Кількість виробничих майданчиків: " + std::to_string(total ? total : 3)), std::string::npos)
        << text;
    for (const char* marker : kIntroMarkers) EXPECT_EQ(text.find(marker), std::string::npos) << marker << "\n" << text;
    ReleaseOffice(true);
  }
}

TEST_F(WordChaptersTest, IntroductionWithoutOtherObjectsOrOwnTables) {
  // OTH.DB without rows of TYPE O: the block goes with its four heading
  // lines; without OBJ.DB and PRPL.DB the companion's tables fill the
  // object and one site block per row.
  MakeLayoutTable(dozvil("OTH.DB"), "OTH.DB", {{{"NAME", S(enc("Школа №2"))}, {"TYPE", S("N")}}});
  // These two tables stand in for the object and its sites: one row for the object, and one row
  // per site with its number, so "1. Цех №1" and "2. Цех №2" also give the count of 2.
  MakeLayoutTable(db_ + "/OBJECT.DBF", "OBJECT.DBF",
                  {{{"NAME_OBJ", S(enc("ТОВ Старе"))}, {"ADRES", S(enc("м. Фастів, вул. Лісна, 1"))}, {"REG_N_R", N(3)}}});
  MakeLayoutTable(db_ + "/PROM_PL.DBF", "PROM_PL.DBF",
                  {{{"PROM_PL", N(1)}, {"NAME_PR_PL", S(enc("Цех №1"))}}, {{"PROM_PL", N(2)}, {"NAME_PR_PL", S(enc("Цех №2"))}}});
  std::string text = intro();
  EXPECT_FALSE(Amendment);
  EXPECT_EQ(text.find("Об'єкти інших суб'єктів господарювання"), std::string::npos) << text;
  EXPECT_EQ(text.find("NOSTRA_NAME"), std::string::npos) << text;
  // The neighbours' heading stays because OTH.DB has a row of TYPE N; just the block for TYPE O
  // goes.
  EXPECT_NE(text.find("Найближчі до виробничого майданчика об'єкти"), std::string::npos) << text;
  for (const char* value : {"Реєстраційний номер об'єкта: 3", "м. Фастів, вул. Лісна, 1", "1. Цех №1", "2. Цех №2",
                            "Кількість виробничих майданчиків: 2", "Школа №2"})
    EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
}

TEST_F(WordChaptersTest, RunsTheirTemplatesAndDocuments) {
  numMode_ = 3;
  // A new object: the n template, the title page then the proposals part.
  object("отримання дозволу на викиди для новоствореного об’єкта");
  sites(1);
  attachExcel();
  makeWorkbook("Title.xls", "ТИТУЛЬНИЙ АРКУШ");
  // Drops the test's own spreadsheet handle, so the run has to attach one itself to read
  // Title.xls.
  ExcelApp.reset();
  WordBuildBases();
  EXPECT_TRUE(NewObject);
  EXPECT_EQ(DocName, "bases2n");
  // The run has let go of Word by the time it returns, and the saved file is read back from disk
  // next.
  EXPECT_FALSE(WordApp.has_value());
  const std::string doc = db_ + "/Docs/bases2n.doc";
  ASSERT_TRUE(fs::exists(doc));
  std::string text = documentAsText(doc);
  EXPECT_EQ(text.find("Загальні відомості про об'єкт"), std::string::npos);
  EXPECT_LT(text.find("ТИТУЛЬНИЙ АРКУШ"), text.find("Пропозиції на отримання"));
  EXPECT_EQ(log().ReadString("ERRORS", "lastdoc", ""), "bases2n.doc");
  EXPECT_EQ(log().ReadInteger("ERRORS", "finished", 0), 1);
  // The default of -1 tells a missing key from a recorded count of 0.
  EXPECT_EQ(log().ReadInteger("ERRORS", "errors", -1), 0);

  // An existing object without Title.xls: the document starts with the
  // template's own content, the introduction filled and saved at the end;
  // antiword reads it too.
  fs::remove(db_ + "/Tables/Title.xls");
  object("отримання дозволу на викиди");
  WordBuildBases();
  EXPECT_FALSE(NewObject);
  const std::string bases = db_ + "/Docs/bases2.doc";
  text = documentAsText(bases);
  EXPECT_EQ(text.find("ТИТУЛЬНИЙ АРКУШ"), std::string::npos);
  // The mapping file makes antiword print UTF-8, so its output can be searched for the same
  // Ukrainian strings as LibreOffice's.
  std::string words = rt::office::testing::commandOutput({ANTIWORD_EXE, "-m", "UTF-8.txt", bases});
  // The introduction, after the updated table of contents.
  auto introOf = [](const std::string& t) {
    // The end is searched from the start of the introduction, because the chapter title also
    // stands earlier in the table of contents. A missing start gives an empty string, which fails
    // the checks below; a missing end keeps the rest of the text.
    size_t from = t.find("Мета отримання дозволу");
    return from == std::string::npos ? std::string() : t.substr(from, t.find("Відомості щодо виробничої програми", from) - from);
  };
  // First and last occurrence differ only when the title stands at least twice, in the contents
  // and over the chapter itself. This needs the whole text, so it comes before text is cut down to
  // the introduction.
  EXPECT_NE(text.find("Відомості щодо виробничої програми"), text.rfind("Відомості щодо виробничої програми"))
      << "the table of contents lists the chapters";
  text = introOf(text);
  words = introOf(words);
  for (const std::string* t : {&text, &words}) {
    EXPECT_NE(t->find("ТОВ Сонячне"), std::string::npos) << *t;
    EXPECT_NE(t->find("1. Майданчик 1"), std::string::npos) << *t;
    EXPECT_NE(t->find("Кількість виробничих майданчиків: 1"), std::string::npos) << *t;
    EXPECT_EQ(t->find("PRPLCOUNT"), std::string::npos) << *t;
  }

  // The permit and the application: their headers; the permit counts its
  // chapters from 2, so its three counted chapters (tables 9.x, 10.x and
  // 12.1 of class 2) are 3 to 5.
  WordBuildPermit();
  EXPECT_EQ(DocName, "dozvil");
  EXPECT_EQ(ChapterNo, 5);
  text = documentAsText(db_ + "/Docs/dozvil.doc");
  EXPECT_NE(text.find("Суб'єкт господарювання: ТОВ Сонячне"), std::string::npos) << text;
  EXPECT_EQ(text.find("OBJNAME"), std::string::npos) << text;
  WordBuildApplication();
  EXPECT_EQ(DocName, "zayava");
  text = documentAsText(db_ + "/Docs/zayava.doc");
  EXPECT_NE(text.find("Суб'єкт господарювання: ТОВ Сонячне"), std::string::npos) << text;
  EXPECT_NE(text.find("Код за ЄДРПОУ: 12345678"), std::string::npos) << text;
  EXPECT_EQ(text.find("OBJNAME"), std::string::npos) << text;
  // The runs after the substantiation continue its log.
  EXPECT_EQ(log().ReadString("ERRORS", "lastdoc", ""), "bases2.doc");
}

}  // namespace
}  // namespace docgen
