// The table routines against a real office server, on copies of the build's
// demo databases and on folders made from them: the workbooks each branch
// writes into <db>\Tables, read back with xlrd (not by the office that wrote
// them); and the demo as a user runs it: "Вибрати все", "Сформувати".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/main.h"
#include "docgen/tests/tablerows.h"
#include "docgen/start.h"
#include "runtime/data/query.h"
#include "runtime/ini/ini.h"
#include "runtime/office/excel.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::office::testing::commandOutput;

// These are the two starting folders for the tests: kBuilt for the demo without the preparation
// step and kPrepared for the demo with its DOZVIL tables filled. Tests never run on them directly;
// start() copies one into the test's own folder, so a case may delete or rewrite tables freely.
// When the build has no such folder, the tests skip instead of failing.
const std::string kBuilt = std::string(TARSA_BINARY_DIR) + "/demo-built";
const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

// The workbook as text (docgen/tests/read_xls.py).
std::string readXls(const std::string& path) {
  // The reader script runs as a separate process, so the check does not depend on the server that
  // wrote the file. Judging by the parsers below, its text has a "== " line before each sheet,
  // cells parted by "|" and a closing "macros:" part. A line break inside a cell comes out as a
  // backslash and an n, which is why the expected strings contain \\n.
  return commandOutput({"/usr/bin/python3", TARSA_XLS_READER, path});
}

// The lines of one sheet of a dump, up to `count` of them (all when 0).
std::vector<std::string> sheetLines(const std::string& dump, int sheet, size_t count = 0) {
  // Sheets count from 1, because `at` goes up at each "== " heading before that sheet's lines are
  // read. Asking for sheet 2 therefore skips everything up to the second heading. The heading
  // lines themselves are never returned.
  std::vector<std::string> lines;
  std::istringstream in(dump);
  int at = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      ++at;
      continue;
    }
    // What follows "macros:" belongs to no sheet. Without this stop it would be added to the last
    // sheet and upset comparisons of a whole sheet with its template.
    if (line.rfind("macros:", 0) == 0) break;
    // An empty line inside a sheet is kept as "", so positions in the result match sheet rows.
    // Expected rows use such an entry to show where a table ends.
    if (at == sheet && (count == 0 || lines.size() < count)) lines.push_back(line);
  }
  return lines;
}

// Declared early because the fixture's runCases takes a vector of cases, while Case itself is
// defined after the fixture together with its parts.
struct Case;

class Tables : public rt::office::testing::OfficeTest {
 protected:
  // The fixture owns the copied program folder through `copy`, and `db` is the database path
  // inside it. Both change with every start(), so table() and tables() refer to the copy made
  // last.
  std::unique_ptr<common::testing::ProgramCopy> copy;
  std::string db;

  void SetUp() override {
    OfficeTest::SetUp();
    // The application has to exist before start() builds forms. The terminated state is then
    // reset, since all tests share one process and an earlier one may have left it set.
    th::app();
    common::ui::ResetTerminated();
  }
  void TearDown() override {
    // MainForm is null when a test skipped before CreateForms, hence the check.
    if (MainForm) MainForm->hide();
    // The forms and data modules go before the copy, because they work on tables inside that
    // folder. The base class comes last, as the copy lies in a path it provides.
    DestroyForms();
    copy.reset();
    OfficeTest::TearDown();
  }

  // The forms and data modules on a copy of a demo program folder, its
  // database open as the main window opens it.
  bool start(const std::string& folder) {
    // A missing folder ends start() here with false, before any form exists and with `db`
    // unchanged. Callers must check the result before they touch Data or MainForm.
    copy = std::make_unique<common::testing::ProgramCopy>(folder, path("prog"));
    if (!copy->present) return false;
    db = copy->db;
    // Data is available only after CreateForms, so the paths are set next, and they must be in
    // place before the modules are linked and the database is opened. A failed opening is recorded
    // by EXPECT_TRUE but start() still returns true, so the test goes on and reports its later
    // differences too.
    CreateForms();
    Data->DBPath = db;
    Data->NSIPath = copy->nsi;
    LinkDataModules();
    EXPECT_TRUE(Data->OpenInterNDI());
    return true;
  }
  std::string table(const std::string& name) const { return db + "/Tables/" + name; }
  // Each case on a fresh copy of its folder: the boxes, the workbooks in
  // Tables afterwards and their first data rows.
  void runCases(const std::vector<Case>& cases);
  std::set<std::string> tables() const {
    // Returns bare file names, not paths, and leaves out hidden files whose names begin with a
    // dot. Everything else in the folder counts, so a working template left behind shows up as an
    // unexpected name.
    std::set<std::string> names;
    // Iterating a folder that does not exist would throw. A run that writes nothing may never
    // create Tables, and the result is then the empty set that such cases expect.
    if (fs::exists(db + "/Tables"))
      for (const auto& e : fs::directory_iterator(db + "/Tables"))
        if (e.path().filename().string()[0] != '.') names.insert(e.path().filename().string());
    return names;
  }
};

// The lines after a table's row of column numbers ("1|2|3 ..."): its data
// rows first; `count` of them at most.
std::vector<std::string> dataRows(const std::string& dump, size_t count) {
  // The tables are on the second sheet of each workbook. If that sheet has no row of column
  // numbers, the result is empty, and any expected row then makes the comparison fail.
  const std::vector<std::string> lines = sheetLines(dump, 2);
  std::vector<std::string> rows;
  bool after = false;
  for (const std::string& line : lines) {
    // The row is stored before the flag is set, so the number row itself is left out: for "1|2|3",
    // "1|Газ", "2|Мазут" the result starts at "1|Газ". Only the first number row matters. If
    // another block follows it, that block's blank lines and headings are returned as rows as
    // well.
    if (after && rows.size() < count) rows.push_back(line);
    if (line.rfind("1|2|", 0) == 0) after = true;
  }
  return rows;
}

using testing::record;
using testing::writeRows;

// What one case expects of a workbook: its first data rows, or that it is
// the template's table unfilled.
struct Workbook {
  std::string name;
  std::vector<std::string> rows;  // the first data rows
  // The template's name without folder or extension; runCases adds both. When it is set, `rows` is
  // ignored and the whole second sheet must equal the template's, so "t4_" compares with
  // TEMPLATE/t4_.xlt.
  std::string unfilledFrom;       // else: the template whose table it is
};

struct Box {
  // Both strings are compared in full. The icon is not a field because runCases expects the error
  // icon on every box.
  std::string text, title;
};

struct Case {
  // Goes into the trace of each failure, so it should say what is special about the folder or the
  // settings.
  const char* what;
  // A reference, so it must name an object that outlives the vector of cases, as kBuilt and
  // kPrepared do. A string literal here would make a temporary and leave the reference dangling.
  const std::string& folder;
  // Called after the forms exist and the database is open, but before any table is made. It can
  // therefore change files under `db` or `nsi` and also set options on Data or text on MainForm.
  std::function<void(const std::string& db, const std::string& nsi)> prepare;
  // Assigned after `prepare` has run, so a value set there for the same option would be
  // overwritten.
  int t13Group2TP;
  // Arguments for MakeTableDocument, run in this order within one copy of the folder.
  std::vector<int> items;
  // The boxes in the order they must appear, which follows the order of the items. An empty list
  // means that no box may appear at all.
  std::vector<Box> boxes;
  std::set<std::string> made;  // every workbook in Tables afterwards
  std::vector<Workbook> checks;
};

// The item numbers used alone in the cases show part of the mapping: 7 makes t6_1, 9 t6_3, 10
// t6_4, 12 t6_6, 15 the t9_1 workbooks, 16 the t9_2 ones, 18 t10_2, 19 t11_1, 20 table 12.1 and 22
// the t13_2 workbooks.
const std::vector<int> kAllTables = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// The workbooks a full run writes on the prepared demo (its productions'
// TCODE 103 and 303) and, without the DOZVIL tables, on the demo as built
// (their CODE_PRO 1 and 2).
const std::set<std::string> kSimpleTables = {
    "title.xls", "t2_1.xls",  "t4_1.xls",  "t4_2.xls",  "t5_1.xls",  "t5_2.xls",  "t5_3.xls",      "t6_1.xls",
    "t6_2.xls",  "t6_3.xls",  "t6_4.xls",  "t6_5.xls",  "t6_6.xls",  "t7_1.xls",  "t10_1.xls",     "t10_2.xls",
    "t11_1.xls", "t13_1.xls", "t13_2(103).xls", "t13_2(303).xls"};
