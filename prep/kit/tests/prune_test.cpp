#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prep/kit/prune.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"

namespace prep {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::OpenMode;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;
using testing::makeTable;
using testing::num;
using testing::str;
using testing::TempDir;

// The text of one field of every row, in file order.
std::vector<std::string> column(const std::string& path, const std::string& field) {
  auto t = Table::open(path);
  const int i = t->fieldIndex(field);
  std::vector<std::string> out;
  for (int64_t r = 0; r < t->recordCount(); ++r) out.push_back(TFormVib_Vir2::FieldText(*t, i, r));
  return out;
}

using V = std::vector<std::string>;

// A database with two sites: site 1 has source 101, site 2 sources 201 and
// 202; a source of release and a source with no site at all. Unit type G1
// serves 101 and 201, G2 only 202, G3 nobody.
struct TwoSites {
  TempDir dir;
  std::string db = dir.path() + "/DB";
  TwoSites() {
    testing::makeDirs(db + "/DOZVIL");
    const FieldDef fPromPl{"PROM_PL", FieldType::Float, 4, 0};
    const FieldDef fIst{"ISTOCHN", FieldType::Float, 6, 0};
    const FieldDef fNote{"NOTE", FieldType::String, 10, 0};
    makeTable(db + "/DOZVIL/PRPL.DB", {{"PROMPL", FieldType::Float}, {"NAME_PR_PL", FieldType::String, 255}},
              {{num(1), str("one")}, {num(2), str("two")}, {num(3), str("three")}});
    makeTable(db + "/PROM_PL.DBF", {fPromPl, {"NAME_PR_PL", FieldType::String, 60}},
              {{num(2), str("two")}, {num(1), str("one")}, {num(3), str("three")}});
    makeTable(db + "/IST_VID.DBF", {fPromPl, {"CODE_PUS", FieldType::String, 5}},
              {{num(1), str("A")}, {num(2), str("B")}, {Value::null(), str("C")}, {num(1), str("D")}});
    makeTable(db + "/ISTOCHN.DBF", {fPromPl, fIst},
              {{num(2), num(201)}, {num(1), num(101)}, {num(2), num(202)}, {Value::null(), num(301)}});
    const std::vector<Record> perSource = {{num(101), str("a")}, {num(201), str("b")}, {num(202), str("c")},
                                           {num(201), str("d")}, {num(101), str("e")}};
    for (const char* name : {"/DOZVIL/VIBR.DB", "/DOZVIL/VIBRS.DB", "/SOSTAV.DBF", "/SOST_VID.DBF", "/EFF_GOU.DBF",
                             "/DOZVIL/CTRL.DB"})
      makeTable(db + name, {fIst, fNote}, perSource);
    for (const char* name : {"/IST_Z_I.DBF", "/IST_Z_V.DBF"})
      makeTable(db + name, {{"Z_IST", FieldType::Float, 6, 0}, fNote}, perSource);
    makeTable(db + "/IST_V_GO.DBF", {fIst, {"CODE_GOU", FieldType::String, 10}},
              {{num(201), str("G1")}, {num(101), str("G1")}, {num(202), str("G2")}, {num(301), str("G3")}});
    makeTable(db + "/SPIS_PG.DBF", {{"CODE_GOU", FieldType::String, 10}, {"NAME", FieldType::String, 20}},
              {{str("G1"), str("cyclone")}, {str("G2"), str("filter")}, {str("G3"), str("scrubber")},
               {str("G4"), str("unused")}});
  }
  std::string p(const char* rel) const { return db + "/" + rel; }
};

TEST(KeepOneSite, RemovesEveryRowOfTheOtherSitesAndTheirSources) {
  TwoSites f;
  TFormVib_Vir2 prune;
  prune.KeepOneSite(f.db, "1", "one");

  EXPECT_EQ(column(f.p("DOZVIL/PRPL.DB"), "PROMPL"), V({"1"}));
  EXPECT_EQ(column(f.p("PROM_PL.DBF"), "PROM_PL"), V({"1"}));
  // A row whose site is empty differs from the number: deleted.
  EXPECT_EQ(column(f.p("IST_VID.DBF"), "CODE_PUS"), V({"A", "D"}));
  EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"101"}));
  for (const char* name : {"DOZVIL/VIBR.DB", "DOZVIL/VIBRS.DB", "SOSTAV.DBF", "SOST_VID.DBF", "EFF_GOU.DBF",
                           "DOZVIL/CTRL.DB", "IST_Z_I.DBF", "IST_Z_V.DBF"})
    EXPECT_EQ(column(f.p(name), "NOTE"), V({"a", "e"})) << name;
  // The units of 201 and 202 go; the unit of 301 (a source without a site,
  // removed too) goes.
  EXPECT_EQ(column(f.p("IST_V_GO.DBF"), "ISTOCHN"), V({"101"}));
  // G1 is still used by the kept source 101 and stays; G2 and G3 were used
  // only by removed sources; G4 by nobody, so no removal touched it.
  EXPECT_EQ(column(f.p("SPIS_PG.DBF"), "CODE_GOU"), V({"G1", "G4"}));
}

