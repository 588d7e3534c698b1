// The companion fallback queries of TData: on a copy of the demo program
// folder as the build makes it (companion tables only, no DOZVIL tables),
// after the vent-share builders and intNDI.db, each query opens with its
// declared fields and gives the demo's rows; the calculated fields row by
// row.
#include "docgen/dat_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ventshares.h"
#include "common/worktables.h"
#include "docgen/tests/datasets.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace {

using docgen::CompanionQueries;
using namespace datasets;

class Companion : public DecimalComma {
 protected:
  void SetUp() override {
    DecimalComma::SetUp();
    ASSERT_TRUE(demo.present) << "the build's demo program folder";
    nsi = demo.program + "DATA/NSI";
    ASSERT_TRUE(common::BuildVentShares(demo.db));
    ASSERT_TRUE(common::BuildVentEmissions(demo.db));
    ASSERT_TRUE(common::BuildInterNDI(demo.db, nsi));
    data.Companion.DBPath = [this] { return demo.db; };
    data.Companion.NSIPath = [this] { return nsi; };
    data.Companion.Usual = [this](int i) { return usual[static_cast<size_t>(i)]; };
    data.Companion.Hazard = [this](int i) { return hazard[static_cast<size_t>(i)]; };
    data.ControlPointYear = "2025";
  }
  std::vector<std::string> column(Query& q, const char* field) {
    q.Open();
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(shown(q.FieldByName(field)));
    return out;
  }
  // The substances of a list (a grouped list of no substance has its one
  // row of blanks, which the table routine passes over).
  std::set<std::string> substances(Query& q) {
    q.Close();
    std::set<std::string> out;
    for (const std::string& s : column(q, "SUBST"))
      if (!s.empty()) out.insert(s);
    q.Close();
    return out;
  }
  prep::testing::TempDir dir;
  prep::testing::DemoProgram demo{dir, TARSA_BINARY_DIR "/demo-built"};
  std::string nsi;
  std::array<int, 6> usual{}, hazard{};
  CompanionQueries data;
};

TEST_F(Companion, EveryQueryOpensOnTheDemoWithItsDeclaredFields) {
  for (Query* q : data.CompanionSets()) {
    SCOPED_TRACE(q->Name);
    ASSERT_NO_THROW(q->Open());
    expectDeclaredFields(*q);
    EXPECT_GT(q->RecordCount(), 0);
    for (q->First(); !q->Eof(); q->Next())
      for (int i = 0; i < q->FieldCount(); ++i) (void)q->Fields(i).DisplayText();
    q->Close();
  }
}