std::set<std::string> companionTables() {
  // Works on a copy of kSimpleTables and swaps just the two names of table 13.2, whose number in
  // brackets comes from a different field on this demo. A name added to kSimpleTables is thus
  // expected on both demos.
  std::set<std::string> names = kSimpleTables;
  names.erase("t13_2(103).xls");
  names.erase("t13_2(303).xls");
  names.insert({"t13_2(1).xls", "t13_2(2).xls"});
  return names;
}
const std::string kNumbers10_2 = "1|2|3|4|5|6|7";
// Tables 8.1, 9.2 and 12.1 with the technological-standards workbooks on the
// prepared demo (its sources are all non-main; its standards are those of
// the two boilers, sources of release 001 and 002 of source 1), and over the
// companion tables of the demo as built (its source 1 main).
const std::set<std::string> kControlTables = {"t8_1.xls",        "t8_11.xls",       "t9_2(1).xls", "t9_2(2).xls",
                                              "t9_2(3).xls",     "t9_2(4).xls",     "t12_1.xls",   "t12_T.xls",
                                              "t9_T(1.001).xls", "t9_T(1.002).xls"};
// Source 1 is main here, so its workbook is t9_1(1) where the prepared demo has t9_2(1). The
// workbooks of the technological standards, t8_11, t12_T and the t9_T ones, are not expected.
const std::set<std::string> kCompanionControlTables = {"t8_1.xls",    "t9_1(1).xls", "t9_2(2).xls",
                                                       "t9_2(3).xls", "t9_2(4).xls", "t12_1.xls"};
std::set<std::string> joined(std::set<std::string> a, const std::set<std::string>& b) {
  // `a` arrives by value, so the shared constant sets stay as they are. Names present in both sets
  // merge into one.
  a.insert(b.begin(), b.end());
  return a;
}
// One box for each missing source table. When every item runs, they appear in the order 8.1, 9.1,
// 9.2, 12.1, as items 14, 15, 16 and 20 come in that order.
const Box kNoT81{"Не знайдена вихідна таблиця 8.1. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка"};
const Box kNoT91{"Не знайдена вихідна таблиця 9.1. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка"};
const Box kNoT92{"Не знайдена вихідна таблиця 9.2. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка"};
const Box kNoT12{"Не знайдені вихідні таблиці 9.х. чи 12.1. Створіть їх у Тарсі 6Х+ і повторіть спробу.", "Помилка"};

// Each case on a fresh copy of its folder: prepared, its items run, its
// boxes answered, then the workbooks in Tables and the rows of those checked.
void Tables::runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case is cleared away in the order its parts depend on each other: forms, copy,
    // then the folder on disk. The new copy goes to the same path, so a file left there could pass
    // for one made by this case.
    DestroyForms();
    copy.reset();
    fs::remove_all(path("prog"));
    // GTEST_SKIP returns from runCases, so the remaining cases are not tried either. Callers have
    // nothing after the call that would still run.
    if (!start(c.folder)) GTEST_SKIP() << "no demo program folder in the build";
    // Runs on the open database, and the new forms hold no options from the case before. Each case
    // sets only what differs from the folder's own settings.
    c.prepare(db, copy->nsi);
    Data->T13Group2TP = c.t13Group2TP;
    // The handler turns whatever the script complains about, such as a box with no answer left,
    // into a failure of this case.
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    // Answers must be queued before the items run, because a box waits for its answer inside
    // MakeTableDocument. Each expected box gets one OK.
    for (size_t i = 0; i < c.boxes.size(); ++i) script.answer(rt::ui::mrOk);
    for (int item : c.items) Data->MakeTableDocument(item);
    // A fatal check, since the loop below indexes both lists by the same number. A different count
    // ends runCases at this case.
    ASSERT_EQ(script.boxes().size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(script.boxes()[i].text, c.boxes[i].text);
      EXPECT_EQ(script.boxes()[i].title, c.boxes[i].title);
      EXPECT_EQ(script.boxes()[i].icon, rt::ui::BoxIcon::Error);
    }
    // The full set is compared, so a workbook too many fails just like a missing one.
    EXPECT_EQ(tables(), c.made);
    for (const Workbook& w : c.checks) {
      SCOPED_TRACE(w.name);
      const std::string dump = readXls(table(w.name));
      if (!w.unfilledFrom.empty()) {
        // The template is read through the same reader, so both sides have the same text form.
        // Comparing the whole sheet proves that no cell of it was filled.
        EXPECT_EQ(sheetLines(dump, 2), sheetLines(readXls(copy->program + "TEMPLATE/" + w.unfilledFrom + ".xlt"), 2));
      } else {
        // Reads just as many rows as are expected, so rows after those are not checked. A case
        // that must prove the end of a table lists the closing footnote or an empty row as well.
        EXPECT_EQ(dataRows(dump, w.rows.size()), w.rows);
      }
    }
  }
}

