// The table routines of TData with a stand-in for the table engine, on copies
// of the build's demo databases and of folders made from them: which
// template each routine fills with which data sets in each of its branches,
// and that every field a template's block prints is a field of the data set
// the routine puts in that block and reads on each of its records (a
// missing one would stop the table with "Помилка при формуванні таблиці").
// The descriptors are worked out from the templates' sources, as the build
// does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/testing/programcopy.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "docgen/main.h"
#include "docgen/tests/tablerows.h"
#include "docgen/start.h"
#include "runtime/data/clientdataset.h"
#include "runtime/ini/ini.h"
#include "runtime/paths/paths.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/testing/harness.h"
#include "tools/tmpltool/sheet.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::data::DataSet;

const std::string kBuilt = std::string(TARSA_BINARY_DIR) + "/demo-built";
const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

// The name of a data set as the routines' table gives it: "W." for the
// Word-route module's, "D." for the companion queries of TData.
std::string nameOf(const DataSet* ds) {
  if (!ds) return "-";
  for (const rt::data::Query* q : Data->CompanionSets())
    if (q == ds) return "D." + q->Name;
  for (const DataSet* own :
       std::initializer_list<DataSet*>{&Data->Query9T, &Data->Query9TS, &Data->cds9T, &Data->cds12T, &Data->cds91dum})
    if (own == ds) return "D." + ds->Name;
  return "W." + ds->Name;
}

// What the engine would do with ReportDataSet, short of the office: the
// template's descriptor from its source; element 0 not open leaves the
// template unfilled; a block past the data sets stored reads as empty.
// Each block's data set is walked as the engine walks it and every field it
// prints is read.
struct EngineStandIn {
  // "<workbook>: <set of block 0>, <set of block 1> ..." or "<workbook>:
  // unfilled <template>" per call.
  std::vector<std::string> calls;
  // "<workbook> <block> <set>.<field>" for each field a set lacks.
  std::set<std::string> lacks;
  // The template of each call, by its base name.
  std::vector<std::string> templates;

  void operator()(const std::string& templatePath, const std::string& suffix) {
    const std::string file = fs::path(rt::os::resolvePath(templatePath)).filename().string();
    const std::string base = file.substr(0, file.size() - 4);
    const std::string workbook = base + suffix;
    templates.push_back(base);
    EXPECT_TRUE(fs::exists(rt::os::resolvePath(templatePath))) << templatePath;
    const auto blocks =
        tmpltool::describe(tmpltool::parseFile(std::string(TARSA_SOURCE_DIR) + "/dist/templates/" + base + ".sheet"));
    DataSet* first = ReportDataSet.ForBlock(0);
    if (!first || !first->Active()) {
      calls.push_back(workbook + ": unfilled " + base);
      ReportDataSet.CallDone();
      return;
    }
    std::string call = workbook + ":";
    for (size_t k = 0; k < blocks.size(); ++k) {
      DataSet* ds = ReportDataSet.ForBlock(static_cast<int>(k));
      call += (k ? ", " : " ") + nameOf(ds);
      if (!ds) continue;
      EXPECT_TRUE(ds->Active()) << workbook << " " << nameOf(ds);
      if (!ds->Active()) continue;
      auto readFields = [&] {
        for (const auto& f : blocks[k].fields) {
          rt::data::Field* field = ds->FindField(f.name);
          if (!field) {
            lacks.insert(workbook + " " + blocks[k].label + " " + nameOf(ds) + "." + f.name);
            continue;
          }
          (void)field->AsString();
        }
      };
      if (blocks[k].kind == 1) {
        for (ds->First(); !ds->Eof(); ds->Next()) readFields();
        ds->First();
      } else {
        readFields();
      }
    }
    calls.push_back(call);
    ReportDataSet.CallDone();
  }
};