TEST_F(Companion, TheDemosRowsComeFromItsCompanionTablesAndReferenceBases) {
  // The chimney, source 1 (round, 0.8 m, 4.2 m3/s), with its two boilers:
  // each boiler's share of the emission, once.
  data.Query_6_3.Open();
  ASSERT_TRUE(data.Query_6_3.Locate("ISTOCHN;CODE_PUS;SUBST", {Value::real(1), Value::string("001"), Value::real(301)}));
  EXPECT_NEAR(data.Query_6_3.FieldByName("SCOR").AsFloat(), 8.3556, 5e-5);
  EXPECT_EQ(shown(data.Query_6_3.FieldByName("OUT_D")), "0,8");
  EXPECT_EQ(shown(data.Query_6_3.FieldByName("VIBR_05")), "0,11");
  EXPECT_EQ(shown(data.Query_6_3.FieldByName("COR_CODE")), "4001\n301");
  data.Query_6_2.Open();
  ASSERT_TRUE(data.Query_6_2.Locate("ISTOCHN;SUBST", {Value::real(1), Value::real(301)}));
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("VIBR_05")), "0,22");
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("V_KG_GOD")), "0,792");
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("CODE_PRO")), "1");
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("COR_CODE")), "4001 / \n301");
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("POROG")), "1,5");
  EXPECT_EQ(shown(data.Query_6_2.FieldByName("NAME_SUBST")), "Азоту діоксид");

  // The control points of 2025 with their values.
  data.Query_12_1.Open();
  std::vector<std::string> points;
  for (data.Query_12_1.First(); !data.Query_12_1.Eof(); data.Query_12_1.Next())
    points.push_back(shown(data.Query_12_1.FieldByName("ISTOCHN")) + "." + shown(data.Query_12_1.FieldByName("C_POINT")) +
                     " " + shown(data.Query_12_1.FieldByName("SUBST")) + " " +
                     shown(data.Query_12_1.FieldByName("V_MG_M3")) + " " + shown(data.Query_12_1.FieldByName("NAME_PRO")));
  EXPECT_EQ(points, (std::vector<std::string>{"1.1 301 52,38 Виробництво теплової енергії",
                                              "1.1 337 35,71 Виробництво теплової енергії",
                                              "4.2 2936 57,87 Ремонт обладнання"}));

  // Table 13.1: one row per emitted substance; the total of the emissions.
  data.Query_13_1.Open();
  EXPECT_EQ(data.Query_13_1.RecordCount(), 18);
  double sum = 0;
  for (data.Query_13_1.First(); !data.Query_13_1.Eof(); data.Query_13_1.Next())
    sum += data.Query_13_1.FieldByName("VIBR_TG").AsFloat();
  data.Query_13_1SUM.Open();
  EXPECT_NEAR(data.Query_13_1SUM.FieldByName("VIBR_TG").AsFloat(), sum, 1e-9);
  EXPECT_NEAR(sum, 2717.9713017, 1e-6);

  // Table 6.6: the one unorganised source, the workshop's gate.
  EXPECT_EQ(column(data.Query_6_6, "ISTOCHN"), (std::vector<std::string>{"5", "5"}));
  EXPECT_EQ(column(data.Query_6_6, "V_KG_GOD"), (std::vector<std::string>{"0,072", "0,0468"}));
  // Table 9.2: the sources of the production that is not the main one.
  data.Query_9_2.Open();
  std::set<std::string> sources92;
  for (const std::string& s : column(data.Query_9_2, "ISTOCHN")) sources92.insert(s);
  EXPECT_EQ(sources92, (std::set<std::string>{"2", "3", "4", "5"}));
  // The title: the enterprise in its settlement, and the base year.
  data.QueryTitle.Open();
  EXPECT_EQ(shown(data.QueryTitle.FieldByName("BASE_Y")), "2025");
  EXPECT_EQ(shown(data.QueryTitle.FieldByName("NAME_CITY")), "м. Бердичів");
}

TEST_F(Companion, TheRangesOfTable6_1) {
  // All bounds 0: the first two lists hold group 0 alone, the third every
  // substance with a group, which here is every substance.
  EXPECT_EQ(substances(data.Query_6_1_GR_1), std::set<std::string>{});
  EXPECT_EQ(substances(data.Query_6_1_GR_2), std::set<std::string>{});
  EXPECT_EQ(substances(data.Query_6_1_GR_3).size(), 18u);
  EXPECT_EQ(substances(data.Query_6_1_GR_3), substances(data.Query_6_1_FULL));
  // Nitrogen dioxide's group 4001 among the usual ones, the metals' among
  // the hazardous ones; the rest outside both.
  usual = {4000, 4999, 0, 0, 0, 0};
  hazard = {0, 0, 1000, 1999, 0, 0};
  EXPECT_EQ(substances(data.Query_6_1_GR_1), std::set<std::string>{"301"});
  EXPECT_EQ(substances(data.Query_6_1_GR_2), (std::set<std::string>{"123", "143"}));
  const std::set<std::string> other = substances(data.Query_6_1_GR_3);
  EXPECT_EQ(other.size(), 15u);
  EXPECT_EQ(other.count("301") + other.count("123") + other.count("143"), 0u);
  // The carbon dioxide without a limit.
  EXPECT_EQ(substances(data.Query_6_1_GR_4), std::set<std::string>{});
  // The totals over the emissions of each list.
  data.Query_6_1_GR_1_SUMMA.Open();
  EXPECT_EQ(shown(data.Query_6_1_GR_1_SUMMA.FieldByName("VIBR_FACT")), "2,9");
  EXPECT_EQ(shown(data.Query_6_1_GR_1_SUMMA.FieldByName("SUM_POROG")), "1,5");
  data.Query_6_1_GR_2_SUMMA.Open();
  EXPECT_EQ(shown(data.Query_6_1_GR_2_SUMMA.FieldByName("SUM_POROG")), "1,005");  // 123 twice, 143 once
  // The numbers of the rows.
  data.Query_6_1_FULL.Open();
  EXPECT_EQ(column(data.Query_6_1_FULL, "NUMBER").back(), "18");
}

