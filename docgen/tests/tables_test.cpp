// The table routines against a real office server, on copies of the build's
// demo databases and on folders made from them: the workbooks each branch
// writes into <db>\Tables, read back with xlrd (not by the office that wrote
// them); and the demo as a user runs it: "Вибрати все", "Сформувати".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "common/layouts.h"
#include "common/storedtext.h"
#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::office::testing::commandOutput;

const std::string kBuilt = std::string(TARSA_BINARY_DIR) + "/demo-built";
const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

// The workbook as text (docgen/tests/read_xls.py).
std::string readXls(const std::string& path) {
  return commandOutput("/usr/bin/python3 '" TARSA_XLS_READER "' '" + path + "'");
}

// The lines of one sheet of a dump, up to `count` of them (all when 0).
std::vector<std::string> sheetLines(const std::string& dump, int sheet, size_t count = 0) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  int at = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      ++at;
      continue;
    }
    if (line.rfind("macros:", 0) == 0) break;
    if (at == sheet && (count == 0 || lines.size() < count)) lines.push_back(line);
  }
  return lines;
}

class Tables : public rt::office::testing::OfficeTest {
 protected:
  std::unique_ptr<common::testing::ProgramCopy> copy;
  std::string db;

  void SetUp() override {
    OfficeTest::SetUp();
    th::app();
    common::ui::ResetTerminated();
  }
  void TearDown() override {
    if (MainForm) MainForm->hide();
    DestroyForms();
    copy.reset();
    OfficeTest::TearDown();
  }

  // The forms and data modules on a copy of a demo program folder, its
  // database open as the main window opens it.
  bool start(const std::string& folder) {
    copy = std::make_unique<common::testing::ProgramCopy>(folder, path("prog"));
    if (!copy->present) return false;
    db = copy->db;
    CreateForms();
    Data->DBPath = db;
    Data->NSIPath = copy->nsi;
    LinkDataModules();
    EXPECT_TRUE(Data->OpenInterNDI());
    return true;
  }
  std::string table(const std::string& name) const { return db + "/Tables/" + name; }
  std::set<std::string> tables() const {
    std::set<std::string> names;
    if (fs::exists(db + "/Tables"))
      for (const auto& e : fs::directory_iterator(db + "/Tables"))
        if (e.path().filename().string()[0] != '.') names.insert(e.path().filename().string());
    return names;
  }
};

// The lines after a table's row of column numbers ("1|2|3 ..."): its data
// rows first; `count` of them at most.
std::vector<std::string> dataRows(const std::string& dump, size_t count) {
  const std::vector<std::string> lines = sheetLines(dump, 2);
  std::vector<std::string> rows;
  bool after = false;
  for (const std::string& line : lines) {
    if (after && rows.size() < count) rows.push_back(line);
    if (line.rfind("1|2|", 0) == 0) after = true;
  }
  return rows;
}

// A record of the table from field names and shown texts.
rt::tables::Record record(const rt::tables::Table& t, const std::vector<std::pair<std::string, std::string>>& row) {
  const auto& fields = t.fields();
  rt::tables::Record r(fields.size());
  for (const auto& [name, text] : row) {
    size_t i = 0;
    while (i < fields.size() && fields[i].name != name) ++i;
    if (i == fields.size()) throw std::logic_error("no field " + name);
    const bool isText = fields[i].type == rt::tables::FieldType::String || fields[i].type == rt::tables::FieldType::Memo;
    r[i] = common::ParseValue(isText ? common::EncodeStoredText(text) : text, fields[i]);
  }
  return r;
}

// Rows of a Paradox table of the system, written anew (with its memo file):
// each row's fields by name, texts as shown (held in the stored form).
void writeRows(const std::string& path, const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  const std::string base = path.substr(0, path.size() - 3);
  fs::remove(base + ".DB");
  fs::remove(base + ".MB");
  const auto fields = common::GetLayout(fs::path(path).filename().string()).fieldDefs();
  rt::tables::Table::create(path, fields);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (const auto& row : rows) t->append(record(*t, row));
}

