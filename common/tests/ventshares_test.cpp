// The vent-share tables built from the companion composition tables, read
// back through the table engine and through pxlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "common/testing/tables.h"
#include "common/ventshares.h"
#include "runtime/os/testing/run.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

namespace common {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;
using testutil::TempDir;

// Rows are appended in the order given, so the fixture fixes the order a builder meets them in.
// Each record lists its values in the order of `fields`.
void makeTable(const std::string& path, const std::vector<FieldDef>& fields, const std::vector<Record>& rows) {
  Table::create(path, fields);
  auto t = Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (const auto& r : rows) t->append(r);
}

FieldDef num(const char* n) { return {n, FieldType::Float, 10, 3}; }
Value N(double d) { return Value::real(d); }

// Reads a table into rows keyed by the columns asked for.
std::vector<std::vector<Value>> columns(const std::string& path, const std::vector<std::string>& names) {
  auto t = Table::open(path);
  std::vector<std::vector<Value>> out;
  t->scan([&](int64_t, const Record& r) {
    std::vector<Value> row;
    // Looked up by name, so the values follow the order of `names`, whatever the column order in
    // the file; the tests index the rows by that order.
    for (const auto& n : names) row.push_back(r[t->fieldIndex(n)]);
    out.push_back(row);
    return true;
  });
  return out;
}

// The table read back through pxlib: its field line and one line per row.
std::vector<std::string> pxlibLines(const std::string& path) {
  std::vector<std::string> lines;
  const rt::os::testing::ProgramRun run = rt::os::testing::runProgram({PXCHECK_EXE, path});
  // An EXPECT, since the ASSERT macros need a function returning void; a failed run puts the
  // program's output into the message.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A share is the row's MAX_FC divided by the sum of MAX_FC over the same vent and substance, and
// ICOUNT holds that sum. Sources 1 and 2 share vent 7 for substance 301: 1 + 3 = 4, so 0.25 and
// 0.75. A row whose vent is 0 or null gets a vent of its own, 10000 plus the source number, and a
// sum of 0 gives share 1 instead of a division by zero.
TEST(VentShares, SharesByMaximumConcentration) {
  TempDir dir;
  std::vector<FieldDef> f = {num("CITY"), num("PROM_PL"), num("ISTOCHN"), num("VENT"), {"CODE_PUS", FieldType::String, 5, 0},
                             num("SUBST"), num("MIN_FC"), num("MAX_FC"), num("PC"), num("TR_C"),
                             {"CODE_METH", FieldType::String, 30, 0}};
  auto row = [](double ist, Value vent, double subst, double maxfc) {
    return Record{N(1), N(1), N(ist), vent, Value::string("001"), N(subst), N(0), N(maxfc), N(0), N(0), Value::string("м")};
  };
  // Source 1 has two substances under vent 7, which shows that each substance is summed apart: 337
  // has the sum 0 while 301 has 4. Vent 8 has two zero rows, and a row there gets 1, not a half.
  makeTable(dir / "SOST_VID.DBF", f,
            {row(2, N(7), 301, 3), row(1, N(7), 301, 1), row(1, N(7), 337, 0), row(3, N(0), 301, 5),
             row(4, Value::null(), 301, 2), row(5, N(8), 301, 0), row(6, N(8), 301, 0)});
  ASSERT_TRUE(BuildVentShares(dir.path()));
  auto rows = columns(dir / "NSOST_VID.DB", {"ISTOCHN", "SUBST", "VENT", "ICOUNT", "VENT_PART"});
  ASSERT_EQ(rows.size(), 7u);
  std::map<std::pair<double, double>, std::vector<Value>> by;
  // Keyed by source and substance, as source 1 occurs twice.
  for (auto& r : rows) by[{r[0].asFloat(), r[1].asFloat()}] = r;
  EXPECT_EQ(by[std::make_pair(1.0, 301.0)], (std::vector<Value>{N(1), N(301), N(7), N(4), N(0.25)}));
  EXPECT_EQ(by[std::make_pair(2.0, 301.0)][4], N(0.75));
  EXPECT_EQ(by[std::make_pair(1.0, 337.0)][4], N(1));      // the vent system's total is 0
  EXPECT_EQ(by[std::make_pair(3.0, 301.0)][2], N(10003));  // VENT 0
  EXPECT_EQ(by[std::make_pair(3.0, 301.0)][4], N(1));
  EXPECT_EQ(by[std::make_pair(4.0, 301.0)][2], N(10004));  // no vent system
  EXPECT_EQ(by[std::make_pair(5.0, 301.0)][4], N(1));

  auto px = pxlibLines(dir / "NSOST_VID.DB");
  ASSERT_EQ(px.size(), 8u);
  // Cuts the field line before PROM_PL, so this checks CITY's entry and also that PROM_PL comes
  // next.
  EXPECT_EQ(px[0].substr(0, px[0].find(",PROM_PL")), "CITY:6:8");
  int quarter = 0;
  for (std::size_t i = 1; i < px.size(); ++i) {
    // VENT_PART is the last column, so the text after the last '|' is the share. Just the row of
    // source 1 and substance 301 has 0.25; the other shares are 0.75 or 1.
    std::string last = px[i].substr(px[i].rfind('|') + 1);
    if (last == "0.25") ++quarter;
  }
  EXPECT_EQ(quarter, 1);
}

// Here the vent comes from VENT_S, which pairs vents with sources. Sources 1 and 2 are under vent
// 5, so ICOUNT is 0.2 + 0.6 = 0.8 and the shares are 0.25 and 0.75; source 3 has no pair and gets
// vent 10003 with share 1.
TEST(VentShares, EmissionSharesThroughVentTable) {
  TempDir dir;
  std::vector<std::string> names = {"CITY", "PROM_PL", "ISTOCHN", "SUBST", "KOEF", "VIBR_05", "VIBR_1", "VIBR_2",
                                    "VIBR_4", "VIBR_6", "VIBR_8", "VIBR_10", "VIBR_12", "VIBR_14", "VIBR_16",
                                    "V_05_TG", "V_F_GS", "VIBR_GOD", "V_P_GS", "V_P_TG", "V_R_GS", "V_R_TG"};
  std::vector<FieldDef> f;
  for (auto& n : names) f.push_back({n, FieldType::Float, 12, 4});
  f.push_back({"CODE_METOD", FieldType::String, 30, 0});
  auto row = [&](double ist, double subst, double g) {
    // The columns start at 0 and those that matter are set by position: 2 is ISTOCHN, 3 SUBST, 5
    // VIBR_05, the last CODE_METOD. A change in the order of `names` needs the same change here.
    Record r(f.size(), N(0));
    r[2] = N(ist);
    r[3] = N(subst);
    r[5] = N(g);
    r.back() = Value::string("розрах.");
    return r;
  };
  makeTable(dir / "SOSTAV.DBF", f, {row(1, 301, 0.2), row(2, 301, 0.6), row(3, 301, 0.5)});
  makeTable(dir / "VENT_S.DBF", {num("VENT"), num("ISTOCHN")}, {{N(5), N(1)}, {N(5), N(2)}});
  ASSERT_TRUE(BuildVentEmissions(dir.path()));
  auto rows = columns(dir / "NSOSTAV.DB", {"ISTOCHN", "VENT", "ICOUNT", "VENT_PART", "CODE_METOD"});
  ASSERT_EQ(rows.size(), 3u);
  std::map<double, std::vector<Value>> by;
  for (auto& r : rows) by[r[0].asFloat()] = r;
  EXPECT_EQ(by[1][1], N(5));
  // Within a tolerance, as 0.2 and 0.6 have no exact binary form.
  EXPECT_NEAR(by[1][2].asFloat(), 0.8, 1e-12);
  EXPECT_NEAR(by[1][3].asFloat(), 0.25, 1e-12);
  EXPECT_NEAR(by[2][3].asFloat(), 0.75, 1e-12);
  EXPECT_EQ(by[3][1], N(10003));  // not listed in VENT_S
  EXPECT_EQ(by[3][3], N(1));
  EXPECT_EQ(by[3][4], Value::string("розрах."));
}

// The same rows weighed by the emission in g/s (the data-preparation
// program, the document generator) and by the annual emission (the XML
// generator).
TEST(VentShares, EmissionSharesByGramsPerSecondOrTonnesPerYear) {
  TempDir dir;
  std::vector<FieldDef> f;
  for (const char* n : {"CITY", "PROM_PL", "ISTOCHN", "SUBST", "KOEF", "VIBR_05", "VIBR_1", "VIBR_2", "VIBR_4", "VIBR_6",
                        "VIBR_8", "VIBR_10", "VIBR_12", "VIBR_14", "VIBR_16", "V_05_TG", "V_F_GS", "VIBR_GOD", "V_P_GS",
                        "V_P_TG", "V_R_GS", "V_R_TG"})
    f.push_back(num(n));
  f.push_back({"CODE_METOD", FieldType::String, 30, 0});
  auto row = [&](double ist, double gs, double tg) {
    Record r(f.size(), N(0));
    r[2] = N(ist);
    r[3] = N(301);
    r[5] = N(gs);
    // Position 15 is V_05_TG, the annual weight; position 5, VIBR_05, is the one in g/s.
    r[15] = N(tg);
    return r;
  };
  // Sources 1 and 2 rank oppositely in the two columns, so a builder reading the wrong one gives
  // 0.75 where 0.25 is due.
  makeTable(dir / "SOSTAV.DBF", f, {row(1, 0.2, 3), row(2, 0.6, 1), row(3, 0, 0), row(4, 0, 0)});
  makeTable(dir / "VENT_S.DBF", {num("VENT"), num("ISTOCHN")}, {{N(5), N(1)}, {N(5), N(2)}, {N(6), N(3)}, {N(6), N(4)}});
  const std::vector<std::pair<EmissionWeight, std::vector<double>>> cases = {
      {EmissionWeight::GramsPerSecond, {0.25, 0.75, 1, 1}},
      {EmissionWeight::TonnesPerYear, {0.75, 0.25, 1, 1}},  // a group whose sum is 0: share 1
  };
  for (const auto& [weight, shares] : cases) {
    ASSERT_TRUE(BuildVentEmissions(dir.path(), weight));
    auto rows = columns(dir / "NSOSTAV.DB", {"ISTOCHN", "VENT_PART"});
    ASSERT_EQ(rows.size(), shares.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][0], N(static_cast<double>(i + 1)));
      EXPECT_NEAR(rows[i][1].asFloat(), shares[i], 1e-12) << i;
    }
  }
  // The last build of the loop was by tonnes and left 0.75 in the first row, so 0.25 can come just
  // from a new build with the default weight.
  EXPECT_EQ(BuildVentEmissions(dir.path()), true);
  EXPECT_NEAR(columns(dir / "NSOSTAV.DB", {"VENT_PART"})[0][0].asFloat(), 0.25, 1e-12);  // g/s unless told
}

