// The RTF route over the office server: table fragments converted from
// workbooks that the table engine makes from the installed templates, held
// to the fragment contract and composed into a small template (read back by
// unrtf and by LibreOffice); the conversion pass and its log; the runs'
// questions; the result resaved as DOC.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "common/testing/tables.h"
#include "docgen/datrtf.h"
#include "docgen/datrtf_fragment.h"
#include "docgen/genrep.h"
#include "docgen/tests/unrtf_text.h"
#include "runtime/data/clientdataset.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/office/word.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/progress.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
using common::testing::N;
using common::testing::NamedRow;
using common::testing::S;
using rt::data::ClientDataSet;
using rt::data::FieldType;
using rt::ui::DialogScript;

const std::string kBuiltTemplates = std::string(TARSA_BINARY_DIR) + "/dist/TEMPLATE/";

QApplication& qtApp() {
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "datrtf_convert_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::string unrtfText(const std::string& path) { return docgen::testing::unrtfText(UNRTF_EXE, path); }

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RtfConversion : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    qtApp();
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    rt::os::setProgramFolder(path("prog") + "/");
    db = path("db");
    fs::create_directories(db + "/DOZVIL");
    fs::create_directories(db + "/Tables");
    fs::create_directories(db + "/FILES");
    fs::create_directories(path("prog/TEMPLATE"));
    for (const char* t : {"t2_1.xlt", "t9_2.xlt", "t7_1.xlt", "title.xlt", "bases.rtf", "dozvil.rtf"})
      fs::copy_file(kBuiltTemplates + t, path("prog/TEMPLATE/") + t);
    for (const char* t : {"IST.DB", "T9X.DB", "TN.DB", "PRO.DB", "FILES.DB", "IND.DB", "OBJ.DB", "PRPL.DB"})
      rt::tables::Table::create(db + "/DOZVIL/" + t, common::GetLayout(t).fieldDefs());
    GenrepShell& shell = genrepShell();
    shell.DBPath = [this] { return db; };
    shell.Version = [] { return 0; };
    shell.T6Include = [] { return 0; };
    rt::ui::ProgressLayout layout;
    layout.subInfoLabels = true;
    progress = std::make_unique<rt::ui::ProgressForm>("FormProgress", layout);
    shell.FormProgress = progress.get();
    rtf = std::make_unique<TDataRtf>();
    rtf->Generator.DBPath = db;
    rtf->Generator.Delay = 0;
    rtf->Generator.Progress = progress.get();
    rtf->Generator.Closing = &closing;
  }
  void TearDown() override {
    rtf.reset();
    genrepShell() = GenrepShell{};
    progress.reset();
    OfficeTest::TearDown();
  }

  // Tables\<name>.xls made by the table engine from an installed template,
  // with the rows of a list (NUMBER, NAME_PROD, TOTAL_PROD for t2_1).
  void workbook(const std::string& templ, const std::string& suffix, ClientDataSet* rows) {
    if (rows) ReportDataSet[0] = rows;
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    MakeExcelTable(rt::os::programFolder() + "TEMPLATE\\" + templ + ".xlt", suffix);
    EXPECT_TRUE(script.boxes().empty());
    // The engine leaves the finished workbook open, saved, as a run does.
  }
  std::unique_ptr<ClientDataSet> products() {
    auto ds = std::make_unique<ClientDataSet>();
    ds->FieldDefs().Add("NUMBER", FieldType::Float);
    ds->FieldDefs().Add("NAME_PROD", FieldType::String, 255);
    ds->FieldDefs().Add("TOTAL_PROD", FieldType::String, 255);
    ds->CreateDataSet();
    for (auto [n, name, total] : {std::tuple{1, "Цегла керамічна", "1000 шт"}, {2, "Пісок «річковий»", "5 т"}}) {
      ds->Append();
      ds->FieldByName("NUMBER").SetAsFloat(n);
      ds->FieldByName("NAME_PROD").SetAsString(name);
      ds->FieldByName("TOTAL_PROD").SetAsString(total);
      ds->Post();
    }
    ds->First();
    return ds;
  }
  void rows(const std::string& table, const std::vector<NamedRow>& r) {
    common::testing::MakeLayoutTable(db + "/DOZVIL/" + table, table, r);
  }
  std::string fragment(const std::string& name) { return rt::office::testing::readFile(db + "/Tables/RTF/" + name + ".rtf"); }

  std::string db;
  bool closing = false;
  std::unique_ptr<rt::ui::ProgressForm> progress;
  std::unique_ptr<TDataRtf> rtf;
};