class TableRoutines : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;

  void SetUp() override { th::app(); }
  void TearDown() override {
    DestroyForms();
    copy.reset();
  }

  // The forms and data modules on a copy of a demo program folder, its
  // database open as the main window opens it.
  bool start(const std::string& folder) {
    copy = std::make_unique<common::testing::ProgramCopy>(folder, dir / "prog");
    if (!copy->present) return false;
    CreateForms();
    Data->DBPath = copy->db;
    Data->NSIPath = copy->nsi;
    LinkDataModules();
    EXPECT_TRUE(Data->OpenInterNDI());
    return true;
  }
};

struct Case {
  const char* what;
  const std::string& folder;  // copied, then prepared
  std::function<void(const std::string& db)> prepare;
  int t13Group2TP;
  std::vector<std::string> calls;  // every call of the engine, in order
  std::vector<std::string> boxes;  // the texts of the message boxes, in order
};

// The boxes of tables 8.1, 9.1, 9.2 and 12.1 without the output tables of
// the data-preparation program.
const char* const kNoT81 = "Не знайдена вихідна таблиця 8.1. Створіть її у Тарсі 6Х+ і повторіть спробу.";
const char* const kNoT91 = "Не знайдена вихідна таблиця 9.1. Створіть її у Тарсі 6Х+ і повторіть спробу.";
const char* const kNoT92 = "Не знайдена вихідна таблиця 9.2. Створіть її у Тарсі 6Х+ і повторіть спробу.";
const char* const kNoT12 = "Не знайдені вихідні таблиці 9.х. чи 12.1. Створіть їх у Тарсі 6Х+ і повторіть спробу.";
const char* const kNoControlPoints = "Для создания этой таблицы необходимо сформировать таблицу 2.11 ОВОС из Калдор";

// The sets a routine may leave open or filtered.
std::vector<DataSet*> everySet() {
  std::vector<DataSet*> sets(DataW->Queries().begin(), DataW->Queries().end());
  sets.insert(sets.end(), Data->CompanionSets().begin(), Data->CompanionSets().end());
  for (DataSet* ds : std::initializer_list<DataSet*>{&DataW->cdsNS, &DataW->cds_6_3, &DataW->cds8TN, &Data->Query9T, &Data->Query9TS,
                                                     &Data->cds9T, &Data->cds12T, &Data->cds91dum})
    sets.push_back(ds);
  return sets;
}

std::vector<std::string> boxTexts(const rt::ui::DialogScript& script) {
  std::vector<std::string> texts;
  for (const auto& b : script.boxes()) texts.push_back(b.text);
  return texts;
}

