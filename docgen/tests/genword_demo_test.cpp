// The Word route on the prepared demo (the demo database as the
// data-preparation program leaves it after one open): the title table and
// the three documents of class 2, read back by antiword and by LibreOffice.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "common/storedtext.h"
#include "common/testing/programcopy.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/os/files.h"
#include "runtime/ui/dialogs.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
using rt::office::testing::commandOutput;
using rt::office::testing::documentAsText;

// Runs the Word document route end to end on a copy of the prepared demo and checks the saved
// files rather than the calls. The shell hooks and the data module come first, since the later
// steps read the database path, class and program folder through these globals. The test then
// drives the Word frame alone, makes the title workbook, and reads the expected texts from the
// queries. Last, it builds the documents and searches their text as two independent readers
// extract it.
class WordDemoTest : public rt::office::testing::OfficeTest {};

std::string decoded(rt::data::Query& q, const char* field) {
  return common::DecodeStoredText(q.FieldByName(field).AsString());
}

TEST_F(WordDemoTest, TitleIntroductionPermitAndApplicationOfThePreparedDemo) {
  // QApplication keeps references to argc and argv, so both must outlive it; hence the statics.
  static int argc = 1;
  static char name[] = "genword_demo_test";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  // The run writes into Docs and Tables under the database folder, so it works on its own copy and
  // leaves demo-prepared as it was.
  common::testing::ProgramCopy copy(std::string(TARSA_BINARY_DIR) + "/demo-prepared", path("prog"));
  ASSERT_TRUE(copy.present) << "build/demo-prepared is missing";
  const std::string db = copy.db;
  genrepShell().DBPath = [db] { return db; };
  WordShell& shell = wordShell();
  shell = {};
  shell.DBPath = [db] { return db; };
  shell.ObjHazardClass = [] { return 2; };
  shell.NumMode = [] { return 0; };
  shell.ProgramFolder = [p = copy.program] { return p; };
  TDataW dataW;
  DataW = &dataW;
  dataW.Generator.DBPath = [db] { return db; };
  InstallWordRoute(dataW);
  // A message box during the run counts as a failure, with its text in the report.
  rt::ui::DialogScript boxes([](const std::string& m) { ADD_FAILURE() << "box: " << m; });

  // The frame alone: the document of class 2 made and saved, a checkpoint,
  // and the reopen at the saved position.
  WordApp = StartWord();
  ASSERT_TRUE(WordApp.has_value());
  ASSERT_TRUE(NewDocumentFromTemplate());
  EXPECT_EQ(DocName, "bases2");
  ASSERT_TRUE(SaveDocumentAs());
  ASSERT_TRUE(fs::exists(db + "/Docs/bases2.doc"));
  // Moving 12 lines down from the top puts the checkpoint away from the document start. Without
  // that, a reopen that lost the position and stayed at the top could still match the saved value.
  Selection().HomeKey(rt::office::kWdStory);
  Selection().MoveDown(rt::office::kWdLine, 12, rt::office::kWdMove);
  SaveCheckpoint();
  const long saved = Selection().Start();
  EXPECT_GT(saved, 1);
  RestartWordAndReopen();
  EXPECT_EQ(Selection().Start(), saved);
  ReleaseOffice(true);

  // Item 0: the title page's workbook.
  dataW.QueryTitle.SetDatabaseName(db);
  dataW.QueryTitle.Open();
  // The table is made while the query is open, and the slot holds the address of a member of the
  // local dataW.
  ReportDataSet[0] = &dataW.QueryTitle;
  MakeExcelTable(copy.program + "TEMPLATE\\title.xlt", "");
  dataW.QueryTitle.Close();
  ASSERT_TRUE(rt::os::fileExists(db + "\\Tables\\Title.xls"));  // the engine writes title.xls

  // What the introduction must show.
  dataW.QueryIntroD.SetDatabaseName(db);
  dataW.QueryIntroD.Open();
  const std::string object = decoded(dataW.QueryIntroD, "NAME_OBJ");
  const std::string address = decoded(dataW.QueryIntroD, "_FULL_ADDR");
  dataW.QueryIntroD.Close();
  dataW.QueryPrPlD.SetDatabaseName(db);
  dataW.QueryPrPlD.Open();
  // Exactly one row is required because the site text is built from the current record alone, and
  // the introduction is later expected to give a site count of 1.
  ASSERT_EQ(dataW.QueryPrPlD.RecordCount(), 1);
  const std::string site = decoded(dataW.QueryPrPlD, "PROMPLI") + ". " + decoded(dataW.QueryPrPlD, "NAME_PR_PL");
  dataW.QueryPrPlD.Close();
  // An empty name would be found in any text, so the searches for it below would prove nothing.
  ASSERT_FALSE(object.empty());

  // Items 23 and 24 in the Word route.
  dataW.MakeBasesDoc();
  dataW.MakePermitDocs();

  const std::string bases = db + "/Docs/bases2.doc";
  ASSERT_TRUE(fs::exists(bases));
  for (const std::string& text :
       {documentAsText(bases), commandOutput({ANTIWORD_EXE, "-m", "UTF-8.txt", bases})}) {
    size_t from = text.find("Мета отримання дозволу");
    ASSERT_NE(from, std::string::npos) << text;
    // Cuts out the introduction, from its own heading up to the next section's. If the second
    // heading is absent, the piece runs to the end of the text.
    const std::string intro = text.substr(from, text.find("Відомості щодо виробничої програми", from) - from);
    for (const std::string& value : {object, address, site, std::string("Кількість виробничих майданчиків: 1")})
      EXPECT_NE(intro.find(value), std::string::npos) << value << "\n" << intro;
    // Template markers must all have been replaced; one left in the introduction means a field was
    // not filled.
    for (const char* marker : {"TARGET", "ATTRIB", "OBJNAME", "OBJADDR", "EDRPOU", "KVED", "PR_PL", "PRPLCOUNT",
                               "NOSTRA_", "NEIGHB_", "DEV_NAME", "PERNUM", "PERDATE", "DEV_ADDR", "CP,", "EMAIL"})
      EXPECT_EQ(intro.find(marker), std::string::npos) << marker << "\n" << intro;
    // The title page stands before the introduction.
    EXPECT_LT(text.find("ЗАТВЕРДЖУЮ"), from) << text.substr(0, 400);
  }
  for (const char* doc : {"dozvil.doc", "zayava.doc"}) {
    SCOPED_TRACE(doc);
    const std::string file = db + "/Docs/" + doc;
    ASSERT_TRUE(fs::exists(file));
    for (const std::string& text : {documentAsText(file), commandOutput({ANTIWORD_EXE, "-m", "UTF-8.txt", file})}) {
      // The label is matched together with the name, so the name turning up elsewhere in the
      // document is not enough.
      EXPECT_NE(text.find("Суб'єкт господарювання: " + object), std::string::npos) << text;
      for (const char* marker : {"OBJNAME", "OBJADDR", "EDRPOU", "DIRECTOR"})
        EXPECT_EQ(text.find(marker), std::string::npos) << marker << "\n" << text;
    }
  }
  // DataW points at a local object and must not outlive it; the shells are reset so their hooks do
  // not carry over into another test in this process.
  DataW = nullptr;
  wordShell() = {};
  genrepShell() = {};
}

}  // namespace
}  // namespace docgen