// The placeholders are filled anew at every opening, from the text as
// designed: another reference folder is named at the next opening.
TEST_F(Companion, EachOpeningNamesTheFoldersOfTheMoment) {
  // Each folder inside a quoted table name.
  auto inSql = [](const std::string& folder) { return rt::text::replaceAll(folder, "\"", "\"\"") + "\\PDK.DBF"; };
  data.Query_5_3.Open();
  EXPECT_NE(data.Query_5_3.SQL.Text().find(inSql(nsi)), std::string::npos);
  EXPECT_EQ(data.Query_5_3.SQL.Text().find("PDK_BASE_FILE"), std::string::npos);
  data.Query_5_3.Close();
  const std::string other = dir / "other NSI";
  std::filesystem::copy(nsi, other);
  nsi = other;
  data.Query_5_3.Open();
  EXPECT_NE(data.Query_5_3.SQL.Text().find(inSql(other)), std::string::npos);
  EXPECT_EQ(data.Query_5_3.RecordCount(), 18);
  data.Query_5_3.Close();
  // A reference base that is missing is the query's error.
  std::filesystem::remove(std::filesystem::path(other) / "PDK.DBF");
  EXPECT_THROW(data.Query_5_3.Open(), rt::data::DatabaseError);
  // The control points of a year that has none.
  data.ControlPointYear = "2024";
  EXPECT_THROW(data.Query_12_1.Open(), rt::data::DatabaseError);
}

// The calculated fields, row by row.
struct Case {
  const char* set;
  std::vector<Values> rows;
  std::vector<Values> expected;
};