// A source that several vent systems list gives a row for each, in the
// vent table's order; a source without a number is listed by none.
TEST(VentShares, SourcesListedBySeveralVentsOrNone) {
  TempDir dir;
  std::vector<FieldDef> f;
  for (const char* n : {"CITY", "PROM_PL", "ISTOCHN", "SUBST", "KOEF", "VIBR_05", "VIBR_1", "VIBR_2", "VIBR_4", "VIBR_6",
                        "VIBR_8", "VIBR_10", "VIBR_12", "VIBR_14", "VIBR_16", "V_05_TG", "V_F_GS", "VIBR_GOD", "V_P_GS",
                        "V_P_TG", "V_R_GS", "V_R_TG"})
    f.push_back(num(n));
  f.push_back({"CODE_METOD", FieldType::String, 30, 0});
  auto row = [&](Value ist, double gs) {
    Record r(f.size(), N(0));
    r[2] = ist;
    r[3] = N(301);
    r[5] = N(gs);
    return r;
  };
  makeTable(dir / "SOSTAV.DBF", f, {row(N(1), 0.2), row(Value::null(), 0.4), row(N(2), 0.6)});
  // Source 2 is listed under 7 before 5, so its rows come in that order and not by vent number.
  // Its 0.6 counts in full in each: alone under 7 it gives 1, beside 0.2 under 5 it gives 0.75.
  // The vent 8 row without a source must not match the composition row without one.
  makeTable(dir / "VENT_S.DBF", {num("VENT"), num("ISTOCHN")},
            {{N(7), N(2)}, {N(5), N(1)}, {N(5), N(2)}, {N(8), Value::null()}});
  ASSERT_TRUE(BuildVentEmissions(dir.path()));
  auto rows = columns(dir / "NSOSTAV.DB", {"ISTOCHN", "VENT", "ICOUNT", "VENT_PART"});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0][0].isNull());  // no source number: sorted first, its own vent 10000
  EXPECT_EQ(rows[0][1], N(10000));
  EXPECT_EQ(rows[1][0], N(1));
  EXPECT_EQ(rows[1][1], N(5));
  EXPECT_NEAR(rows[1][3].asFloat(), 0.25, 1e-12);
  EXPECT_EQ(rows[2][0], N(2));
  EXPECT_EQ(rows[2][1], N(7));
  EXPECT_NEAR(rows[2][3].asFloat(), 1, 1e-12);
  EXPECT_EQ(rows[3][0], N(2));
  EXPECT_EQ(rows[3][1], N(5));
  EXPECT_NEAR(rows[3][2].asFloat(), 0.8, 1e-12);
  EXPECT_NEAR(rows[3][3].asFloat(), 0.75, 1e-12);
}

