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
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/testing/programcopy.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "docgen/main.h"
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

  void operator()(const std::string& templatePath, const std::string& suffix) {
    const std::string file = fs::path(rt::os::resolvePath(templatePath)).filename().string();
    const std::string base = file.substr(0, file.size() - 4);
    const std::string workbook = base + suffix;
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
};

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
        "t7_1: W.QueryBest, W.Query_Com", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t13_1: W.Query_13_1, W.Query_13_1SUM",
        "t13_2(103): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM"}},
      {"the prepared demo, tables 6.1 and 13.x by 2-TP group", kPrepared, none, 1,
       {"title: W.QueryTitle", "t2_1: W.Query_2_1", "t4_1: W.Query_4_1", "t4_2: W.QueryFuel", "t5_1: W.QueryGeo",
        "t5_2: D.Query_5_2", "t5_3: W.Query_5_3", t61("W.", "Query_6_1_FULLg"), "t6_2: W.Query_6_2_pro",
        "t6_3: W.Query_6_3", "t6_4: W.cds_6_4", "t6_5: W.Query_6_5", "t6_6: W.Query_6_6",
        "t7_1: W.QueryBest, W.Query_Com", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t13_1: W.Query_13_1g, W.Query_13_1SUMg",
        "t13_2(103): W.Query_13_2S, W.Query_13_2g, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2g, W.Query_13_2SUM"}},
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
        "t7_1: W.QueryBest, W.Query_Com", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: W.cdsNS, W.Query_Com",
        "t11_1: unfilled t11_", "t13_1: W.Query_13_1, W.Query_13_1SUM",
        "t13_2(103): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM",
        "t13_2(303): W.Query_13_2S, W.Query_13_2, W.Query_13_2SUM"}},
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
        "t7_1: W.QueryBest, W.Query_Com", "t10_1: W.Query_10_1, W.Query_Com", "t10_2: unfilled t10_2",
        "t11_1: unfilled t11_", "t13_1: D.Query_13_1, D.Query_13_1SUM",
        "t13_2(1): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM",
        "t13_2(2): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM"}},
      {"no DOZVIL tables", kBuilt, noDozvil, 0,
       {"title: D.QueryTitle", "t2_1: D.Query_2_1", "t4_1: D.Query_4_1", "t4_2: unfilled t4_", "t5_1: unfilled t5_1",
        "t5_2: D.Query_5_2", "t5_3: D.Query_5_3", t61("D.", "Query_6_1_FULL"), "t6_2: D.Query_6_2",
        "t6_3: D.Query_6_3", "t6_4: D.Query_6_4", "t6_5: D.Query_6_5", "t6_6: D.Query_6_6",
        "t7_1: unfilled t7_1", "t10_1: D.Query_10_1, -", "t10_2: unfilled t10_2", "t11_1: unfilled t11_",
        "t13_1: D.Query_13_1, D.Query_13_1SUM", "t13_2(1): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM",
        "t13_2(2): D.Query_13_2S, D.Query_13_2, D.Query_13_2SUM"}},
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
    std::vector<DataSet*> sets(DataW->Queries().begin(), DataW->Queries().end());
    sets.insert(sets.end(), Data->CompanionSets().begin(), Data->CompanionSets().end());
    sets.push_back(&DataW->cdsNS);
    sets.push_back(&DataW->cds_6_3);
    std::vector<std::string> filters;
    for (const DataSet* ds : sets) filters.push_back(ds->Filter() + (ds->Filtered() ? " on" : " off"));
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    for (int i = 0; i < 23; ++i) Data->MakeTableDocument(i);
    EXPECT_EQ(engine->calls, c.calls);
    EXPECT_EQ(engine->lacks, std::set<std::string>{});
    // Every data set is closed again, its filter as it was.
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_FALSE(sets[i]->Active()) << nameOf(sets[i]);
      EXPECT_EQ(sets[i]->Filter() + (sets[i]->Filtered() ? " on" : " off"), filters[i]) << nameOf(sets[i]);
    }
  }
}

}  // namespace
}  // namespace docgen