// The fragment contract: the table from its first \trowd, the sentinel once,
// only the template's font and colour numbers, no \u for a letter code page
// 1251 holds, no style references, "}" last; composed with each caption
// mode, its cells read back by unrtf and LibreOffice.
TEST_F(RtfConversion, TableFragmentKeepsTheContract) {
  auto list = products();
  workbook("t2_1", "", list.get());
  rtf->DocKind = 0;
  rtf->PreparePaths("bases", "bases2");
  rtf->ConvertMode = 6;
  ASSERT_TRUE(rtf->StartExcel(false));
  ASSERT_TRUE(rtf->StartWord(true));
  ASSERT_TRUE(rtf->ConvertTable("t2_1", false));
  rtf->ReleaseWord(true);
  rtf->ReleaseExcel(true);
  EXPECT_EQ(rtf->ConvertLog, (std::vector<std::string>{"файл сконвертовано: " + db + "\\TABLES\\RTF\\t2_1.rtf"}));

  const std::string f = fragment("t2_1");
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back(), '}');
  const std::size_t p0 = f.find("\\trowd");
  ASSERT_NE(p0, std::string::npos);
  const std::string body = f.substr(p0);
  EXPECT_EQ(count(body, "\\'da"), 1u) << body.substr(0, 2000);
  const RtfTables ours = ReadRtfTables(rt::office::testing::readFile(path("prog/TEMPLATE/bases.rtf")));
  std::set<int> fonts;
  for (const auto& [n, name] : ours.fonts) fonts.insert(n);
  const std::regex word(R"(\\([a-z]+)(-?\d+) ?)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string w = (*it)[1];
    const long n = std::stol((*it)[2]);
    if (w == "f") {
      EXPECT_TRUE(fonts.count(static_cast<int>(n))) << "font " << n;
    }
    if (w == "cf" || w == "cb" || w == "clcbpat" || w == "chcbpat" || w == "brdrcf" || w == "highlight") {
      EXPECT_LT(n, static_cast<long>(ours.colours.size())) << w << n;
    }
    if (w == "s" || w == "cs" || w == "ds" || w == "ts") ADD_FAILURE() << "style reference \\" << w << n;
    if (w == "u") {
      const char32_t c = static_cast<char32_t>(n < 0 ? n + 65536 : n);
      EXPECT_LT(rt::text::codePointToByte(c, rt::text::CodePage::CP1251), 0x80) << "\\u" << n << ": in code page 1251";
    }
  }

  // Composed into a small template, by caption mode.
  fs::create_directories(path("prog/TEMPLATE"));
  rt::office::testing::writeFile(path("prog/TEMPLATE/small.rtf"),
                                 "{\\rtf1\\ansi\\ansicpg1251\\deff0" + ours.fontGroup + ours.colourGroup + "\r\n" +
                                     TDataRtf::RtfEscape("\\pard Початок\\par *ТАБЛИЦЯ ВИДІВ ПРОДУКЦІЇ*\\par Кінець\\par}"));
  struct Mode {
    int mode;
    const char* caption;  // empty: no caption
  } modes[] = {{0, ""}, {1, "Таблиця 2.1"}, {2, "Таблиця 1"}, {3, "Таблиця 5.1"}};
  for (const Mode& m : modes) {
    rtf->Generator.NumMode = m.mode;
    rtf->PreparePaths("small", "");
    ASSERT_TRUE(rtf->OpenOutput());
    rtf->ChapterNo = 5;
    rtf->WriteProducts();
    rtf->CloseDocument();
    const std::string out = db + "/Docs/small.rtf";
    const std::string text = unrtfText(out);
    for (const char* cell : {"Початок", "Перелік видів продукції", "Цегла керамічна", "Пісок «річковий»", "1000 шт", "Кінець"})
      EXPECT_NE(text.find(cell), std::string::npos) << m.mode << ": " << cell << "\n" << text;
    if (*m.caption) EXPECT_NE(text.find(m.caption), std::string::npos) << m.mode << "\n" << text;
    else EXPECT_EQ(text.find("Таблиця"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ъ"), std::string::npos);
    const std::string office = rt::office::testing::documentAsText(out);
    EXPECT_NE(office.find("Цегла керамічна"), std::string::npos) << office;
    EXPECT_NE(office.find("Кінець"), std::string::npos) << office;
  }
}

// The pass over the permit's list by modes: the counted and the missing
// workbooks, fragments kept in mode 7, the servers restarted after every
// third attempted conversion, the log exactly.
TEST_F(RtfConversion, PassesByModeWithTheirLog) {
  rows("IST.DB", {{{"ISTOCHN", N(1)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}},
                  {{"ISTOCHN", N(2)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}}});
  rows("T9X.DB", {{{"ISTOCHN", N(1)}}, {{"ISTOCHN", N(2)}}});
  rows("TN.DB", {{{"ISTOCHN", N(1)}, {"CODE_PUS", S("0001")}}});
  for (const char* suffix : {"(1)", "(2)"}) workbook("t9_2", suffix, nullptr);
  workbook("t7_1", "", nullptr);
  rtf->DocKind = 1;
  rtf->PreparePaths("dozvil", "");
  const std::string rtfDir = db + "\\TABLES\\RTF\\";
  const std::string tables = db + "\\TABLES\\";

  // Convert all, TNMode 0, Pack 2: t7_1 and the two 9.2 tables are attempted.
  rtf->ConvertMode = 6;
  rtf->Generator.TNMode = 0;
  rtf->Generator.Pack = 2;
  std::vector<long> servers;
  rtf->AfterRestart = [&] { servers.push_back(rt::office::serverProcessId()); };
  const long first = rt::office::serverProcessId();  // the engine's server, which the pass attaches to
  ASSERT_NE(first, 0);
  EXPECT_TRUE(rtf->ConvertTables());
  EXPECT_EQ(rtf->ConvertLog,
            (std::vector<std::string>{"файл сконвертовано: " + rtfDir + "t7_1.rtf",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t10_1.xls",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t10_2.xls",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t12_1.xls",
                                      "файл сконвертовано: " + rtfDir + "t9_2(1).rtf",
                                      "файл сконвертовано: " + rtfDir + "t9_2(2).rtf"}));
  EXPECT_EQ(rtf->NotFoundCount, 3);
  EXPECT_TRUE(rtf->ConvertedAny);
  EXPECT_EQ(rtf->PackCounter, 4);  // three attempted conversions
  ASSERT_EQ(servers.size(), 1u);   // after the second
  EXPECT_NE(servers[0], first);    // a new server
  EXPECT_FALSE(rt::office::serverRunning());  // nothing left in it: it ended

  // Only the missing: the fragments present are kept, t9_T counts nothing.
  rtf->ConvertLog.clear();
  rtf->ConvertMode = 7;
  rtf->Generator.TNMode = 1;
  rtf->PackCounter = 1;
  servers.clear();
  EXPECT_TRUE(rtf->ConvertTables());
  EXPECT_EQ(rtf->ConvertLog,
            (std::vector<std::string>{"файл вже існує: " + rtfDir + "t7_1.rtf",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t10_1.xls",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t10_2.xls",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t12_1.xls",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t12_T.xls",
                                      "файл вже існує: " + rtfDir + "t9_2(1).rtf",
                                      "файл вже існує: " + rtfDir + "t9_2(2).rtf",
                                      "ФАЙЛ НЕ ЗНАЙДЕНО: " + tables + "t9_T(1.0001).xls"}));
  EXPECT_TRUE(servers.empty());

  // The program closing: every remaining file fails at once, nothing logged.
  rtf->ConvertLog.clear();
  closing = true;
  EXPECT_FALSE(rtf->ConvertTables());
  EXPECT_TRUE(rtf->ConvertLog.empty());
  closing = false;

  rtf->ConvertLog = {"файл сконвертовано: " + rtfDir + "t7_1.rtf", "повтор конвертації"};
  rtf->SaveConvertLog();
  EXPECT_EQ(rt::office::testing::readFile(path("prog/convert.log")),
            rt::text::fromUtf8("файл сконвертовано: " + rtfDir + "t7_1.rtf\r\nповтор конвертації\r\n",
                               rt::text::CodePage::CP1251));
}

// A document the run did not open, with unsaved edits, survives a pass that
// restarts after every file; the finished workbooks (saved) are closed.
TEST_F(RtfConversion, UnsavedDocumentSurvivesAPass) {
  auto word = rt::office::WordApplication::Attach();
  ASSERT_TRUE(word);
  rt::office::WordDocument mine = word->Documents().Add();
  mine.Selection().TypeText("Мій текст");
  ASSERT_FALSE(mine.Saved());
  workbook("t7_1", "", nullptr);
  rtf->DocKind = 1;
  rtf->PreparePaths("dozvil", "");
  rtf->ConvertMode = 6;
  rtf->Generator.TNMode = 0;
  rtf->Generator.Pack = 1;
  const long before = rt::office::serverProcessId();
  EXPECT_TRUE(rtf->ConvertTables());
  EXPECT_EQ(rt::office::serverProcessId(), before);
  ASSERT_EQ(word->Documents().Count(), 1);
  EXPECT_NE(word->Documents().Item(1).Content().find("Мій текст"), std::string::npos);
  auto excel = rt::office::ExcelApplication::Attach();
  EXPECT_EQ(excel->Workbooks().Count(), 0);
  mine.Close(false);
}

// The result resaved as DOC changes only the extension and removes the RTF
// after the DOC was written; a failed resave keeps it.
TEST_F(RtfConversion, ResaveAsDoc) {
  EXPECT_EQ(TDataRtf::DocPathOf("/x/a.rtf/b/bases2.rtf"), "/x/a.rtf/b/bases2.doc");
  EXPECT_EQ(TDataRtf::DocPathOf("C:\\DB.RTF\\DOCS\\dozvil.RTF"), "C:\\DB.RTF\\DOCS\\dozvil.doc");
  const std::string folder = path("db.rtf/Docs");
  fs::create_directories(folder);
  rt::office::testing::writeFile(folder + "/dozvil.rtf", "{\\rtf1\\ansi Дозвіл\\par}");
  rtf->OutPath = folder + "/dozvil.rtf";
  {
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.answer(rt::ui::mrYes);
    rtf->OpenResult(false, "Бажаєте зберегти у форматі MS Word DOC та прибрати старий файл RTF?");
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, "Змінити формат?");
  }
  EXPECT_TRUE(fs::exists(folder + "/dozvil.doc"));
  EXPECT_FALSE(fs::exists(folder + "/dozvil.rtf"));
  EXPECT_TRUE(fs::is_directory(path("db.rtf")));

  // A DOC that cannot be written (a folder of that name is in the way).
  rt::office::testing::writeFile(folder + "/zayava.rtf", "{\\rtf1\\ansi Заява\\par}");
  fs::create_directories(folder + "/zayava.doc");
  rtf->OutPath = folder + "/zayava.rtf";
  {
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.answer(rt::ui::mrYes);
    rtf->OpenResult(false, "Бажаєте зберегти у форматі MS Word DOC та прибрати старий файл RTF?");
  }
  EXPECT_TRUE(fs::exists(folder + "/zayava.rtf"));
}

}  // namespace
}  // namespace docgen