// A missing companion table answers false and leaves the previous table.
TEST(VentShares, MissingCompanionTableFailsQuietly) {
  TempDir dir;
  EXPECT_FALSE(BuildVentShares(dir.path()));
  EXPECT_FALSE(BuildVentEmissions(dir.path()));
  EXPECT_FALSE(std::filesystem::exists(dir / "NSOST_VID.DB"));
  // This build has to succeed, so that the later failing one has a table to leave alone.
  makeTable(dir / "SOST_VID.DBF", {num("CITY"), num("PROM_PL"), num("ISTOCHN"), num("VENT"), {"CODE_PUS", FieldType::String, 5, 0},
                                   num("SUBST"), num("MIN_FC"), num("MAX_FC"), num("PC"), num("TR_C"),
                                   {"CODE_METH", FieldType::String, 30, 0}},
            {{N(1), N(1), N(1), N(2), Value::string("001"), N(301), N(0), N(1), N(0), N(0), Value()}});
  ASSERT_TRUE(BuildVentShares(dir.path()));
  const std::string before = common::testing::FileBytes(dir / "NSOST_VID.DB");
  std::filesystem::remove(dir / "SOST_VID.DBF");
  EXPECT_FALSE(BuildVentShares(dir.path()));
  EXPECT_EQ(common::testing::FileBytes(dir / "NSOST_VID.DB"), before);
}

}  // namespace
}  // namespace common