// Each branch of each routine, on folders made from the demo databases.
TEST_F(Tables, EachBranchWritesItsWorkbook) {
  auto removeDozvil = [](std::initializer_list<const char*> names) {
    return [names](const std::string& d, const std::string&) {
      for (const char* n : names) fs::remove(d + "/DOZVIL/" + n);
    };
  };
  // With OBLIK.DBF gone and the 2-TP grouping on, tables 6.1, 13.1 and 13.2 cannot be made. The
  // other names stay expected, which shows that one failing table does not stop the rest of the
  // run.
  std::set<std::string> without13 = kSimpleTables;
  for (const char* n : {"t6_1.xls", "t13_1.xls", "t13_2(103).xls", "t13_2(303).xls"}) without13.erase(n);
  // Here the message is the box's text and the advice its title. The case that runs all tables
  // expects this box twice, once for 13.1 and once for 13.2.
  const Box box13{"Помилка при генерації т.13.х", "Можливо, довідник речовин пошкоджено, і його слід поновити."};
  const Box box61{"Помилка при генерації т.6.1", "Можливо, довідник речовин пошкоджено, і його слід поновити."};
  const std::vector<Case> cases = {
      {"no DOZVIL tables: the companion queries, and the templates unfilled; the settings of 6.2 and 6.3 do not "
       "apply",
       kBuilt,
       [](const std::string& d, const std::string&) {
         // Without the DOZVIL folder the routines take their companion branch. The three options
         // are set to values that would change the result on the prepared demo: T62tgMode 1 drops
         // a column of 6.2 and T63Mode 2 suppresses 6.3. Here t6_3.xls is still expected, and the
         // nitrogen dioxide row of 6.2 keeps its 2.9.
         fs::remove_all(d + "/DOZVIL");
         Data->T62tgMode = 1;
         Data->T62Mode = 1;
         Data->T63Mode = 2;
       },
       0,
       kAllTables,
       {kNoT81, kNoT91, kNoT92, kNoT12},
       joined(companionTables(), kCompanionControlTables),
       {{"t2_1.xls", {"1|Відремонтоване обладнання|120", "2|Теплова енергія|9800"}, {}},
        {"t4_1.xls", {"1|Газ природний|Виробництво теплової енергії||1420|тис.м3"}, {}},
        {"t4_2.xls", {}, "t4_"},
        {"t5_1.xls", {}, "t5_1"},
        {"t5_2.xls", {"1|Населений пункт|м. Бердичів"}, {}},
        {"t5_3.xls", {"1|1001\\n123|Заліза оксид (у перерахунку на залізо)|0.04"}, {}},
        {"t6_5.xls", {"1|6000\\n337|Вуглецю оксид|0.45|1.62||0.3|20|0.0162"}, {}},
        {"t7_1.xls", {}, "t7_1"},
        {"t10_1.xls",
         {"1|1|Режимне налагодження котлів|2026 р.", "4|2|Заміна фільтрів аспіраційної системи|2026 р.",
          "Разом||||0|0"},
         {}},
        {"t10_2.xls", {}, "t10_2"},
        {"t6_1.xls",
         {"Усі забруднюючі речовини", "1|1001\\n123|Заліза оксид (у перерахунку на залізо)|0.04807|0.04807|0.5",
          "2|1011\\n143|Манган та його сполуки (у перерахунку на діоксид мангану)|0.00053|0.00053|0.005",
          "3|3001\\n2902|Речовини у вигляді суспендованих твердих частинок|0.099|0.099|1.5"},
         {}},
        {"t6_2.xls",
         {"Виробництво теплової енергії|1|Димова труба|30|0.8|8.3556345123245|4.2|140|120|85|||4001 / \\n301|Азоту "
          "діоксид|0.22|0.792|2.9|104.76",
          "||||||||||||5001 / \\n330|Сірки діоксид|0.00012|0.000432|0.0021|0.0572",
          "||||||||||||6000 / \\n337|Вуглецю оксид|0.15|0.54|1.93|71.42"},
         {}},
        {"t6_3.xls",
         {"1|0.8|8.3556345123245|4.2|001|Котел КСВа-2.0 №1|2.1|140|4001\\n301|Азоту діоксид|0.11|0.396|52.38",
          "||||||||5001\\n330|Сірки діоксид|6e-05|0.000216|0.0286",
          "||||||||6000\\n337|Вуглецю оксид|0.075|0.27|35.71"},
         {}},
        {"t6_4.xls",
         {"3|3|1|10402|Гідрофільтр|2.1|2.1|3001\\n2902|Речовини у вигляді суспендованих твердих "
          "частинок|157.15|80|31.43",
          "4|4|1|10201|Циклон ЦН-15|1.2|1.2|3002\\n2936|Пил деревний|385.8|85|57.87",
          "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}},
        {"t6_6.xls",
         {"1|5|Ворота майстерні|1001\\n123|Заліза оксид (у перерахунку на залізо)|0.02|0.072",
          "|||3001\\n2930|Пил абразивний (корунд білий)|0.013|0.0468",
          "Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}},
        {"t11_1.xls", {}, "t11_"},
        {"t13_1.xls", {"1001|123|Заліза оксид (у перерахунку на залізо)|0.04807"}, {}},
        {"t13_2(1).xls", {"4001|301|Азоту діоксид|2.9"}, {}},
        {"t13_2(2).xls", {"1001|123|Заліза оксид (у перерахунку на залізо)|0.04807"}, {}}}},
      {"no fuel, coordinates, best technologies or emergency measures: the templates unfilled, t4_ as t4_2",
       kPrepared,
       removeDozvil({"VikPal.DB", "GEO.DB", "BEST.DB", "ZachNS.DB", "ZachNS.MB"}),
       0,
       {3, 4, 13, 18},
       {},
       {"t4_2.xls", "t5_1.xls", "t7_1.xls", "t10_2.xls"},
       {{"t4_2.xls", {}, "t4_"}, {"t5_1.xls", {}, "t5_1"}, {"t7_1.xls", {}, "t7_1"}, {"t10_2.xls", {}, "t10_2"}}},
      {"no measures in DOZVIL nor MERO.DBF: the box and no workbook",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // Both sources of measures have to go. With only MER.DB removed, the routine could still
         // take its rows from MERO.DBF, and the box would not be reached.
         fs::remove(d + "/DOZVIL/MER.DB");
         fs::remove(d + "/MERO.DBF");
       },
       0,
       {17},
       {{"Таблица мероприятий не найдена", "Ошибка"}},
       {},
       {}},
      {"emergency measures: consecutive rows alike but for their substances become one row",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // The fields that three of the four records share. Rows count as alike when these agree,
         // so the records made from `store` differ only in substance name and mass.
         const std::vector<std::pair<std::string, std::string>> store = {
             {"NebOb", "Склад"}, {"Misce", "Цех 1"}, {"Zachod", "Вентиляція"}, {"Likvid", "Пісок"},
             {"NRMasaU", "кг"},  {"NRKateg", "ЛЗР"}, {"Ident", "Рідини"},      {"ZabRech", "616"}};
         // Returns a changed copy of `store`, so one call does not affect the next.
         auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
           auto row = store;
           row.insert(row.end(), more.begin(), more.end());
           return row;
         };
         // The order of the four records is the point. Enamel and solvent are neighbours and
         // become one row, with their entries joined by a comma and a line break. The boiler house
         // record interrupts the run, so the varnish gets a row of its own although it matches the
         // first two. That gives three rows, and the empty fourth expected row shows that nothing
         // follows.
         writeRows(d + "/DOZVIL/ZachNS.DB",
                   {with({{"NRName", "Емаль"}, {"NRMasa", "200"}}), with({{"NRName", "Розчинник"}, {"NRMasa", "50"}}),
                    {{"NebOb", "Котельня"}, {"Misce", "Цех 2"}, {"Zachod", "Вентиляція"}, {"Likvid", "Пісок"}},
                    with({{"NRName", "Лак"}, {"NRMasa", "10"}})});
       },
       0,
       {18},
       {},
       {"t10_2.xls"},
       {{"t10_2.xls",
         {"Склад|Цех 1|Емаль / ЛЗР / 200кг,\\nРозчинник / ЛЗР / "
          "50кг|Рідини,\\nРідини|Ксилол,\\nКсилол|Вентиляція|Пісок",
          "Котельня|Цех 2||||Вентиляція|Пісок", "Склад|Цех 1|Лак / ЛЗР / 10кг|Рідини|Ксилол|Вентиляція|Пісок", ""},
         {}}}},
      {"a production without emissions gets no workbook of table 13.2",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // The new production has a code and a name but no emission records. Table 13.2 names its
         // workbooks by TCODE, so a wrongly written one would appear as t13_2(3).xls and break the
         // comparison of the file names.
         auto t = rt::tables::Table::open(d + "/DOZVIL/PRO.DB", rt::tables::OpenMode::ReadWrite);
         t->append(record(*t, {{"CODE_PRO", "003"}, {"TCODE", "3"}, {"TNAME", "Склад готової продукції"}}));
       },
       0,
       {22},
       {},
       {"t13_2(103).xls", "t13_2(303).xls"},
       {{"t13_2(303).xls", {"1001|123|Заліза оксид (у перерахунку на залізо)|0.048"}, {}}}},
      {"tables 13.x by 2-TP group",
       kPrepared,
       [](const std::string&, const std::string&) {},
       1,
       {21, 22},
       {},
       {"t13_1.xls", "t13_2(103).xls", "t13_2(303).xls"},
       {{"t13_1.xls", {"1001|100100000|Заліза оксид (у перерахунку на залізо)|0.048"}, {}}}},
      {"by 2-TP group with a damaged substance reference: the box for 6.1, 13.1 and 13.2, the other tables made",
       kPrepared,
       [](const std::string&, const std::string& nsi) { fs::remove(nsi + "/OBLIK.DBF"); },
       1,
       kAllTables,
       {box61, box13, box13},
       joined(without13, kControlTables),
       {}},
  };
  runCases(cases);
}

// A statement of the local SQL dialect on the tables of a database folder.
void execSql(const std::string& db, const std::string& sql) {
  // The folder serves as the database, so statements name tables relative to it, as in
  // "DOZVIL\VIBR.DB". ExecSQL is for statements without a result set, and the callers use it for
  // INSERT, UPDATE and DELETE.
  rt::data::Query q;
  q.SetDatabaseName(db);
  q.SQL.SetText(sql);
  q.ExecSQL();
}