// What one case expects of a workbook: its first data rows, or that it is
// the template's table unfilled.
struct Workbook {
  std::string name;
  std::vector<std::string> rows;  // the first data rows
  std::string unfilledFrom;       // else: the template whose table it is
};

struct Box {
  std::string text, title;
};

struct Case {
  const char* what;
  const std::string& folder;
  std::function<void(const std::string& db, const std::string& nsi)> prepare;
  int t13Group2TP;
  std::vector<int> items;
  std::vector<Box> boxes;
  std::set<std::string> made;  // every workbook in Tables afterwards
  std::vector<Workbook> checks;
};

const std::vector<int> kAllTables = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// The workbooks a full run writes on the prepared demo (its productions'
// TCODE 103 and 303) and, without the DOZVIL tables, on the demo as built
// (their CODE_PRO 1 and 2).
const std::set<std::string> kSimpleTables = {"title.xls", "t2_1.xls",  "t4_1.xls",  "t4_2.xls",       "t5_1.xls",
                                             "t5_2.xls",  "t5_3.xls",  "t6_5.xls",  "t7_1.xls",       "t10_1.xls",
                                             "t10_2.xls", "t13_1.xls", "t13_2(103).xls", "t13_2(303).xls"};
std::set<std::string> companionTables() {
  std::set<std::string> names = kSimpleTables;
  names.erase("t13_2(103).xls");
  names.erase("t13_2(303).xls");
  names.insert({"t13_2(1).xls", "t13_2(2).xls"});
  return names;
}
const std::string kNumbers10_2 = "1|2|3|4|5|6|7";