TEST(KeepOneSite, ASecondRunAndASingleSiteDatabaseLoseNothing) {
  TwoSites f;
  TFormVib_Vir2 prune;
  prune.KeepOneSite(f.db, "2", "two");
  EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"201", "202"}));
  EXPECT_EQ(column(f.p("DOZVIL/VIBR.DB"), "NOTE"), V({"b", "c", "d"}));
  EXPECT_EQ(column(f.p("SPIS_PG.DBF"), "CODE_GOU"), V({"G1", "G2", "G4"}));
  prune.KeepOneSite(f.db + "/", "2", "two");
  EXPECT_EQ(column(f.p("DOZVIL/PRPL.DB"), "PROMPL"), V({"2"}));
  EXPECT_EQ(column(f.p("IST_VID.DBF"), "CODE_PUS"), V({"B"}));
  EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"201", "202"}));
  EXPECT_EQ(column(f.p("DOZVIL/VIBR.DB"), "NOTE"), V({"b", "c", "d"}));
  EXPECT_EQ(column(f.p("IST_V_GO.DBF"), "CODE_GOU"), V({"G1", "G2"}));
  EXPECT_EQ(column(f.p("SPIS_PG.DBF"), "CODE_GOU"), V({"G1", "G2", "G4"}));
}

// A database whose emission, totals and proposals tables (or whose gas
// cleaning) do not exist yet: those are passed over, everything else goes.
TEST(KeepOneSite, ATableThatDoesNotExistIsPassedOver) {
  {
    TwoSites f;
    for (const char* name : {"DOZVIL/VIBR.DB", "DOZVIL/VIBRS.DB", "DOZVIL/CTRL.DB"}) Table::removeFiles(f.p(name));
    TFormVib_Vir2 prune;
    prune.KeepOneSite(f.db, "1", "one");
    EXPECT_EQ(column(f.p("DOZVIL/PRPL.DB"), "PROMPL"), V({"1"}));
    EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"101"}));
    for (const char* name : {"SOSTAV.DBF", "SOST_VID.DBF", "EFF_GOU.DBF", "IST_Z_I.DBF", "IST_Z_V.DBF"})
      EXPECT_EQ(column(f.p(name), "NOTE"), V({"a", "e"})) << name;
    EXPECT_EQ(column(f.p("SPIS_PG.DBF"), "CODE_GOU"), V({"G1", "G4"}));
    for (const char* name : {"DOZVIL/VIBR.DB", "DOZVIL/VIBRS.DB", "DOZVIL/CTRL.DB"})
      EXPECT_FALSE(Table::exists(f.p(name))) << name;
  }
  {
    // No gas cleaning at all; no sources either.
    TwoSites f;
    Table::removeFiles(f.p("IST_V_GO.DBF"));
    Table::removeFiles(f.p("SPIS_PG.DBF"));
    TFormVib_Vir2 prune;
    prune.KeepOneSite(f.db, "2", "two");
    EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"201", "202"}));
    EXPECT_EQ(column(f.p("DOZVIL/CTRL.DB"), "NOTE"), V({"b", "c", "d"}));
    Table::removeFiles(f.p("ISTOCHN.DBF"));
    prune.KeepOneSite(f.db, "1", "one");
    EXPECT_EQ(column(f.p("DOZVIL/PRPL.DB"), "PROMPL"), V({}));
    EXPECT_EQ(column(f.p("DOZVIL/CTRL.DB"), "NOTE"), V({"b", "c", "d"}));
  }
}

// A table that exists but cannot be written (damaged, lacking a compared
// field, read-only) is reported before anything is deleted, with every such
// table named.
TEST(KeepOneSite, ATableThatCannotBeWrittenIsReportedBeforeAnythingIsDeleted) {
  TwoSites f;
  makeTable(f.p("IST_VID.DBF"), {{"SITE", FieldType::Float, 4, 0}}, {{num(2)}});
  makeTable(f.p("IST_V_GO.DBF"), {{"ISTOCHN", FieldType::Float, 6, 0}}, {{num(201)}});
  testing::writeFile(f.p("EFF_GOU.DBF"), "not a table");
  const bool asRoot = ::geteuid() == 0;  // root writes into read-only files
  if (!asRoot) ::chmod(f.p("SOSTAV.DBF").c_str(), 0444);
  TFormVib_Vir2 prune;
  try {
    prune.KeepOneSite(f.db, "1", "one");
    ADD_FAILURE() << "no error";
  } catch (const KeepOneSiteRefused& e) {
    std::vector<std::string> lines;
    std::string text = e.what();
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), asRoot ? 3u : 4u) << text;
    EXPECT_EQ(lines[0], "IST_VID.DBF: немає поля PROM_PL");
    std::size_t next = 1;
    if (!asRoot) {
      EXPECT_EQ(lines[next++].rfind("SOSTAV.DBF: не відкривається для запису (", 0), 0u) << text;
    }
    EXPECT_EQ(lines[next].rfind("EFF_GOU.DBF: не відкривається для запису (", 0), 0u) << text;
    EXPECT_EQ(lines[next].back(), ')');
    EXPECT_EQ(lines[next + 1], "IST_V_GO.DBF: немає поля CODE_GOU");
  }
  EXPECT_EQ(column(f.p("DOZVIL/PRPL.DB"), "PROMPL"), V({"1", "2", "3"}));
  EXPECT_EQ(column(f.p("PROM_PL.DBF"), "PROM_PL"), V({"2", "1", "3"}));
  EXPECT_EQ(column(f.p("ISTOCHN.DBF"), "ISTOCHN"), V({"201", "101", "202", "301"}));
  EXPECT_EQ(column(f.p("DOZVIL/VIBR.DB"), "NOTE").size(), 5u);
}

}  // namespace
}  // namespace prep