// Tables 6.1 to 6.4 and 6.6 by the options of REPORT.INI, on the prepared
// demo and on folders made from it.
TEST_F(Tables, Section6BySettings) {
  // Wraps a function that only sets options in the signature of Case::prepare, for cases that
  // leave the folder's files alone.
  auto settings = [](std::function<void()> set) { return [set](const std::string&, const std::string&) { set(); }; };
  // Source 1's second boiler (002) taken out: no source of release shares
  // an emission source any more.
  auto oneBoiler = [](std::function<void()> set) {
    return [set](const std::string& d, const std::string&) {
      // Source 1 is fed by boilers 001 and 002. With the emission rows of 002 gone it has a single
      // source of release, so the mode that asks for a common emission source finds none. The
      // options are set afterwards.
      execSql(d, "DELETE FROM \"DOZVIL\\VIBR.DB\" WHERE CODE_PUS = '002'");
      set();
    };
  };
  // Five substances for each of the two boilers on source 1. The source's own columns are filled
  // in the first row alone, and the second boiler starts at column 5. The figures hang together:
  // 0.109998 g/s times 3.6 gives 0.3959928, and divided by the volume 2.1 and multiplied by 1000
  // it gives 52.38. Cases take the first 3 rows, the first 5 (boiler 001 alone) or all 10.
  const std::vector<std::string> boilers = {
      "1|0.8|8.3556345123245|4.2|001|Котел КСВа-2.0 №1|2.1|140|04001\\n301|Азоту діоксид|0.109998|0.3959928|52.38",
      "||||||||05001\\n330|Сірки діоксид|6.006e-05|0.000216216|0.0286",
      "||||||||06000\\n337|Вуглецю оксид|0.074991|0.2699676|35.71",
      "||||||||07000\\n7000|Вуглецю діоксид|76.7991|276.47676|36571",
      "||||||||13001\\n703|Бенз(а)пірен|4.998e-08|1.79928e-07|2.38e-05",
      "||||002|Котел КСВа-2.0 №2|2.1|140|04001\\n301|Азоту діоксид|0.109998|0.3959928|52.38",
      "||||||||05001\\n330|Сірки діоксид|6.006e-05|0.000216216|0.0286",
      "||||||||06000\\n337|Вуглецю оксид|0.074991|0.2699676|35.71",
      "||||||||07000\\n7000|Вуглецю діоксид|76.7991|276.47676|36571",
      "||||||||13001\\n703|Бенз(а)пірен|4.998e-08|1.79928e-07|2.38e-05"};
  // Printed below the last data row. A case that lists it after the data thereby proves that no
  // further source or substance was printed.
  const std::string footnote =
      "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини.";
  // Puts blocks of expected rows one after another, so the boiler rows can be reused with other
  // sources and the footnote behind them.
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> rows;
    for (const auto& p : parts) rows.insert(rows.end(), p.begin(), p.end());
    return rows;
  };
  // The cases on table 6.3 tell the values of T63Mode apart: 1 keeps sources of release that share
  // an emission source, 2 makes no table, and 3 takes the organised sources. T63TN matters in mode
  // 1 when no source is shared: it decides whether a source of release with a standard is still
  // printed.
  const std::vector<Case> cases = {
      {"the prepared demo: every substance, then by category; the sources without methane; the gas-cleaning "
       "units; the unorganised source",
       kPrepared,
       settings([] {}),
       0,
       {7, 8, 9, 10, 12},
       {},
       {"t6_1.xls", "t6_2.xls", "t6_3.xls", "t6_4.xls", "t6_6.xls"},
       {{"t6_1.xls",
         {"Усі забруднюючі речовини", "1|01001\\n123|Заліза оксид (у перерахунку на залізо)|0.04807|0.04807|0.5",
          "2|01011\\n143|Манган та його сполуки (у перерахунку на діоксид мангану)|0.00053|0.00053|0.005",
          "3|03001\\n2902|Речовини у вигляді суспендованих твердих частинок|0.099|0.099|1.5"},
         {}},
        {"t6_2.xls",
         {"Виробництво теплової енергії|1|Димова труба|30|0.8|8.3556345123245|4.2|140|120|85|||04001\\n301|Азоту "
          "діоксид|0.22|0.792|2.9|52.3809523809524",
          "||||||||||||05001\\n330|Сірки діоксид|0.00012|0.000432|0.0021|0.0285714285714286",
          "||||||||||||06000\\n337|Вуглецю оксид|0.15|0.54|1.93|35.7142857142857"},
         {}},
        {"t6_3.xls", std::vector<std::string>(boilers.begin(), boilers.begin() + 3), {}},
        {"t6_4.xls",
         {"3|3|1|10402|Гідрофільтр|2.1|2.1|03001\\n2902|Речовини у вигляді суспендованих твердих "
          "частинок|157.15|80|31.43",
          "4|4|1|10201|Циклон ЦН-15|1.2|1.2|03002\\n2936|Пил деревний|385.8|85|57.87",
          "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}},
        {"t6_6.xls",
         {"1|5|Ворота майстерні|01001\\n123|Заліза оксид (у перерахунку на залізо)|0.02|0.072",
          "|||03001\\n2930|Пил абразивний (корунд білий)|0.013|0.0468",
          "Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}}}},
      {"table 6.1 by 2-TP group",
       kPrepared,
       settings([] {}),
       1,
       {7},
       {},
       {"t6_1.xls"},
       {{"t6_1.xls",
         {"Усі забруднюючі речовини", "1|01001\\n123|Заліза оксид (у перерахунку на залізо)|0.04807|0.04807|0.5",
          "2|01011\\n143|Манган та його сполуки (у перерахунку на діоксид мангану)|0.00053|0.00053|0.005",
          "3|03001\\n|Суспендовані тверді частинки недиференційовані за складом|0.1271|0.1271|1.5"},
         {}}}},
      {"by 2-TP group with a damaged substance reference: the box and no workbook",
       kPrepared,
       [](const std::string&, const std::string& nsi) { fs::remove(nsi + "/OBLIK.DBF"); },
       1,
       {7},
       {{"Помилка при генерації т.6.1", "Можливо, довідник речовин пошкоджено, і його слід поновити."}},
       {},
       {}},
      {"without tonnes per year, organised sources only (6.2 and 6.3)",
       kPrepared,
       settings([] {
         // T62tgMode 1 removes the column of tonnes per year, so the first row of 6.2 goes from
         // 0.792 straight to the concentration, without the 2.9 between them. The other two
         // options limit both tables to organised sources: the expected rows run from source 1 to
         // 4 and end with the footnote, without source 5.
         Data->T62tgMode = 1;
         Data->T62Mode = 1;
         Data->T63Mode = 3;
       }),
       0,
       {8, 9},
       {},
       {"t6_2.xls", "t6_3.xls"},
       {{"t6_2.xls",
         {"Виробництво теплової енергії|1|Димова труба|30|0.8|8.3556345123245|4.2|140|120|85|||04001\\n301|Азоту "
          "діоксид|0.22|0.792|52.3809523809524",
          "||||||||||||05001\\n330|Сірки діоксид|0.00012|0.000432|0.0285714285714286",
          "||||||||||||06000\\n337|Вуглецю оксид|0.15|0.54|35.7142857142857",
          "||||||||||||07000\\n7000|Вуглецю діоксид|153.6|552.96|36571.4285714286",
          "||||||||||||13001\\n703|Бенз(а)пірен|1e-07|3.6e-07|2.38095238095238e-05",
          "Ремонт обладнання|2|Витяжка зварювання|8|0.3|9.90297423682904|0.7|20|210|60|||01001\\n123|Заліза оксид (у "
          "перерахунку на залізо)|0.003|0.0108|4.286",
          "||||||||||||01011\\n143|Манган та його сполуки (у перерахунку на діоксид мангану)|0.00033|0.001188|0.471",
          "Ремонт обладнання|3|Витяжка фарбування|10|0.5|10.6952121757754|2.1|20|225|62|||03001\\n2902|Речовини у "
          "вигляді суспендованих твердих частинок|0.066|0.2376|31.43",
          "||||||||||||11000\\n616|Ксилол|0.09|0.324|42.86", "||||||||||||11000\\n621|Толуол|0.05|0.18|23.81",
          "||||||||||||11000\\n1042|Спирт н-бутиловий|0.015|0.054|7.143",
          "||||||||||||11000\\n1061|Спирт етиловий|0.015|0.054|7.143",
          "||||||||||||11000\\n1210|Бутилацетат|0.01|0.036|4.762", "||||||||||||11000\\n1401|Ацетон|0.007|0.0252|3.333",
          "||||||||||||11000\\n2752|Уайт-спірит|0.09|0.324|42.86",
          "Ремонт обладнання|4|Циклон ЦН-15|7|0.4|9.54929658551372|1.2|20|240|70|||03002\\n2936|Пил "
          "деревний|0.0694|0.24984|57.83",
          "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}},
        {"t6_3.xls",
         join({boilers,
               {"2|0.3|9.90297423682904|0.7|003|Зварювальний пост|0.7|20|01001\\n123|Заліза оксид (у перерахунку на "
                "залізо)|0.003|0.0108|4.286",
                "||||||||01011\\n143|Манган та його сполуки (у перерахунку на діоксид мангану)|0.00033|0.001188|0.471",
                "3|0.5|10.6952121757754|2.1|004|Фарбувальна камера|2.1|20|03001\\n2902|Речовини у вигляді суспендованих "
                "твердих частинок|0.066|0.2376|31.43",
                "||||||||11000\\n616|Ксилол|0.09|0.324|42.86", "||||||||11000\\n621|Толуол|0.05|0.18|23.81",
                "||||||||11000\\n1042|Спирт н-бутиловий|0.015|0.054|7.143",
                "||||||||11000\\n1061|Спирт етиловий|0.015|0.054|7.143",
                "||||||||11000\\n1210|Бутилацетат|0.01|0.036|4.762", "||||||||11000\\n1401|Ацетон|0.007|0.0252|3.333",
                "||||||||11000\\n2752|Уайт-спірит|0.09|0.324|42.86",
                "4|0.4|9.54929658551372|1.2|005|Деревообробні верстати|1.2|20|03002\\n2936|Пил "
                "деревний|0.0694|0.24984|57.83"},
               {footnote}}),
         {}}}},
      {"table 6.3 not made: an older t6_3.xls stays",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // Puts an unfilled copy of the template where the workbook would be written. Mode 2 must
         // neither overwrite nor delete it, and the comparison with the template shows that it was
         // left untouched. Tables may not exist yet in a fresh copy, hence the directory is
         // created first.
         fs::create_directories(d + "/Tables");
         // The database lies two levels below the program folder, so "/../../TEMPLATE" leads to
         // the program's templates.
         fs::copy_file(d + "/../../TEMPLATE/t6_3.xlt", d + "/Tables/t6_3.xls");
         Data->T63Mode = 2;
       },
       0,
       {9},
       {},
       {"t6_3.xls"},
       {{"t6_3.xls", {}, "t6_3"}}},
      {"table 6.3 of the sources of release on a common emission source: the two boilers of the chimney",
       kPrepared,
       settings([] { Data->T63Mode = 1; }),
       0,
       {9},
       {},
       {"t6_3.xls"},
       {{"t6_3.xls", join({boilers, {footnote}}), {}}}},
      {"no common emission source, without the technological standards: no workbook",
       kPrepared,
       oneBoiler([] {
         // Mode 1 finds no shared source after the deletion, and T63TN 0 allows no other reason to
         // print one. No workbook is made, not even an empty one.
         Data->T63Mode = 1;
         Data->T63TN = 0;
       }),
       0,
       {9},
       {},
       {},
       {}},
      {"no common emission source, with the technological standards: the boiler that has one",
       kPrepared,
       oneBoiler([] {
         // The same folder with T63TN 1: boiler 001 has a technological standard and is printed
         // for that reason. Its five rows and the footnote are the whole table.
         Data->T63Mode = 1;
         Data->T63TN = 1;
       }),
       0,
       {9},
       {},
       {"t6_3.xls"},
       {{"t6_3.xls", join({{boilers.begin(), boilers.begin() + 5}, {footnote}}), {}}}},
      {"table 6.4: a printed number other than the substance's, a four-digit group, no group",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // SUBST_N is the number to print and SUBST the key. The row must show 2903 and still find
         // the name and figures stored under 2902.
         execSql(d, "UPDATE \"DOZVIL\\SUBA.DB\" SET SUBST_N = 2903 WHERE SUBST = 2902");
         // Without a group the code column prints "-" in the group's place, as in "-\n2936", and
         // the row itself is kept.
         execSql(d, "UPDATE \"DOZVIL\\SUBA.DB\" SET GR_OBLIK = NULL WHERE SUBST = 2936");
       },
       0,
       {10},
       {},
       {"t6_4.xls"},
       {{"t6_4.xls",
         {"3|3|1|10402|Гідрофільтр|2.1|2.1|03001\\n2903|Речовини у вигляді суспендованих твердих "
          "частинок|157.15|80|31.43",
          "4|4|1|10201|Циклон ЦН-15|1.2|1.2|-\\n2936|Пил деревний|385.8|85|57.87",
          "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}}}},
      {"table 6.4 without a substance its exclusions name",
       kPrepared,
       [](const std::string& d, const std::string&) {
         // EXCL holds table numbers parted by spaces, and 6.4 is the second of them, so the list
         // must be searched beyond its first entry. Substance 2936 is the only one printed for
         // source 4, so that whole row disappears and the footnote follows source 3.
         execSql(d, "UPDATE \"DOZVIL\\SUB.DB\" SET EXCL = '6.2 6.4' WHERE SUBST = 2936");
       },
       0,
       {10},
       {},
       {"t6_4.xls"},
       {{"t6_4.xls",
         {"3|3|1|10402|Гідрофільтр|2.1|2.1|03001\\n2902|Речовини у вигляді суспендованих твердих "
          "частинок|157.15|80|31.43",
          "ГПС — газоповітряна суміш. Код речовини: код групи за формою 2-ТП (повітря) і код забруднюючої речовини."},
         {}}}},
  };
  runCases(cases);
}

// The cells of sheet 2 of a dump, by row and column from 1 ("" beyond).
class Grid {
 public:
  explicit Grid(const std::string& dump) {
    // Blank lines become rows too, so row numbers in the grid equal those on the sheet.
    for (const std::string& line : sheetLines(dump, 2)) {
      std::vector<std::string> cells;
      size_t from = 0;
      // Each pass takes the text up to the next bar and moves just past it. Empty cells are kept,
      // so "a||b" gives three cells and the columns do not shift.
      for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        cells.push_back(line.substr(from, bar - from));
      // The text after the last bar has no bar to end it and is added here. An empty line
      // therefore yields one empty cell, not none.
      cells.push_back(line.substr(from));
      rows_.push_back(cells);
    }
  }
  std::string at(int row, int column) const {
    // Rows and columns beyond the dump read as "", so a test can ask for a cell without knowing
    // how far the dump reaches. An absent cell and an empty one look the same.
    if (row < 1 || row > static_cast<int>(rows_.size())) return {};
    const auto& r = rows_[static_cast<size_t>(row - 1)];
    return column >= 1 && column <= static_cast<int>(r.size()) ? r[static_cast<size_t>(column - 1)] : std::string();
  }
  // The last column of the row that holds anything.
  int width(int row) const {
    // Gaps do not end the search: for "x||y|" the width is 3. A row that is empty or outside the
    // grid has width 0. Tests use it to show that nothing stands to the right of the last expected
    // column.
    int w = 0;
    for (int c = 1; row >= 1 && row <= static_cast<int>(rows_.size()) &&
                    c <= static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
         ++c)
      if (!at(row, c).empty()) w = c;
    return w;
  }
  int rows() const { return static_cast<int>(rows_.size()); }

 private:
  // Rows may differ in length, so each index is checked against its own row.
  std::vector<std::vector<std::string>> rows_;
};

// Table 6.6 in source order, then by production (its code first), then in
// source order again: a second unorganised source in the other production.
TEST_F(Tables, Table66OrderFollowsTheProductionNaming) {
  if (!start(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  // A source needs three records to reach table 6.6: the source itself, its source of release with
  // the production it belongs to, and an emission. Source 6 goes to production 1, while the demo's
  // source 5 belongs to the other one, so the two orders differ.
  execSql(db, "INSERT INTO \"DOZVIL\\IST.DB\" (ISTOCHN, PROM_PL, NAME_IST, TYPE_IST) VALUES (6, 1, 'Склад палива', 'Н')");
  execSql(db, "INSERT INTO \"DOZVIL\\ISTV.DB\" (PROM_PL, CODE_PUS, NAME_PUS, VENT, ISTOCHN, CODE_PRO) "
              "VALUES (1, '007', 'Розвантаження палива', 6, 6, '1')");
  execSql(db, "INSERT INTO \"DOZVIL\\VIBR.DB\" (ISTOCHN, VENT, CODE_PUS, SUBST, VIBR_05, V_05_KG) "
              "VALUES (6, 6, '007', 2902, 0.01, 0.036)");
  // No answers are queued, because no box is expected in any of the runs.
  rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  // Modes 0 and 1 give source order, 5 before 6. Modes 3 and 4 sort by production, which puts
  // source 6 first. Source order is asked for again between them, to show that a run does not keep
  // the sorting of the one before.
  const struct {
    int mode;
    std::vector<std::string> sources;  // column 2 of the rows that name a source
  } runs[] = {{1, {"5", "6"}}, {3, {"6", "5"}}, {1, {"5", "6"}}, {4, {"6", "5"}}, {0, {"5", "6"}}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.mode);
    Data->T62proMode = run.mode;
    Data->MakeTableDocument(12);
    std::vector<std::string> sources;
    for (const std::string& row : dataRows(readXls(table("t6_6.xls")), 10)) {
      // Grid reads only the second sheet, so the single row is given two made-up headings to make
      // it sheet 2. Continuation rows and the footnote have an empty or absent second column and
      // are passed over.
      const std::string second = Grid("== a\n== b\n" + row).at(1, 2);
      if (!second.empty()) sources.push_back(second);
    }
    EXPECT_EQ(sources, run.sources);
  }
  EXPECT_TRUE(script.boxes().empty());
}

// DOZVIL\Kvart.DB and DOZVIL\APK.DB as the cash-flow page leaves them:
// three clauses, clause r (1 to 3) holding 100 r at the start and
// 1000 r + k in quarter k.
void writeCashFlows(const std::string& db, std::optional<std::array<int, 4>> period, int quarters) {
  // Without a period the demo's own Kvart.DB stays as it is. The caller passes the matching number
  // of quarters itself; nothing here derives it from the dates.
  if (period) {
    const auto& [n1, y1, n2, y2] = *period;
    writeRows(db + "/DOZVIL/Kvart.DB", {{{"Number1", std::to_string(n1)},
                                         {"Year1", std::to_string(y1)},
                                         {"Number2", std::to_string(n2)},
                                         {"Year2", std::to_string(y2)}}});
  }
  // The fixed fields come from the program's own layout, and one float field per quarter is added.
  // The table's structure thus depends on the period, so it has to be created anew and not just
  // refilled.
  auto fields = common::GetLayout("APK.DB").fieldDefs();
  for (int k = 1; k <= quarters; ++k) fields.push_back({"kvartal" + std::to_string(k), rt::tables::FieldType::Float});
  const std::string path = db + "/DOZVIL/APK.DB";
  // The old table goes first, since the demo's version has its own number of quarter fields.
  rt::tables::Table::removeFiles(path);
  rt::tables::Table::create(path, fields);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  const char* clauses[] = {"Витрати (відтік):", "Інвестиції (за рахунок кредиту на 1 рік)", "Усього вихідні потоки (1)"};
  for (int r = 1; r <= 3; ++r) {
    std::vector<std::pair<std::string, std::string>> row = {{"DodPK", clauses[r - 1]},
                                                            {"Poch", std::to_string(100 * r)}};
    // The value tells where it belongs: clause 2 in quarter 5 holds 2005. A cell printed in a
    // wrong row or column is recognised by its number.
    for (int k = 1; k <= quarters; ++k) row.push_back({"kvartal" + std::to_string(k), std::to_string(1000 * r + k)});
    t->append(record(*t, row));
  }
}

// Table 11.1 by the period of the cash flows: one column per quarter with
// its number and year, cut into blocks of 12 quarters one below the other
// (each further block repeating the clauses in column 1 and holding its
// quarters from column 2); a period out of 1 to 253 quarters refused.
TEST_F(Tables, Table111ByPeriod) {
  const Box refused{"Період аналізу потоків коштів має бути від 1 до 253 кварталів", "Помилка"};
  const struct {
    const char* what;
    std::optional<std::array<int, 4>> period;  // none: the demo's own, 1/2026 to 4/2027
    int quarters;                              // of APK.DB, and those expected (0: refused)
  } cases[] = {
      {"quarter 3 of 2007 to quarter 2 of 2008", std::array<int, 4>{3, 2007, 2, 2008}, 4},
      {"the demo's period", std::nullopt, 8},
      {"12 quarters: one block", std::array<int, 4>{1, 2020, 4, 2022}, 12},
      {"13 quarters: the 13th in a second block", std::array<int, 4>{2, 2020, 2, 2023}, 13},
      {"14 quarters", std::array<int, 4>{4, 2019, 1, 2023}, 14},
      {"25 quarters: three blocks, the third of one quarter", std::array<int, 4>{1, 2020, 1, 2026}, 25},
      {"the last quarter before the first", std::array<int, 4>{2, 2021, 1, 2021}, 0},
      {"254 quarters", std::array<int, 4>{1, 2000, 2, 2063}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DestroyForms();
    copy.reset();
    fs::remove_all(path("prog"));
    if (!start(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
    // A refused case has 0 quarters, but APK.DB still gets one quarter field. The refusal must
    // then come from the period, not from a table without quarters.
    writeCashFlows(db, c.period, std::max(c.quarters, 1));
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    if (c.quarters == 0) script.answer(rt::ui::mrOk);
    Data->MakeTableDocument(19);
    if (c.quarters == 0) {
      ASSERT_EQ(script.boxes().size(), 1u);
      EXPECT_EQ(script.boxes()[0].text, refused.text);
      EXPECT_EQ(script.boxes()[0].title, refused.title);
      // The refusal has to come before any file is written to Tables.
      EXPECT_EQ(tables(), std::set<std::string>{});
      continue;
    }
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(tables(), std::set<std::string>{"t11_1.xls"});
    const Grid g(readXls(table("t11_1.xls")));
    // The quarter and year from which the expected headings are counted. Where no period was
    // written, they are the demo's own start, 1 of 2026.
    const int firstQuarter = c.period ? (*c.period)[0] : 1, firstYear = c.period ? (*c.period)[1] : 2026;
    // Heading rows 3 to 6, the clauses in rows 7 to 9, row 10 empty: a block
    // is 8 rows.
    const int blocks = (c.quarters - 1) / 12 + 1;
    for (int b = 0; b < blocks; ++b) {
      SCOPED_TRACE("block " + std::to_string(b + 1));
      // The top heading row of the block: 3, 11 and 19 for the first three. The other rows are
      // offsets from it: quarter numbers at +1, years at +3, clauses from +4 to +6 and the empty
      // row at +7.
      const int s = b * 8 + 3;
      EXPECT_EQ(g.at(s, 1), "Показник");
      EXPECT_EQ(g.at(s + 4, 1), "Витрати (відтік):");
      EXPECT_EQ(g.at(s + 6, 1), "Усього вихідні потоки (1)");
      EXPECT_EQ(g.at(s + 7, 1), "");
      // The first block has the starting sums in column 2, so its quarters begin in column 3;
      // later blocks have no such column. With 25 quarters the counts are 12, 12 and min(12, 25 -
      // 24) = 1.
      const int first = b == 0 ? 3 : 2, count = std::min(12, c.quarters - 12 * b);
      if (b == 0) {
        EXPECT_EQ(g.at(s + 4, 2), "100");
      }
      for (int i = 0; i < count; ++i) {
        const int k = 12 * b + i;  // from 0
        const int col = first + i;
        SCOPED_TRACE("quarter " + std::to_string(k + 1));
        EXPECT_EQ(g.at(s, col), "Квартал");
        // Counts quarters in fours from a start that need not be 1. Starting at 3 of 2007, k = 1
        // gives (3 + 1 - 1) % 4 + 1 = 4, still in 2007. For k = 2 it gives 4 % 4 + 1 = 1, and the
        // year grows by 4 / 4 to 2008.
        EXPECT_EQ(g.at(s + 1, col), std::to_string((firstQuarter + k - 1) % 4 + 1));
        EXPECT_EQ(g.at(s + 3, col), std::to_string(firstYear + (firstQuarter + k - 1) / 4));
        // `k` counts from 0 over all blocks, so quarter k + 1 of clause 1 holds 1000 + k + 1. In
        // the second block the values must go on from 1013 and not start again.
        EXPECT_EQ(g.at(s + 4, col), std::to_string(1001 + k));
        EXPECT_EQ(g.at(s + 6, col), std::to_string(3001 + k));
      }
      // Both a clause row and the quarter numbers must end at the last quarter of the block. A
      // full first block ends at column 14 and a full later one at 13, so columns left over from
      // the uncut table would be noticed.
      EXPECT_EQ(g.width(s + 4), first + count - 1);
      EXPECT_EQ(g.width(s + 1), first + count - 1);
    }
    // Two rows above the first block and eight for each block. The bound is an upper one, because
    // the last separating row is empty and need not be in the dump.
    EXPECT_LE(g.rows(), blocks * 8 + 2);
  }
  // The first case once more, by the cells themselves.
  DestroyForms();
  copy.reset();
  fs::remove_all(path("prog"));
  // The loop above has already found the folder, so its absence here would be an error and not a
  // reason to skip.
  ASSERT_TRUE(start(kPrepared));
  writeCashFlows(db, std::array<int, 4>{3, 2007, 2, 2008}, 4);
  Data->MakeTableDocument(19);
  const std::vector<std::string> lines = sheetLines(readXls(table("t11_1.xls")), 2);
  ASSERT_GE(lines.size(), 9u);
  // Entries 2 to 8 of the list are sheet rows 3 to 9; the size check before this keeps the
  // iterators in range. Whole rows are compared here, including the starting sums, clause 2 and
  // the "рік" row that the loop leaves out.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 9),
            (std::vector<std::string>{"Показник|Початок|Квартал|Квартал|Квартал|Квартал", "||3|4|1|2", "||рік|рік|рік|рік",
                                      "||2007|2007|2008|2008", "Витрати (відтік):|100|1001|1002|1003|1004",
                                      "Інвестиції (за рахунок кредиту на 1 рік)|200|2001|2002|2003|2004",
                                      "Усього вихідні потоки (1)|300|3001|3002|3003|3004"}));
}

// The working template cannot be made (the program's template is gone):
// the error in a box, no table and no working template.
TEST_F(Tables, Table111WithoutItsTemplate) {
  if (!start(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  writeCashFlows(db, std::nullopt, 8);
  // The cash flows written before this are valid, so the missing template is the only reason for
  // the failure.
  fs::remove(copy->program + "TEMPLATE/t11_1.xlt");
  rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.answer(rt::ui::mrOk);
  Data->MakeTableDocument(19);
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].title, "Помилка");
  // The wording depends on what failed underneath, so the test asks only that the box says
  // something.
  EXPECT_NE(script.boxes()[0].text, "");
  EXPECT_EQ(tables(), std::set<std::string>{});
}

// t11_1.xls open in the server and changed since it was saved: the engine's
// box, the open workbook left as it is, nothing cut, no working template
// left.
TEST_F(Tables, Table111HeldOpen) {
  if (!start(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  // From quarter 1 of 2020 to quarter 1 of 2024 is 17 quarters, more than one block holds. The
  // second run would therefore have something to cut if it went on.
  writeCashFlows(db, std::array<int, 4>{1, 2020, 1, 2024}, 17);
  Data->MakeTableDocument(19);
  ASSERT_EQ(tables(), std::set<std::string>{"t11_1.xls"});
  // The file's content after the first run, to be compared after the refused one.
  const std::string before = readXls(table("t11_1.xls"));
  // Attaches to the running server, where the first run has left its workbook open. The loop finds
  // it by name, counting from 1 as the collection does.
  auto excel = rt::office::ExcelApplication::Attach();
  ASSERT_TRUE(excel);
  std::optional<rt::office::Workbook> held;
  for (int i = 1; i <= excel->Workbooks().Count(); ++i)
    if (excel->Workbooks().Item(i).Name() == "t11_1.xls") held = excel->Workbooks().Item(i);
  ASSERT_TRUE(held);
  // The unsaved change is what makes the second run stop. The full-demo test below writes over
  // open workbooks that were not changed, and there no box appears.
  held->WorkSheets(2).Cells(1, 1).SetValue("змінено");
  {
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.answer(rt::ui::mrOk);
    Data->MakeTableDocument(19);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "Документ вже відкрито. Закрийте та продовжуйте роботу");
    EXPECT_EQ(script.boxes()[0].title, "Помилка");
  }
  EXPECT_EQ(tables(), std::set<std::string>{"t11_1.xls"});
  // Two things are checked: the file on disk still has its first content, and the open workbook
  // still holds the unsaved text. The run has neither saved the workbook nor reloaded it.
  EXPECT_EQ(readXls(table("t11_1.xls")), before);
  EXPECT_EQ(held->WorkSheets(2).Cells(1, 1).Text(), "змінено");
  // Closed so that the changed workbook does not stay open in the server after this test.
  held->Close();
}

// Tables 8.1, 9.1, 9.2 and 12.1 and the technological-standards workbooks,
// read back: what each branch prints, on folders made from the demo.
TEST_F(Tables, ControlAndProposalsTablesPrintTheirRows) {
  using testing::Row;
  using testing::updateRows;
  auto sourceOneMain = [](const std::string& d, const std::string&) {
    // The mark of a main source is stored in both tables, the list of sources and the proposals of
    // T9X.DB. They are changed together so that the two agree.
    updateRows(d + "/DOZVIL/IST.DB", "ISTOCHN", "1", {{"BASE_IST", "О"}});
    updateRows(d + "/DOZVIL/T9X.DB", "ISTOCHN", "1", {{"BASE_IST", "О"}});
  };
  // The first boiler's standard given by its fuel state alone, the second's
  // for a substance that has no 2-TP group.
  auto ownStandards = [](const std::string& d, const std::string&) {
    const Row common = {{"ISTOCHN", "1"}, {"CODE_PUS", "001"}, {"TBEGIN", "2026-01-01"}, {"PERIOD", "рік"},
                        {"METOD", "інструментальний"}, {"SAMPL", "Газохід котла №1"}};
    // Fields in `more` follow the common ones and may repeat them. The second record gives
    // CODE_PUS again as 002, and the expected workbook t9_T(1.002).xls rests on that later value
    // being used.
    auto with = [&](Row more) {
      Row row = common;
      row.insert(row.end(), more.begin(), more.end());
      return row;
    };
    // The first standard has two stages, 240 until the end of 2027 and 200 until the end of 2030,
    // so its cells hold two lines each. With no FUEL, its label is made from the fuel state. The
    // second names a fuel but has an unknown substance: the name stays empty, and the group is
    // printed as nothing in t8_11 and as "-" in t9_T.
    writeRows(d + "/DOZVIL/TN.DB",
              {with({{"SUBST", "301"}, {"ZGDV", "240"}, {"ZGDV2", "200"}, {"TNORM", "240"}, {"TNORM2", "200"},
                     {"TEND", "2027-12-31"}, {"TEND2", "2030-12-31"}, {"FUEL_STATE", "газоподібне"},
                     {"TBEGIN2", "2028-01-01"}}),
               with({{"CODE_PUS", "002"}, {"SUBST", "99999"}, {"ZGDV", "50"}, {"TNORM", "50"},
                     {"FUEL", "природний газ"}}),
               // A code of a source of release as typed: its workbook stays in Tables.
               with({{"ISTOCHN", "2"}, {"CODE_PUS", "../7"}, {"SUBST", "123"}, {"TNORM", "5"}})});
  };
  auto mainSources = [](const std::string& d, const std::string&) {
    // Five main sources that differ only in number, one below and two around the middle of the
    // range and one above it. The range is typed into the main form as a user would; both ends
    // count, so 5, 6 and 7 get workbooks while 4 and 8 do not.
    std::vector<Row> rows;
    for (int n = 4; n <= 8; ++n)
      rows.push_back({{"BASE_IST", "О"}, {"ISTOCHN", std::to_string(n)}, {"SUBST", "301"},
                      {"NAME_SUBST", "Азоту діоксид"}, {"NORM_GR", "Азоту діоксид"}, {"MG_M3", "200"},
                      {"NORM_MG", "250"}});
    writeRows(d + "/DOZVIL/T9X.DB", rows);
    MainForm->EditSrcFrom->setText("5");
    MainForm->EditSrcTo->setText("7");
  };
  // In the case without T9X.DB the first row of column numbers stands above the proposals table.
  // The expected rows therefore begin with two empty lines and a heading, and the data row comes
  // fourth. That case also gets a box for each of 9.1 and 9.2, yet the 9.2 workbooks are written
  // from the older tables.
  const std::vector<Case> cases = {
      {"source 1 main: t9_1(1) and no t9_2(1)", kPrepared, sourceOneMain, 0, {15, 16}, {},
       {"t9_1(1).xls", "t9_2(2).xls", "t9_2(3).xls", "t9_2(4).xls", "t9_T(1.001).xls", "t9_T(1.002).xls"},
       {{"t9_1(1).xls", {"1|Вуглецю оксид|||0.15"}, {}}}},
      {"standards of a fuel state without fuel and of a substance without group", kPrepared, ownStandards, 0,
       {14, 16, 20}, {},
       joined(kControlTables, {"t9_T(2_._7).xls"}),
       {{"t8_11.xls",
         {"1|001|Котел КСВа-2.0 №1\\nгазоподібне|4001\\n301|Азоту діоксид|52.38|240\\n31.12.2027|200\\n31.12.2030",
          "|002|Котел КСВа-2.0 №2\\nпаливо природний газ|\\n99999|||50"},
         {}},
        {"t9_T(1.001).xls",
         {"Котел КСВа-2.0 №1,\\nгазоподібне паливо|4001 /\\n301|Азоту діоксид|52.38|240|200|240\\n200|"
          "31.12.2027\\n31.12.2030"},
         {}},
        {"t9_T(1.002).xls", {"Котел КСВа-2.0 №2,\\nприродний газ|- /\\n99999|||50||50"}, {}},
        {"t12_T.xls",
         {"1|001|Котел КСВа-2.0 №1,\\nгазоподібне паливо|Азоту діоксид|240\\n200|рік\\nз 01.01.2026\\nз 01.01.2028|"
          "інструментальний|Газохід котла №1",
          "|002|Котел КСВа-2.0 №2,\\nприродний газ||50|рік\\nз 01.01.2026|інструментальний|Газохід котла №1"},
         {}}}},
      {"empty substance tables left out: t9 as t9_2(<n>)", kPrepared,
       [](const std::string&, const std::string&) {
         // T92short 1 selects the shortened form of 9.2, and TNMode 0 turns off the technological
         // standards. Hence the four t9_2 workbooks are expected and none of the t9_T ones.
         Data->T92short = 1;
         Data->TNMode = 0;
       },
       0, {16}, {}, {"t9_2(1).xls", "t9_2(2).xls", "t9_2(3).xls", "t9_2(4).xls"},
       {{"t9_2(1).xls", {"1|Вуглецю оксид|—|0.15", "|Вуглецю діоксид|—|153.6"}, {}},
        {"t9_2(3).xls",
         {"3|Речовини у вигляді суспендованих твердих частинок, недиференційованих за складом|150|150|31.12.2027"},
         {}}}},
      {"the source range 5 to 7 over main sources 4 to 8", kPrepared, mainSources, 0, {15}, {},
       {"t9_1(5).xls", "t9_1(6).xls", "t9_1(7).xls"}, {{"t9_1(6).xls", {"6|Азоту діоксид|250|200"}, {}}}},
      {"no T9X.DB: the box of each table, the older DOZVIL tables", kPrepared,
       [](const std::string& d, const std::string&) { fs::remove(d + "/DOZVIL/T9X.DB"); }, 0, {15, 16},
       {kNoT91, kNoT92}, {"t9_2(1).xls", "t9_2(2).xls", "t9_2(3).xls", "t9_2(4).xls"},
       {{"t9_2(1).xls",
         {"", "", "Номер джерела викиду|Найменування забруднюючої речовини|Норматив гранично допустимого викиду, "
              "мг/м³|Пропозиції щодо дозволеного обсягу викиду, г/с|Термін досягнення",
          "1|Оксиди азоту (оксид та діоксид азоту) у перерахунку на діоксид азоту|—|0.22"},
         {}}}},
      {"the companion branch: t9_1 with an empty information block", kBuilt,
       [](const std::string&, const std::string&) {}, 0, {15}, {kNoT91}, {"t9_1(1).xls"},
       {{"t9_1(1).xls",
         {"1|Азоту діоксид||104.76|0.22", "|Сірки діоксид||0.0572|0.00012", "|Вуглецю оксид||71.42|0.15",
          "|Метан||1.286|0.0027", "|Бенз(а)пірен||4.76e-05|1e-07", "|Вуглецю діоксид||73142|153.6", "",
          "ГПС — газоповітряна суміш."},
         {}}}},
      {"T12Mode 1 without the standards' control", kPrepared,
       [](const std::string&, const std::string&) {
         Data->T12Mode = 1;
         // With the standards off, item 20 writes t12_1.xls alone; t12_T.xls would be one name too
         // many.
         Data->TNMode = 0;
       },
       0, {20}, {}, {"t12_1.xls"},
       {{"t12_1.xls",
         {"1|4001|301|Оксиди азоту (оксид та діоксид азоту) у перерахунку на діоксид азоту||0.22|рік,\\n починаючи з "
          "01.01.2026|ДСТУ ISO 10849:2006 (інструментальний)|Газохід котлів, точка контролю №1"},
         {}}}},
      {"no T12.DB, CTRL.DB nor the control points of the year: two boxes and nothing written", kPrepared,
       [](const std::string& d, const std::string&) {
         // Table 12.1 has its own table and fallbacks for it, so all three files are removed. The
         // first box reports the missing source table and the second the missing control points.
         // Nothing may be written after either.
         fs::remove(d + "/DOZVIL/T12.DB");
         fs::remove(d + "/DOZVIL/CTRL.DB");
         fs::remove(d + "/KTI_2025.DBF");
       },
       0, {20}, {kNoT12, {"Для создания этой таблицы необходимо сформировать таблицу 2.11 ОВОС из Калдор", "Ошибка"}},
       {}, {}},
  };
  runCases(cases);
}

// The demo as the data-preparation program leaves it, as a user runs it:
// "Вибрати все", "Сформувати"; then "Сформувати" again, which writes every
// table anew over the workbooks the first run left open.
TEST_F(Tables, TheDemoSelectAllAndGenerate) {
  // start() is not used here: it would open the database itself, and this test wants the program's
  // own start-up to do that through its opening dialog.
  copy = std::make_unique<common::testing::ProgramCopy>(kPrepared, path("prog"));
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  db = copy->db;
  // Written into the copy before the forms are created and the program starts, so it is in place
  // whenever the setting is read.
  rt::ini::IniFile(db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    // The answer is registered before StartProgram, because the opening form is modal and the call
    // does not return until someone presses its button.
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    ASSERT_TRUE(StartProgram());
  }
  th::press(MainForm, "BitBtnCheckAll");
  {
    // A new script without answers covers the whole generation, so that the list of boxes holds
    // only what this run raised. It must be empty.
    th::ScriptedDialogs dialogs;
    th::press(MainForm, "BitBtn1");
    EXPECT_TRUE(dialogs.boxes().empty());
  }
  EXPECT_EQ(tables(), joined(kSimpleTables, kControlTables));
  // The paint store's enamel and solvent in one row, the boiler house's
  // gas point in the other.
  const std::vector<std::string> measures = dataRows(readXls(table("t10_2.xls")), 3);
  ASSERT_EQ(measures.size(), 3u);
  // Only the columns before the marker are compared. If the marker were absent, find would return
  // npos, substr would give the whole row, and the comparison would fail.
  EXPECT_EQ(measures[0].substr(0, measures[0].find("|Легкозаймисті")),
            "Склад лакофарбових матеріалів|Ремонтна майстерня, прибудова з північного боку|Емаль ПФ-115 / Фарба із "
            "вмістом ЛОС більш 5% / 200кг,\\nРозчинник 646 / Хімічні органічні речовини / 50кг");
  EXPECT_EQ(measures[1].substr(0, measures[1].find("|Займисті")),
            "Газорозподільний пункт котельні|Котельня, східна стіна|Газ природний / Корисні копалини / 5кг");
  EXPECT_EQ(measures[2], "");
  // The chimney's salvo of carbon monoxide.
  EXPECT_EQ(dataRows(readXls(table("t6_5.xls")), 2),
            (std::vector<std::string>{"1|06000\\n337|Вуглецю оксид|0.45|1.62|107.1|0.3|20|0.0162"}));
  const struct {
    const char* workbook;
    std::vector<std::string> rows;
  } first[] = {
      {"t2_1.xls", {"1|Відремонтоване обладнання|120 од.", "2|Теплова енергія|9800 Гкал"}},
      {"t4_1.xls", {"1|Газ природний|Паливо котлів|Не зберігається (газопровід)|1420|тис.м3|Договір постачання природного газу"}},
      {"t4_2.xls", {"Мазут(т)", "Газойль(л)", "Природний газ(тис.м3)|418.6|||8010||||||3020|1210|1810"}},
      {"t5_1.xls", {"49|53|42|28|35|16"}},
      {"t5_3.xls", {"1|01001\\n123|Заліза оксид (у перерахунку на залізо)|0.04"}},
      {"t7_1.xls", {"103|1|Удосконалення технологічних процесів|120|1.2"}},
      {"t10_1.xls", {"1|103|Режимне налагодження котлів КСВа-2.0 № 1 і № 2 з коригуванням співвідношення газ-повітря за "
                     "результатами вимірювань|2026.2|15|0.4"}},
      {"t13_1.xls", {"1001|123|Заліза оксид (у перерахунку на залізо)|0.048"}},
      {"t13_2(103).xls", {"4001|301|Азоту діоксид|2.9"}},
      {"t8_1.xls", {"|103|Виробництво теплової енергії|||||ВИР", "1|6000|Вуглецю оксид|0.54|35.714||-"}},
      // The nitrogen-oxides standard of both boilers.
      {"t8_11.xls",
       {"1|001|Котел КСВа-2.0 №1\\nпаливо природний газ\\nгазоподібне|4001\\n301|Азоту діоксид|52.38|240",
        "|002|Котел КСВа-2.0 №2\\nпаливо природний газ\\nгазоподібне|4001\\n301|Азоту діоксид|52.38|240"}},
      {"t9_T(1.002).xls", {"Котел КСВа-2.0 №2,\\nприродний газ|4001 /\\n301|Азоту діоксид|52.38|240||240"}},
      {"t12_T.xls",
       {"1|001|Котел КСВа-2.0 №1,\\nприродний газ|Азоту діоксид|240|рік\\nз 01.01.2026|ДСТУ ISO 10849:2006 "
        "(інструментальний)|Газохід котлів, точка контролю №1",
        "|002|Котел КСВа-2.0 №2,\\nприродний газ|Азоту діоксид|240|рік\\nз 01.01.2026|ДСТУ ISO 10849:2006 "
        "(інструментальний)|Газохід котлів, точка контролю №1"}},
  };
  // Each workbook is read only as far as its expected rows go. The name is added to the message
  // because one loop covers them all.
  for (const auto& f : first) EXPECT_EQ(dataRows(readXls(table(f.workbook)), f.rows.size()), f.rows) << f.workbook;
  // The eight rows of T12.DB and nothing after them.
  const std::vector<std::string> control = dataRows(readXls(table("t12_1.xls")), 10);
  // Ten rows were requested, so eight means that the table really ended. The check is fatal
  // because the next one reads row index 7.
  ASSERT_EQ(control.size(), 8u);
  EXPECT_EQ(control[7],
            "4|3002|2936|Пил деревний||рік,\\n починаючи з 01.01.2026|МВВ 081/12-0317-06 (ваговий)|Газохід після "
            "циклона ЦН-15, точка контролю №2");
  // The title workbook is searched as a whole, since the enterprise's name is wanted wherever it
  // stands, not in a numbered table.
  EXPECT_NE(readXls(table("title.xls")).find("ТОВ \"Теплосервіс-Демо\""), std::string::npos);
  // The source of release's code as stored, in the standards' heading too.
  EXPECT_NE(readXls(table("t9_T(1.002).xls")).find("Джерело викиду №|1|джерело виділення №|002"), std::string::npos);

  // Again while the first run's workbooks stay open in the office server.
  std::map<std::string, fs::file_time_type> written;
  // Kept by name before the second run. The set of names will be the same afterwards, so only the
  // times can show that the files were written again.
  for (const std::string& n : tables()) written[n] = fs::last_write_time(table(n));
  {
    th::ScriptedDialogs dialogs;
    th::press(MainForm, "BitBtn1");
    // The open workbooks hold no unsaved changes, so the second run replaces them without asking,
    // unlike the changed one in Table111HeldOpen.
    EXPECT_TRUE(dialogs.boxes().empty());
  }
  EXPECT_EQ(tables(), joined(kSimpleTables, kControlTables));
  // Strictly later for each file, so a table that was skipped and kept its old file fails under
  // its own name.
  for (const auto& [n, time] : written) EXPECT_GT(fs::last_write_time(table(n)), time) << n;
  // After a complete run the main form must hold -1 here, not the number of the last table made.
  EXPECT_EQ(MainForm->CurDoc, -1);
}

}  // namespace
}  // namespace docgen