// Each branch of each routine, on folders made from the demo databases.
TEST_F(Tables, EachBranchWritesItsWorkbook) {
  auto removeDozvil = [](std::initializer_list<const char*> names) {
    return [names](const std::string& d, const std::string&) {
      for (const char* n : names) fs::remove(d + "/DOZVIL/" + n);
    };
  };
  std::set<std::string> without13 = kSimpleTables;
  for (const char* n : {"t13_1.xls", "t13_2(103).xls", "t13_2(303).xls"}) without13.erase(n);
  const Box box13{"Помилка при генерації т.13.х", "Можливо, довідник речовин пошкоджено, і його слід поновити."};
  const std::vector<Case> cases = {
      {"no DOZVIL tables: the companion queries, and the templates unfilled",
       kBuilt,
       [](const std::string& d, const std::string&) { fs::remove_all(d + "/DOZVIL"); },
       0,
       kAllTables,
       {},
       companionTables(),
       {{"t2_1.xls", {"1|Відремонтоване обладнання|120", "2|Теплова енергія|9800"}, {}},
        {"t4_1.xls", {"1|Газ природний|Виробництво теплової енергії||1420|тис.м3"}, {}},
        {"t4_2.xls", {}, "t4_"},
        {"t5_1.xls", {}, "t5_1"},
        {"t5_2.xls", {"1|Населений пункт|м. Бердичів"}, {}},
        {"t5_3.xls", {"1|1001\\n123|Заліза оксид (у перерахунку на залізо)|0.04"}, {}},
        {"t6_5.xls", {"1|6000\\n337|Вуглецю оксид|0.45|1.62||0.3|20|0.0162"}, {}},
        {"t7_1.xls", {}, "t7_1"},
        {"t10_1.xls",
         {"1|1|Режимне налагодження котлів|2026 р.", "4|2|Заміна фільтрів аспіраційної системи|2026 р.", "Разом||||0|0"},
         {}},
        {"t10_2.xls", {}, "t10_2"},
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
         const std::vector<std::pair<std::string, std::string>> store = {
             {"NebOb", "Склад"}, {"Misce", "Цех 1"}, {"Zachod", "Вентиляція"}, {"Likvid", "Пісок"},
             {"NRMasaU", "кг"},  {"NRKateg", "ЛЗР"}, {"Ident", "Рідини"},      {"ZabRech", "616"}};
         auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
           auto row = store;
           row.insert(row.end(), more.begin(), more.end());
           return row;
         };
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
         {"Склад|Цех 1|Емаль / ЛЗР / 200кг,\\nРозчинник / ЛЗР / 50кг|Рідини,\\nРідини|Ксилол,\\nКсилол|Вентиляція|Пісок",
          "Котельня|Цех 2||||Вентиляція|Пісок", "Склад|Цех 1|Лак / ЛЗР / 10кг|Рідини|Ксилол|Вентиляція|Пісок", ""},
         {}}}},
      {"a production without emissions gets no workbook of table 13.2",
       kPrepared,
       [](const std::string& d, const std::string&) {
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
      {"by 2-TP group with a damaged substance reference: the box for 13.1 and 13.2, the other tables made",
       kPrepared,
       [](const std::string&, const std::string& nsi) { fs::remove(nsi + "/OBLIK.DBF"); },
       1,
       kAllTables,
       {box13, box13},
       without13,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DestroyForms();
    copy.reset();
    fs::remove_all(path("prog"));
    if (!start(c.folder)) GTEST_SKIP() << "no demo program folder in the build";
    c.prepare(db, copy->nsi);
    Data->T13Group2TP = c.t13Group2TP;
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    for (size_t i = 0; i < c.boxes.size(); ++i) script.answer(rt::ui::mrOk);
    for (int item : c.items) Data->MakeTableDocument(item);
    ASSERT_EQ(script.boxes().size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(script.boxes()[i].text, c.boxes[i].text);
      EXPECT_EQ(script.boxes()[i].title, c.boxes[i].title);
      EXPECT_EQ(script.boxes()[i].icon, rt::ui::BoxIcon::Error);
    }
    EXPECT_EQ(tables(), c.made);
    for (const Workbook& w : c.checks) {
      SCOPED_TRACE(w.name);
      const std::string dump = readXls(table(w.name));
      if (!w.unfilledFrom.empty()) {
        EXPECT_EQ(sheetLines(dump, 2), sheetLines(readXls(copy->program + "TEMPLATE/" + w.unfilledFrom + ".xlt"), 2));
      } else {
        EXPECT_EQ(dataRows(dump, w.rows.size()), w.rows);
      }
    }
  }
}

// The demo as the data-preparation program leaves it, as a user runs it:
// "Вибрати все", "Сформувати"; then "Сформувати" again, which writes every
// table anew over the workbooks the first run left open.
TEST_F(Tables, TheDemoSelectAllAndGenerate) {
  copy = std::make_unique<common::testing::ProgramCopy>(kPrepared, path("prog"));
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  db = copy->db;
  rt::ini::IniFile(db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    ASSERT_TRUE(StartProgram());
  }
  th::press(MainForm, "BitBtnCheckAll");
  {
    th::ScriptedDialogs dialogs;
    th::press(MainForm, "BitBtn1");
    EXPECT_TRUE(dialogs.boxes().empty());
  }
  EXPECT_EQ(tables(), kSimpleTables);
  // The paint store's enamel and solvent in one row, the boiler house's
  // gas point in the other.
  const std::vector<std::string> measures = dataRows(readXls(table("t10_2.xls")), 3);
  ASSERT_EQ(measures.size(), 3u);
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
  };
  for (const auto& f : first) EXPECT_EQ(dataRows(readXls(table(f.workbook)), f.rows.size()), f.rows) << f.workbook;
  EXPECT_NE(readXls(table("title.xls")).find("ТОВ \"Теплосервіс-Демо\""), std::string::npos);

  // Again while the first run's workbooks stay open in the office server.
  std::map<std::string, fs::file_time_type> written;
  for (const std::string& n : tables()) written[n] = fs::last_write_time(table(n));
  {
    th::ScriptedDialogs dialogs;
    th::press(MainForm, "BitBtn1");
    EXPECT_TRUE(dialogs.boxes().empty());
  }
  EXPECT_EQ(tables(), kSimpleTables);
  for (const auto& [n, time] : written) EXPECT_GT(fs::last_write_time(table(n)), time) << n;
  EXPECT_EQ(MainForm->CurDoc, -1);
}

}  // namespace
}  // namespace docgen
