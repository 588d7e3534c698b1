// The fixtures of the Word route's tests: a test program folder with its
// database, the office server, documents made from paragraphs, table
// workbooks and in-memory marker sets; the chapters' fixture adds the built
// templates and the data module.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/storedtext.h"
#include "common/testing/tables.h"
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "runtime/data/clientdataset.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace docgen::wordtest {

using namespace rt::office;
using common::testing::MakeLayoutTable;
using common::testing::N;
using common::testing::S;
using rt::office::testing::documentAsText;
using rt::office::testing::writeFile;
using rt::office::testing::rtfDocument;
using rt::office::testing::rtfText;
namespace fs = std::filesystem;


// Gives the test process one QApplication: the first call builds it and later calls return the
// same object. It is held by a plain pointer and never deleted, so it outlives each fixture that
// uses it.
inline QApplication& qtApp() {
  // The platform variable is set before the constructor reads it. The last argument 0 keeps a
  // value already in the environment, so a run can still choose another platform.
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
    // and not locals of the lambda.
    static int argc = 1;
    static char name[] = "genword_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A sheet whose second worksheet is a small bordered table with its caption.
inline const char* kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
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
   <table:table-row><table:table-cell office:value-type="string"><text:p>CAPTION</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" office:value-type="string"><text:p>Назва</text:p></table:table-cell><table:table-cell table:style-name="box" office:value-type="string"><text:p>Кількість</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" office:value-type="string"><text:p>Сталь</text:p></table:table-cell><table:table-cell table:style-name="box" office:value-type="float" office:value="12.5"><text:p>12.5</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
inline std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Counts occurrences that don't overlap, as the search resumes after the whole piece: "aa" in
// "aaaa" gives 2. The piece must not be empty, since its length is what moves the search on.
inline size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The route keeps its state in globals, so this fixture sets them to known values before each test
// and lets go of them afterwards. The helpers work on those same globals (WordApp, WordDoc,
// DocName, ExcelApp), which is how a test and the route share one document.
class WordRouteTest : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    qtApp();
    OfficeTest::SetUp();
    db_ = path("db");
    fs::create_directories(db_ + "/DOZVIL");
    fs::create_directories(db_ + "/Tables");
    WordShell& s = wordShell();
    // Drops whatever hooks were there, so only the four set below are in place. They read the
    // fixture's members when called, so a test may change hazardClass_ or numMode_ after SetUp.
    s = {};
    s.DBPath = [this] { return db_; };
    s.ObjHazardClass = [this] { return hazardClass_; };
    s.NumMode = [this] { return numMode_; };
    s.ProgramFolder = [this] { return dir_.string() + "/"; };
    // These globals outlive a test. Without the reset, flags and table numbers of one test would
    // carry over into the next.
    Retried = false;
    LastError.clear();
    BuildingPermit = BuildingApplication = NewObject = false;
    TableNo = 1;
    ChapterNo = 0;
    TableInChapter = 1;
    NoChapterCount = Amendment = SkipTable102 = false;
    rt::ui::setDialogBackend(&script_);
  }
  void TearDown() override {
    // Comes first because the backend points at script_, a member that dies with the fixture.
    rt::ui::setDialogBackend(nullptr);
    ReleaseOffice(true);
    ExcelApp.reset();
    ExcelBook.reset();
    // The hooks capture this fixture, so they must not stay in the global shell once it is gone.
    wordShell() = {};
    OfficeTest::TearDown();
  }

  // Word, a document made from these paragraphs and its first save as
  // Docs\bases2.doc.
  void startDocument(const std::vector<std::string>& paragraphs) {
    // A failed assertion in this helper returns from the helper only; the calling test goes on
    // unless it checks for the failure itself.
    writeFile(path("start.rtf"), rtfDocument(paragraphs));
    WordApp = StartWord();
    ASSERT_TRUE(WordApp.has_value());
    // SaveDocumentAs takes no argument, so the name is set before it is called.
    DocName = "bases2";
    WordDoc = WordApp->Documents().Add(path("start.rtf"));
    ASSERT_TRUE(SaveDocumentAs());
    // Puts the selection at the top, so that a forward search covers the whole document.
    Selection().HomeKey(kWdStory);
  }
  // A table workbook in <db>\Tables.
  void makeWorkbook(const std::string& name, const std::string& caption) {
    // The caption goes into the XML as it stands, so characters such as & or < must arrive already
    // escaped.
    writeFile(path("sheet.fods"), rt::text::replaceAll(kSheet, "CAPTION", caption));
    auto excel = ExcelApplication::Attach();
    ASSERT_TRUE(excel.has_value());
    Workbook b = excel->Workbooks().Add(path("sheet.fods"));
    b.SaveAs(db_ + "/Tables/" + name, kXlExcel8);
    b.Close();
  }
  // Fills the global ExcelApp, which makeWorkbook leaves alone because it uses a local one.
  // TearDown resets it.
  void attachExcel() {
    ExcelApp = ExcelApplication::Attach();
    ASSERT_TRUE(ExcelApp.has_value());
  }
  rt::ini::IniFile log() { return rt::ini::IniFile(db_ + "/Docs/error.log"); }
  std::string content() { return WordDoc->Content(); }

  std::string db_;
  int hazardClass_ = 2;
  int numMode_ = 0;
  rt::ui::DialogScript script_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// An in-memory data set whose fields carry markers: {name, label, tag}.