const Case kCases[] = {
    // The larger limit, the maximum single one on a tie.
    {"Query_5_3",
     {{{"PDK_MAX", "0.2"}, {"PDK_DAY", "0.04"}, {"SUBST", "301"}, {"GR_OBLIK", "4001"}},
      {{"PDK_MAX", "0.5"}, {"PDK_DAY", "0.5"}, {"SUBST", "330"}},
      {{"PDK_DAY", "0.04"}, {"SUBST", "123"}, {"GR_OBLIK", "1001"}},
      {{"SUBST", "7000"}}},
     {{{"NUMBER", "1"}, {"GDK", "0,2"}, {"COR_CODE", "4001\n301"}},
      {{"NUMBER", "2"}, {"GDK", "0,5"}, {"COR_CODE", "\n330"}},
      {{"GDK", "0,04"}, {"COR_CODE", "1001\n123"}},
      {{"GDK", ""}, {"QUAL", ""}}}},
    {"Query_6_1_GR_3",
     {{{"SUBST", "301"}, {"GR_OBLIK", "4001"}}, {{"SUBST", "410"}}},
     {{{"NUMBER", "1"}, {"COR_CODE", "4001\n301"}}, {{"NUMBER", "2"}, {"COR_CODE", "\n410"}}}},
    {"Query_2_1", {{}}, {{{"NUMBER", "1"}}}},
    {"Query_4_1", {{}}, {{{"NUMBER", "1"}, {"STORAGE", ""}, {"DOC", ""}}}},
    // Table 6.2's code: group " / " LF substance; empty when both are.
    {"Query_6_2",
     {{{"SUBST", "301"}, {"VIBR_05", "0.22"}, {"V_05_TG", "2.9"}, {"MAX_FC", "52.38"}, {"MODEL", "444"},
       {"RASHOD", "4.2"}, {"D", "0"}},
      {{"SUBST", "301"}, {"GR_OBLIK", "4001"}, {"MODEL", "666"}, {"RASHOD", "3"}, {"X_2", "2"}, {"Y_2", "0.5"}},
      {}},
     {{{"COR_CODE", " / \n301"}, {"V_KG_GOD", "0,792"}, {"V_GS", "0,22"}, {"V_TG", "2,9"}, {"V_MG_M3", "52,38"},
       {"SCOR", "0"}, {"OUT_D", "0"}, {"SAMPL", ""}, {"ND", "0"}, {"NSPEED", "0"}, {"NRASHOD", "4,2"}},
      {{"COR_CODE", "4001 / \n301"}, {"SCOR", "3"}, {"NSPEED", "3"}, {"V_KG_GOD", ""}},
      {{"COR_CODE", ""}}}},
    {"Query_6_3",
     {{{"SUBST", "301"}, {"VIBR_05", "0.1"}, {"MAX_FC", "30"}, {"MODEL", "555"}, {"RASH", "3"}, {"D", "6.5"}}},
     {{{"COR_CODE", "\n301"}, {"V_KG_GOD", "0,36"}, {"V_GS", "0,1"}, {"V_MG_M3", "30"}, {"SCOR", "6,5"},
       {"OUT_D", "0"}}}},
    {"Query_6_4", {{{"SUBST", "2902"}, {"GR_OBLIK", "3001"}}}, {{{"COR_CODE", "3001\n2902"}}}},
    {"Query_6_5", {{{"SUBST", "337"}, {"V_ZALP", "0.45"}}}, {{{"V_KG_GOD", "1,62"}, {"COR_CODE", "\n337"}}}},
    {"Query_6_6", {{{"SUBST", "123"}, {"V_F_GS", "0.02"}}}, {{{"V_KG_GOD", "0,072"}, {"COR_CODE", "\n123"}}}},
    {"Query_8_1",
     {{{"NAME_SUBST", "Азоту діоксид"}, {"VIBR_GOD", "0.22"}, {"VIBR_MG", "52.38"}}},
     {{{"FACT_MG_M3", "52,38"}, {"FACT_KG_GOD", "0,792"}, {"NAME_VIBR", "Азоту діоксид"}, {"NORM_KG_GOD", ""}}}},
    {"Query_9_1",
     {{{"NAME_SUBST", "Метан"}, {"VIBR_MG", "0.643"}, {"VIBR_GS", "0.0027"}}},
     {{{"FACT_MG_M3", "0,643"}, {"FACT_G_S", "0,0027"}, {"NAME_VIBR", "Метан"}, {"TERMIN", ""}}}},
    {"Query_9_2", {{{"NAME_SUBST", "Ксилол"}, {"VIBR_MG", "42.86"}}}, {{{"FACT_MG", "42,86"}, {"NAME_VIBR", "Ксилол"}}}},
    {"Query_10_1", {{}}, {{{"COST", ""}, {"EFF", ""}}}},
    {"QueryTitle", {{{"NAME_OBJ", "ТОВ"}}}, {{{"FIO_DEV", ""}, {"POS_DEV", ""}, {"DATA", ""}, {"DATA2", ""}}}},
};

using CompanionCalc = DecimalComma;

TEST_F(CompanionCalc, EachHandlerComputesItsFieldsFromTheRow) {
  CompanionQueries data;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    Query* q = data.FindCompanionSet(c.set);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(computed(*q, c.rows, c.expected), c.expected);
  }
}

}  // namespace