// Every routine of the document list on the demo databases and on folders
// made from them, each branch of every routine once at least: a routine's
// calls go into the lists in item order, and a branch that a setting or a
// missing table selects gets a case of its own.
TEST_F(TableRoutines, EveryBlockGetsADataSetWithTheFieldsItPrints) {
  auto none = [](const std::string&) {};
  // A folder the data-preparation program has never seen: no DOZVIL tables.
  auto noDozvil = [](const std::string& db) { fs::remove_all(db + "/DOZVIL"); };
  // Table 6.1: each list followed by its total, from the module's sets ("W.")
  // or the companion queries ("D."), the first list by substance or by group.
  auto t61 = [](const std::string& m, const std::string& first) {
    return "t6_1: " + m + first + ", " + m + "Query_6_1_FULL_SUMMA, " + m + "Query_6_1_GR_1, " + m +
           "Query_6_1_GR_1_SUMMA, " + m + "Query_6_1_GR_2, " + m + "Query_6_1_GR_2_SUMMA, " + m + "Query_6_1_GR_3, " +
           m + "Query_6_1_GR_3_SUMMA, " + m + "Query_6_1_GR_4, " + m + "Query_6_1_GR_4_SUMMA";
  };
  const std::vector<Case> cases = {
      {"the prepared demo", kPrepared, none, 0,
       {"title: W.QueryTitle", "t2_1: W.Query_2_1", "t4_1: W.Query_4_1", "t4_2: W.QueryFuel", "t5_1: W.QueryGeo",
        "t5_2: D.Query_5_2", "t5_3: W.Query_5_3", t61("W.", "Query_6_1_FULL"), "t6_2: W.Query_6_2_pro",
        "t6_3: W.Query_6_3", "t6_4: W.cds_6_4", "t6_5: W.Query_6_5", "t6_6: W.Query_6_6",
        "t7_1: W.QueryBest, W.Query_Com", "t8_1: W.Query_8_1f", "t8_11: W.cds8TN", "t9_2(1): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(2): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(3): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(4): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff", "t9_T(1.001): D.Query9TS, D.cds9T",
        "t9_T(1.002): D.Query9TS, D.cds9T", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t12_1: W.Query_12_1f", "t12_T: D.cds12T", "t13_1: W.Query_13_1, W.Query_13_1SUM",
        "t13_2(103): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM"},
       {}},
      {"the prepared demo, tables 6.1 and 13.x by 2-TP group", kPrepared, none, 1,
       {"title: W.QueryTitle", "t2_1: W.Query_2_1", "t4_1: W.Query_4_1", "t4_2: W.QueryFuel", "t5_1: W.QueryGeo",
        "t5_2: D.Query_5_2", "t5_3: W.Query_5_3", t61("W.", "Query_6_1_FULLg"), "t6_2: W.Query_6_2_pro",
        "t6_3: W.Query_6_3", "t6_4: W.cds_6_4", "t6_5: W.Query_6_5", "t6_6: W.Query_6_6",
        "t7_1: W.QueryBest, W.Query_Com", "t8_1: W.Query_8_1f", "t8_11: W.cds8TN", "t9_2(1): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(2): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(3): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(4): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff", "t9_T(1.001): D.Query9TS, D.cds9T",
        "t9_T(1.002): D.Query9TS, D.cds9T", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t12_1: W.Query_12_1f", "t12_T: D.cds12T", "t13_1: W.Query_13_1g, W.Query_13_1SUMg",
        "t13_2(103): W.Query_13_2S, W.Query_13_2g, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2g, W.Query_13_2SUM"},
       {}},
      // The layout without tonnes per year (t6_ as t6_2), organised sources
      // only, the sources of release on a common emission source (the
      // in-memory table), the order of 6.6 by production.
      {"the prepared demo, the other settings of section 6", kPrepared,
       [](const std::string&) {
         Data->T62tgMode = 1;
         Data->T62Mode = 1;
         Data->T63Mode = 1;
         Data->T62proMode = 3;
       },
       0,
       {"title: W.QueryTitle", "t2_1: W.Query_2_1", "t4_1: W.Query_4_1", "t4_2: W.QueryFuel", "t5_1: W.QueryGeo",
        "t5_2: D.Query_5_2", "t5_3: W.Query_5_3", t61("W.", "Query_6_1_FULL"), "t6_2: W.Query_6_2_pro",
        "t6_3: W.cds_6_3", "t6_4: W.cds_6_4", "t6_5: W.Query_6_5", "t6_6: W.Query_6_6",
        "t7_1: W.QueryBest, W.Query_Com", "t8_1: W.Query_8_1f", "t8_11: W.cds8TN", "t9_2(1): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(2): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(3): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(4): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff", "t9_T(1.001): D.Query9TS, D.cds9T",
        "t9_T(1.002): D.Query9TS, D.cds9T", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t12_1: W.Query_12_1f", "t12_T: D.cds12T", "t13_1: W.Query_13_1, W.Query_13_1SUM",
        "t13_2(103): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM"},
       {}},
      // The settings of 6.2 and 6.3 do not apply to the companion queries.
      {"the demo as built", kBuilt,
       [](const std::string&) {
         Data->T62tgMode = 1;
         Data->T63Mode = 2;
       },
       0,
       {"title: D.QueryTitle", "t2_1: D.Query_2_1", "t4_1: W.Query_4_1", "t4_2: W.QueryFuel", "t5_1: W.QueryGeo",
        "t5_2: D.Query_5_2", "t5_3: W.Query_5_3", t61("D.", "Query_6_1_FULL"), "t6_2: D.Query_6_2",
        "t6_3: D.Query_6_3", "t6_4: D.Query_6_4", "t6_5: D.Query_6_5", "t6_6: D.Query_6_6",
        "t7_1: W.QueryBest, W.Query_Com", "t8_1: D.Query_8_1", "t9_1(1): D.Query_9_1S, D.Query_9_1, D.cds91dum",
        "t9_2(2): D.Query_9_2S, D.Query_9_2, D.cds91dum", "t9_2(3): D.Query_9_2S, D.Query_9_2, D.cds91dum",
        "t9_2(4): D.Query_9_2S, D.Query_9_2, D.cds91dum", "t10_1: W.Query_10_1, W.Query_Com",
        "t10_2: unfilled t10_2", "t11_1: unfilled t11_", "t12_1: D.Query_12_1", "t13_1: D.Query_13_1, D.Query_13_1SUM",
        "t13_2(1): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM",
        "t13_2(2): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM"},
       {kNoT81, kNoT91, kNoT92, kNoT12}},
      {"no DOZVIL tables", kBuilt, noDozvil, 0,
       {"title: D.QueryTitle", "t2_1: D.Query_2_1", "t4_1: D.Query_4_1", "t4_2: unfilled t4_", "t5_1: unfilled t5_1",
        "t5_2: D.Query_5_2", "t5_3: D.Query_5_3", t61("D.", "Query_6_1_FULL"), "t6_2: D.Query_6_2",
        "t6_3: D.Query_6_3", "t6_4: D.Query_6_4", "t6_5: D.Query_6_5", "t6_6: D.Query_6_6",
        "t7_1: unfilled t7_1", "t8_1: D.Query_8_1", "t9_1(1): D.Query_9_1S, D.Query_9_1, D.cds91dum",
        "t9_2(2): D.Query_9_2S, D.Query_9_2, D.cds91dum", "t9_2(3): D.Query_9_2S, D.Query_9_2, D.cds91dum",
        "t9_2(4): D.Query_9_2S, D.Query_9_2, D.cds91dum", "t10_1: D.Query_10_1, -", "t10_2: unfilled t10_2",
        "t11_1: unfilled t11_", "t12_1: D.Query_12_1", "t13_1: D.Query_13_1, D.Query_13_1SUM",
        "t13_2(1): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM",
        "t13_2(2): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM"},
       {kNoT81, kNoT91, kNoT92, kNoT12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DestroyForms();
    copy.reset();
    fs::remove_all(dir / "prog");
    if (!start(c.folder)) GTEST_SKIP() << "no demo program folder in the build";
    c.prepare(copy->db);
    Data->T13Group2TP = c.t13Group2TP;
    auto engine = std::make_shared<EngineStandIn>();
    Data->TableEngine = [engine](const std::string& t, const std::string& s) { (*engine)(t, s); };
    const std::vector<DataSet*> sets = everySet();
    std::vector<std::string> filters;
    for (const DataSet* ds : sets) filters.push_back(ds->Filter() + (ds->Filtered() ? " on" : " off"));
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    for (size_t i = 0; i < c.boxes.size(); ++i) script.answer(rt::ui::mrOk);
    for (int i = 0; i < 23; ++i) Data->MakeTableDocument(i);
    EXPECT_EQ(engine->calls, c.calls);
    EXPECT_EQ(boxTexts(script), c.boxes);
    EXPECT_EQ(engine->lacks, std::set<std::string>{});
    // Every data set is closed again, its filter as it was.
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_FALSE(sets[i]->Active()) << nameOf(sets[i]);
      EXPECT_EQ(sets[i]->Filter() + (sets[i]->Filtered() ? " on" : " off"), filters[i]) << nameOf(sets[i]);
    }
  }
}

// Tables 8.1, 9.1, 9.2 and 12.1 and the technological-standards workbooks,
// each branch that a missing table or a setting selects, with the boxes
// they show.
struct BranchCase {
  const char* what;
  const std::string& folder;
  std::function<void(const std::string& db)> prepare;
  std::function<void(TData& data)> settings;
  std::vector<int> items;
  std::vector<std::string> boxes;
  std::vector<std::string> calls;
  std::vector<std::string> templates = {};  // when given: the template of each call
};

const std::vector<int> kControlItems = {14, 15, 16, 20};  // 8.1, 9.1, 9.2, 12.1

TEST_F(TableRoutines, ControlAndProposalsTablesTakeTheBranchOfTheirTables) {
  using testing::Row;
  using testing::updateRows;
  using testing::writeRows;
  auto none = [](const std::string&) {};
  auto defaults = [](TData&) {};
  auto removeDozvil = [](std::initializer_list<const char*> names) {
    return [names](const std::string& db) {
      for (const char* n : names) fs::remove(db + "/DOZVIL/" + n);
    };
  };
  auto range = [](const char* from, const char* to) {
    return [from, to](TData&) {
      MainForm->EditSrcFrom->setText(QString::fromUtf8(from));
      MainForm->EditSrcTo->setText(QString::fromUtf8(to));
    };
  };
  // A T9X table of main sources 4 to 8 with one substance each; the
  // sources of IST.DB made main too.
  auto mainSources = [](const std::string& db) {
    std::vector<Row> rows;
    for (int n = 4; n <= 8; ++n)
      rows.push_back({{"BASE_IST", "О"}, {"ISTOCHN", std::to_string(n)}, {"SUBST", "301"},
                      {"NAME_SUBST", "Азоту діоксид"}, {"MG_M3", "200"}, {"NORM_MG", "250"}});
    writeRows(db + "/DOZVIL/T9X.DB", rows);
  };
  const std::vector<std::string> demo9_2 = {"t9_2(1): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
                                            "t9_2(2): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
                                            "t9_2(3): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
                                            "t9_2(4): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff"};
  auto with = [](std::vector<std::string> calls, const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
  };
  const std::vector<BranchCase> cases = {
      {"standards with rows: t8_1 from T81 and t8_11; the standards of each pair after 9.2, their control after "
       "12.1",
       kPrepared, none, defaults, kControlItems, {},
       with(with({"t8_1: W.Query_8_1f", "t8_11: W.cds8TN"}, demo9_2),
            {"t9_T(1.001): D.Query9TS, D.cds9T", "t9_T(1.002): D.Query9TS, D.cds9T", "t12_1: W.Query_12_1f",
             "t12_T: D.cds12T"})},
      {"an empty TN.DB: t8_1 only, and t12_T without rows", kPrepared,
       [&](const std::string& db) { writeRows(db + "/DOZVIL/TN.DB", {}); }, defaults, {14, 20}, {},
       {"t8_1: W.Query_8_1f", "t12_1: W.Query_12_1f", "t12_T: D.cds12T"}},
      {"standards without T81.DB: the box, t8_1 from CTRL.DB and VIBR.DB, and t8_11", kPrepared,
       removeDozvil({"T81.DB"}), defaults, {14}, {kNoT81}, {"t8_1: W.Query_8_1", "t8_11: W.cds8TN"}},
      {"neither standards nor T81.DB, CTRL.DB: the box and the companion query", kPrepared,
       removeDozvil({"TN.DB", "TN.MB", "T81.DB", "CTRL.DB"}), defaults, {14}, {kNoT81}, {"t8_1: D.Query_8_1"}},
      {"TNMode 0: no t9_T nor t12_T", kPrepared, none, [](TData& d) { d.TNMode = 0; }, {16, 20}, {},
       with(demo9_2, {"t12_1: W.Query_12_1f"})},
      {"T12Mode 1: table 12.1 from t12_ as t12_1", kPrepared, none, [](TData& d) { d.T12Mode = 1; }, {20}, {},
       {"t12_1: W.Query_12_1f", "t12_T: D.cds12T"}, {"t12_", "t12_T"}},
      {"no T12.DB: the box, then CTRL.DB by substance group (T9SMode 0)", kPrepared, removeDozvil({"T12.DB"}),
       defaults, {20}, {kNoT12}, {"t12_1: W.Query_12_1_gr"}, {"t12_1"}},
      {"no T12.DB, T9SMode 1 and T12Mode 1: CTRL.DB by substance into t12_", kPrepared, removeDozvil({"T12.DB"}),
       [](TData& d) {
         d.T9SMode = 1;
         d.T12Mode = 1;
       },
       {20}, {kNoT12}, {"t12_1: W.Query_12_1"}, {"t12_"}},
      {"no T12.DB nor CTRL.DB: the companion control points of the title's year", kPrepared,
       removeDozvil({"T12.DB", "CTRL.DB"}), defaults, {20}, {kNoT12}, {"t12_1: D.Query_12_1"}},
      {"no T12.DB, CTRL.DB nor the control points of the year: two boxes, nothing written", kPrepared,
       [](const std::string& db) {
         fs::remove(db + "/DOZVIL/T12.DB");
         fs::remove(db + "/DOZVIL/CTRL.DB");
         fs::remove(db + "/KTV_2025.DBF");
       },
       defaults, {20}, {kNoT12, kNoControlPoints}, {}},
      {"the source range 5 to 7: its bounds included", kPrepared, mainSources, range("5", "7"), {15}, {},
       {"t9_1(5): W.Query_9_1Sf, W.Query_91_subf, W.Query_91_inff",
        "t9_1(6): W.Query_9_1Sf, W.Query_91_subf, W.Query_91_inff",
        "t9_1(7): W.Query_9_1Sf, W.Query_91_subf, W.Query_91_inff"}},
      {"a source range that is not an integer is no bound", kPrepared, mainSources, range("п'ять", " 5 "), {15}, {},
       {"t9_1(4): W.Query_9_1Sf, W.Query_91_subf, W.Query_91_inff",
        "t9_1(5): W.Query_9_1Sf, W.Query_91_subf, W.Query_91_inff"}},
      {"a T9X list of one source 0: no workbook", kPrepared,
       [](const std::string& db) {
         writeRows(db + "/DOZVIL/T9X.DB", {{{"BASE_IST", "О"}, {"ISTOCHN", "0"}, {"SUBST", "301"}, {"NORM_MG", "1"}}});
       },
       defaults, {15}, {}, {}},
      {"9.2: a source that T9X.DB holds as main but IST.DB not is left out, the next written", kPrepared,
       [](const std::string& db) { updateRows(db + "/DOZVIL/T9X.DB", "ISTOCHN", "2", {{"BASE_IST", "О"}}); },
       [](TData& d) { d.TNMode = 0; }, {16}, {},
       {"t9_2(1): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(3): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(4): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff"}},
      {"9.2 with empty substance tables left out: the sources without limits from t9", kPrepared,
       [](const std::string& db) {
         updateRows(db + "/DOZVIL/T9X.DB", "ISTOCHN", "2", {{"NORM_MG", "250"}});
         updateRows(db + "/DOZVIL/T9X.DB", "ISTOCHN", "3", {{"NORM_MG", "0"}});
       },
       [](TData& d) {
         d.TNMode = 0;
         d.T92short = 1;
       },
       {16}, {},
       {"t9_2(1): W.Query_9_2Sfm, W.Query_92_inff", "t9_2(2): W.Query_9_2Sfm, W.Query_92_subf, W.Query_92_inff",
        "t9_2(3): W.Query_9_2Sfm, W.Query_92_inff", "t9_2(4): W.Query_9_2Sfm, W.Query_92_inff"},
       {"t9", "t9_", "t9", "t9"}},
      {"no T9X.DB: the box of each table, the older DOZVIL sets by group (T9Mode 1, T9SMode 0)", kPrepared,
       removeDozvil({"T9X.DB"}), defaults, {15, 16}, {kNoT91, kNoT92},
       {"t9_2(1): W.Query_9_2S, W.Query_92_sub_gr, W.Query_92_inf_gr",
        "t9_2(2): W.Query_9_2S, W.Query_92_sub_gr, W.Query_92_inf_gr",
        "t9_2(3): W.Query_9_2S, W.Query_92_sub_gr, W.Query_92_inf_gr",
        "t9_2(4): W.Query_9_2S, W.Query_92_sub_gr, W.Query_92_inf_gr"},
       {"t9_2", "t9_2", "t9_2", "t9_2"}},
      {"no T9X.DB, source 1 main, T9SMode 1: the older sets by substance", kPrepared,
       [](const std::string& db) {
         fs::remove(db + "/DOZVIL/T9X.DB");
         updateRows(db + "/DOZVIL/IST.DB", "ISTOCHN", "1", {{"BASE_IST", "О"}});
       },
       [](TData& d) { d.T9SMode = 1; }, {15, 16}, {kNoT91, kNoT92},
       {"t9_1(1): W.Query_9_1S, W.Query_91_sub, W.Query_91_inf",
        "t9_2(2): W.Query_9_2S, W.Query_92_sub, W.Query_92_inf",
        "t9_2(3): W.Query_9_2S, W.Query_92_sub, W.Query_92_inf",
        "t9_2(4): W.Query_9_2S, W.Query_92_sub, W.Query_92_inf"}},
      {"no T9X.DB, T9Mode 0: the full sets", kPrepared,
       [](const std::string& db) {
         fs::remove(db + "/DOZVIL/T9X.DB");
         updateRows(db + "/DOZVIL/IST.DB", "ISTOCHN", "1", {{"BASE_IST", "О"}});
       },
       [](TData& d) { d.T9Mode = 0; }, {15, 16}, {kNoT91, kNoT92},
       {"t9_1(1): W.Query_9_1S, W.Query_9_1_full, W.Query_91_dum",
        "t9_2(2): W.Query_9_2S, W.Query_9_2_full, W.Query_91_dum",
        "t9_2(3): W.Query_9_2S, W.Query_9_2_full, W.Query_91_dum",
        "t9_2(4): W.Query_9_2S, W.Query_9_2_full, W.Query_91_dum"}},
      {"no T9X.DB, T9Mode 2: the sources with emissions in the concentration window, and the summary t9__",
       kPrepared,
       removeDozvil({"T9X.DB"}), [](TData& d) { d.T9Mode = 2; }, {16}, {kNoT92},
       {"t9_2(3): W.Query_9_2S, W.Query_9_2_rang, W.Query_91_dum", "t9__: W.Query_9__rang"}},
      {"no T9X.DB nor VIBRS.DB: the companion queries with an empty information set", kPrepared,
       removeDozvil({"T9X.DB", "VIBRS.DB"}), defaults, {15, 16}, {kNoT91, kNoT92},
       {"t9_1(1): D.Query_9_1S, D.Query_9_1, D.cds91dum", "t9_2(2): D.Query_9_2S, D.Query_9_2, D.cds91dum",
        "t9_2(3): D.Query_9_2S, D.Query_9_2, D.cds91dum", "t9_2(4): D.Query_9_2S, D.Query_9_2, D.cds91dum"}},
  };
  for (const BranchCase& c : cases) {
    SCOPED_TRACE(c.what);
    DestroyForms();
    copy.reset();
    fs::remove_all(dir / "prog");
    if (!start(c.folder)) GTEST_SKIP() << "no demo program folder in the build";
    c.prepare(copy->db);
    c.settings(*Data);
    auto engine = std::make_shared<EngineStandIn>();
    Data->TableEngine = [engine](const std::string& t, const std::string& s) { (*engine)(t, s); };
    const std::vector<DataSet*> sets = everySet();
    std::vector<std::string> filters;
    for (const DataSet* ds : sets) filters.push_back(ds->Filter() + (ds->Filtered() ? " on" : " off"));
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    for (size_t i = 0; i < c.boxes.size(); ++i) script.answer(rt::ui::mrOk);
    for (int item : c.items) Data->MakeTableDocument(item);
    EXPECT_EQ(engine->calls, c.calls);
    EXPECT_EQ(boxTexts(script), c.boxes);
    if (!c.templates.empty()) {
      EXPECT_EQ(engine->templates, c.templates);
    }
    EXPECT_EQ(engine->lacks, std::set<std::string>{});
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_FALSE(sets[i]->Active()) << nameOf(sets[i]);
      EXPECT_EQ(sets[i]->Filter() + (sets[i]->Filtered() ? " on" : " off"), filters[i]) << nameOf(sets[i]);
    }
  }
}

}  // namespace
}  // namespace docgen