struct MarkerField {
  const char* name;
  // Must not be null, as makeSet reads its first character. An empty label leaves the field's
  // display label unset.
  const char* label;
  int tag;
};

// Every field is a string of size 120. Definitions come before CreateDataSet, tags and labels
// after it, when the fields exist. Rows are matched by position: with three fields, a row of two
// values leaves the third unset, and a row must not be longer than the field list.
inline void makeSet(rt::data::ClientDataSet& ds, const std::vector<MarkerField>& fields,
             const std::vector<std::vector<std::string>>& rows) {
  for (const MarkerField& f : fields) ds.FieldDefs().Add(f.name, rt::data::FieldType::String, 120);
  ds.CreateDataSet();
  for (size_t i = 0; i < fields.size(); ++i) {
    ds.Fields(static_cast<int>(i)).Tag = fields[i].tag;
    if (*fields[i].label) ds.Fields(static_cast<int>(i)).SetDisplayLabel(fields[i].label);
  }
  for (const auto& row : rows) {
    ds.Append();
    for (size_t i = 0; i < row.size(); ++i)
      ds.Fields(static_cast<int>(i)).SetAsString(common::EncodeStoredText(row[i]));
    ds.Post();
  }
  // Appending leaves the cursor on the last row, so it is moved back for code that reads from the
  // start.
  ds.First();
}

// --- the introduction and the runs ------------------------------------------------------

using common::testing::NamedRow;
using rt::tables::Value;

inline std::string enc(const std::string& s) { return common::EncodeStoredText(s); }

// The built template, copied into the test's program folder.
inline void installTemplates(const fs::path& programFolder) {
  fs::create_directories(programFolder / "Template");
  for (const char* name : {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n", "dozvil", "zayava"}) {
    fs::path dot = fs::path(TARSA_BINARY_DIR) / "dist" / "TEMPLATE" / (std::string(name) + ".dot");
    // A template that was not built ends the copying here, with its path in the message.
    ASSERT_TRUE(fs::exists(dot)) << dot;
    fs::copy_file(dot, programFolder / "Template" / dot.filename(), fs::copy_options::overwrite_existing);
  }
}

// Adds to the base fixture the templates and a data module, which the global DataW points to while
// dataW_ owns it. Tests write the tables they need with object() and sites() before calling
// intro().
class WordChaptersTest : public WordRouteTest {
 public:
  void SetUp() override {
    WordRouteTest::SetUp();
    installTemplates(dir_);
    dataW_ = std::make_unique<TDataW>();
    DataW = dataW_.get();
  }
  void TearDown() override {
    // The global is cleared before its object is destroyed, and both happen before the base
    // fixture empties the shell.
    DataW = nullptr;
    dataW_.reset();
    WordRouteTest::TearDown();
  }
  std::string dozvil(const std::string& table) { return db_ + "/DOZVIL/" + table; }
  // Writes OBJ.DB with a single row; only the target text varies. Cyrillic values go through enc,
  // plain ASCII ones are stored directly.
  void object(const std::string& target) {
    MakeLayoutTable(dozvil("OBJ.DB"), "OBJ.DB",
                    {{{"NAME_OBJ", S(enc("ТОВ Сонячне"))}, {"DOZVILTARGET", S(enc(target))}, {"REG_N_R", N(7)},
                      {"EDRPOU", S("12345678")}, {"KVED", S("20.15")}, {"P_INDEX", N(9100)},
                      {"REGION", S(enc("Київська обл."))}, {"NAME_CITY", S(enc("м. Біла Церква"))},
                      {"STREET", S(enc("вул. Шкільна"))}, {"HOUSE", S("5")}}});
  }
  // Numbers the rows from 1: sites(2) gives "Майданчик 1" with phone 55501 and "Майданчик 2" with
  // 55502.
  void sites(int n) {
    std::vector<NamedRow> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({{"PROMPL", N(i)}, {"NAME_PR_PL", S(enc("Майданчик " + std::to_string(i)))},
                      {"TOWN", S(enc("м. Біла Церква"))}, {"CP", S(enc("Іваненко"))}, {"TEL", S("5550" + std::to_string(i))}});
    MakeLayoutTable(dozvil("PRPL.DB"), "PRPL.DB", rows);
  }
  // The introduction written into a document of the bases2 template.
  std::string intro() {
    WordApp = StartWord();
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(WordApp.has_value());
    DocName = "bases2";
    WordDoc = WordApp->Documents().Add(dir_.string() + "/Template/bases2.dot");
    EXPECT_TRUE(SaveDocumentAs());
    WordWriteIntro();
    std::string text = content();
    // Cuts the text before the next chapter's heading. If the heading is absent, find gives npos
    // and the whole text is returned.
    return text.substr(0, text.find("Відомості щодо виробничої програми"));
  }
  std::unique_ptr<TDataW> dataW_;
};

}  // namespace docgen::wordtest
