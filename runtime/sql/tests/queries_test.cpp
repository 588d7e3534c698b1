// The query texts of the programs' data sets: each translates and runs, and
// a few give the rows worked out by hand on a small fixture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/sql/sql.h"
#include "runtime/sql/tests/memtable.h"

#include "runtime/sql/tests/dialect_cases.inc"

namespace rt::sql::test {
namespace {

using tables::Record;
using tables::Value;

// Only a prefix for the store's keys: the tables of these tests are found in memory under this
// folder.
const std::string kDb = "/nonexistent-db";

// The case tables are named with backslashes, while the store's keys join folder and name with
// forward slashes.
std::string native(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The query text holding `needle`.
std::string query(const std::string& needle) {
  // The first match wins, so a needle has to be specific enough to pick the intended text. Without
  // a match the test is marked failed but goes on with an empty statement.
  for (const char* q : kDialectQueries)
    if (std::string(q).find(needle) != std::string::npos) return q;
  ADD_FAILURE() << "no query holds " << needle;
  return "";
}

TEST(DialectQueries, EveryTextTranslatesAndRuns) {
  MemStore store;
  // All columns are made strings and the tables stay empty, so this checks that names resolve and
  // statements run, not what they return.
  for (const CaseTable& t : kDialectTables) {
    std::vector<tables::FieldDef> fields;
    std::stringstream ss(t.columns);
    std::string col;
    while (std::getline(ss, col, ',')) fields.push_back(str(col));
    store.add(kDb + "/" + native(t.name), fields);
  }
  Session s;
  s.setTableProvider(store.provider());
  for (const char* q : kDialectQueries) {
    // Adds the query text to a failure's message, as the loop would not show which one threw.
    SCOPED_TRACE(q);
    EXPECT_NO_THROW(s.execute(q, kDb));
  }
}

class Fixture : public ::testing::Test {
 protected:
  // The provider looks into the store at each call, so tests can add their tables after this.
  void SetUp() override { s.setTableProvider(store.provider()); }
  Result run(const std::string& q) { return s.execute(q, kDb); }
  // Declared before the session so that it is destroyed after it: the session's provider points
  // into the store.
  MemStore store;
  Session s;
};

std::vector<std::string> names(const Result& r) {
  std::vector<std::string> n;
  for (const Column& c : r.columns) n.push_back(c.name);
  return n;
}

TEST_F(Fixture, GroupedEmissionsBySubstance) {
  // For 301 the row marked 6.1;6.2 drops out, which leaves 1.5 + 0.5 = 2.0 as the sum; counting it
  // would give 4.0.
  store.add(kDb + "/DOZVIL/VIBR.DB", {num("SUBST"), num("VIBR_GOD"), str("EXCL", 40)},
            {{N(301), N(1.5), Null()},
             {N(301), N(2.0), S("6.1;6.2")},
             {N(301), N(0.5), S("5.3")},
             {N(337), N(4.0), Null()},
             {N(999), N(1.0), Null()}});
  store.add(kDb + "/DOZVIL/SUB.DB",
            {num("SUBST"), str("GR_NORM", 5), num("HAZ_CLASS"), num("PDK"), num("OBUV"), str("KAT", 5), num("POROG"),
             str("EXCL", 40)},
            {{N(301), S("A"), N(2), N(0.2), Null(), S("K1"), N(10), Null()},
             {N(337), S("B"), N(4), N(5.0), Null(), S("K2"), N(20), Null()}});
  store.add(kDb + "/DOZVIL/SUBA.DB", {num("SUBST"), num("SUBST_N"), str("NAME_SUBST", 60), num("GR_OBLIK")},
            {{N(301), N(301), S("Азоту діоксид"), N(4)}, {N(337), N(337), S("Вуглецю оксид"), N(5)}});
  Result r = run(query("min(N.PDK) as PDK, min(N.OBUV) as OBUV, N.KAT, SUM(S.VIBR_GOD) as S.VIBR_GOD"));
  // The query's alias is S.VIBR_GOD, but the result column is named VIBR_GOD, without the prefix.
  EXPECT_THAT(names(r), ::testing::ElementsAre("SUBST", "NAME_SUBST", "GR_OBLIK", "GR_NORM", "HAZ_CLASS", "PDK", "OBUV",
                                               "KAT", "VIBR_GOD", "POROG"));
  // 6.1 excluded; substance 999 has no reference rows (a group of nulls,
  // ordered first).
  std::vector<Record> want = {
      {Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), N(1.0), Null()},
      {N(301), S("Азоту діоксид"), N(4), S("A"), N(2), N(0.2), Null(), S("K1"), N(2.0), N(10)},
      {N(337), S("Вуглецю оксид"), N(5), S("B"), N(4), N(5.0), Null(), S("K2"), N(4.0), N(20)}};
  EXPECT_EQ(r.rows, want);
  EXPECT_EQ(r.columns[0].type, ColumnType::Float);
  // An origin names the field in the table, not the result column: SUBST is read from SUBST_N. The
  // sum in column 8 is computed, so its origin table is empty.
  EXPECT_EQ(r.columns[0].originField, "SUBST_N");
  EXPECT_EQ(r.columns[1].type, ColumnType::String);
  EXPECT_EQ(r.columns[1].size, 60);
  EXPECT_EQ(r.columns[8].type, ColumnType::Float);
  EXPECT_EQ(r.columns[8].originTable, "");
}

TEST_F(Fixture, OrganisedSourcesByCyrillicOrLatinLetter) {
  // Source 2 is stored before source 1, so the order checked below cannot come from storage order.
  // The two sources differ in the alphabet of their type letter and both must be found, while the
  // third has another letter and must not.
  store.add(kDb + "/DOZVIL/IST.DB",
            {num("ISTOCHN"), str("NAME_IST", 30), num("KLASS"), num("L"), num("ND"), num("X_1"), num("Y_1"), num("X_2"),
             num("Y_2"), num("MODEL"), str("TYPE_IST", 1), num("NRASHOD"), num("T"), num("NSPEED"), num("ANGLE"),
             str("SAMPL", 10)},
            {{N(2), S("Труба"), N(1), N(30), N(0.5), N(1), N(2), N(3), N(4), N(444), S("О"), N(3.5), N(120), N(7),
              Null(), S("1")},
             {N(1), S("Ліхтар"), N(1), N(10), N(1.0), N(5), N(6), N(7), N(8), N(444), S("O"), N(1.5), N(20), N(2),
              Null(), S("2")},
             {N(3), S("Склад"), N(2), N(0), N(0), N(9), N(9), N(9), N(9), N(45), S("Н"), N(0), N(0), N(0), Null(),
              Null()}});
  Result r = run(query("WHERE (I.TYPE_IST = \"О\")"));
  EXPECT_THAT(names(r), ::testing::ElementsAre("ISTOCHN", "NAME_IST", "KLASS", "L", "D", "X_1", "Y_1", "X_2", "Y_2",
                                               "MODEL", "TYPE_IST", "RASHOD", "T", "NRASHOD", "ND", "NSPEED", "ANGLE",
                                               "SAMPL"));
  // Stops the test here on a wrong count, since the lines below index both rows.
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][1], S("Ліхтар"));
  EXPECT_EQ(r.rows[1][1], S("Труба"));
  // Column 4 is D in the result, yet it carries the 0.5 stored in ND.
  EXPECT_EQ(r.rows[1][4], N(0.5));
  EXPECT_EQ(r.rows[1][12], N(120));
}

TEST_F(Fixture, PermitConditionLevels) {
  // Empty codes are stored both as 0 and as null, because the conditions have to treat the two
  // alike at the upper levels.
  store.add(kDb + "/DOZVIL/UmDozV.db", {num("Code1"), num("Code2"), num("Code3"), str("Code4", 1), memo("TextMemo")},
            {{N(1), N(0), N(0), S("0"), S("main")},
             {N(1), N(1), N(0), S("0"), S("sub")},
             {N(1), N(1), N(1), Null(), S("third, empty letter")},
             {N(1), N(1), N(1), S("а"), S("lettered")},
             {N(2), Null(), Null(), Null(), S("main, empty codes")}});
  auto texts = [&](const std::string& needle) {
    std::vector<std::string> t;
    Result r = run(query(needle));
    // Relies on the memo being the last column of each of these queries.
    for (const Record& row : r.rows) t.push_back(row.back().asString());
    return t;
  };
  // A null Code2 passes "not Code2>0" here, although plain SQL logic would make the condition
  // unknown and drop the row.
  EXPECT_THAT(texts("(not Code2>0)"), ::testing::ElementsAre("main", "main, empty codes"));
  EXPECT_THAT(texts("(not Code3>0)"), ::testing::ElementsAre("sub"));
  EXPECT_THAT(texts("(not ((Code4"), ::testing::ElementsAre("third, empty letter"));
  // The row with a null letter stays out: a comparison with null selects nothing, so it appears
  // only at the third level above.
  EXPECT_THAT(texts("where (Code4<>'0')"), ::testing::ElementsAre("lettered"));
  Result r = run(query("where (Code4<>'0')"));
  EXPECT_EQ(r.columns[4].type, ColumnType::Memo);
}

TEST_F(Fixture, StarWithJoinAndNamesWithoutExtension) {
  // Code 3 points to 99, which PRO.DB does not have, so the join drops that row.
  store.add(kDb + "/DOZVIL/BEST.DB", {num("CODE"), num("CODE_PRO"), str("TNAME", 10)},
            {{N(2), N(10), S("b")}, {N(1), N(11), S("a")}, {N(3), N(99), S("x")}});
  store.add(kDb + "/DOZVIL/PRO.DB", {num("CODE_PRO"), str("TCODE", 5), str("TNAME", 20)},
            {{N(10), S("02"), S("Котельня")}, {N(11), S("01"), S("Фарбування")}});
  Result r = run(query("M.*,P.TCODE"));
  // Both tables have a TNAME; the second one in the result gets the suffix _1 to keep the names
  // distinct.
  EXPECT_THAT(names(r), ::testing::ElementsAre("CODE", "CODE_PRO", "TNAME", "TCODE", "TNAME_1"));
  std::vector<Record> want = {{N(1), N(11), S("a"), S("01"), S("Фарбування")},
                              {N(2), N(10), S("b"), S("02"), S("Котельня")}};
  EXPECT_EQ(r.rows, want);
}

TEST_F(Fixture, SalvoSourcesWithKeywordColumnsInDBaseTables) {
  store.add(kDb + "/IST_Z_V.DBF",
            {num("Z_IST"), num("SUBST"), num("V_ZALP"), str("PERIOD", 10), str("TIME", 10), num("V_Z_GOD")},
            {{N(5), N(301), N(1), S("щодня"), S("1 год"), N(0.1)}, {N(5), N(301), N(2), S("щодня"), S("1 год"), N(0.2)}});
  store.add(kDb + "/DOZVIL/ISTZV.DB", {num("Z_IST"), num("SUBST"), num("V_Z_MG")}, {{N(5), N(301), N(7)}});
  store.add(kDb + "/DOZVIL/SUBA.DB", {num("SUBST"), num("SUBST_N"), str("NAME_SUBST", 60), num("GR_OBLIK")},
            {{N(301), N(301), S("Азоту діоксид"), N(4)}});
  store.add(kDb + "/DOZVIL/SUB.DB", {num("SUBST"), str("EXCL", 40)}, {{N(301), S("6.5")}});
  // Excluded from table 6.5: the grouped query over no rows gives one row
  // of nulls.
  const std::string q = query("IZ.\"TIME\", sum");
  Result none = run(q);
  ASSERT_EQ(none.rows.size(), 1u);
  for (const Value& v : none.rows[0]) EXPECT_TRUE(v.isNull());
  // Puts new data under the same path. Its stamp starts at 1 like that of the table it replaces,
  // so the stamp alone cannot show the change, and the provider is set again before the query is
  // repeated.
  store.add(kDb + "/DOZVIL/SUB.DB", {num("SUBST"), str("EXCL", 40)}, {{N(301), Null()}});
  s.setTableProvider(store.provider());
  Result r = run(q);
  EXPECT_THAT(names(r), ::testing::ElementsAre("Z_IST", "SUBST", "NAME_SUBST", "GR_OBLIK", "V_ZALP", "V_Z_MG", "PERIOD",
                                               "TIME", "V_Z_GOD"));
  ASSERT_EQ(r.rows.size(), 1u);
  // The two salvo rows fall into one group: 1 + 2 = 3.
  EXPECT_EQ(r.rows[0][4], N(3));
  EXPECT_EQ(r.rows[0][5], N(14));  // each salvo row joins the one ISTZV row
  // 0.1 + 0.2 is not exactly 0.3 in binary floating point, so this sum is compared with a
  // tolerance.
  EXPECT_NEAR(r.rows[0][8].asFloat(), 0.3, 1e-12);
}

// Texts the checks of the data-preparation program run.
TEST_F(Fixture, SitesWithTheirCompanionAndBranchCounts) {
  store.add(kDb + "/DOZVIL/PRPL.DB", {num("PROMPL"), str("NAME_PR_PL", 20)}, {{N(1), S("перший")}, {N(2), S("другий")}});
  store.add(kDb + "/PROM_PL.DBF", {num("PROM_PL"), str("NAME_PR_PL", 20)}, {{N(1), S("first")}});
  Result r = run(R"(select PP.*, P.* from "DOZVIL\PRPL.DB" PP left join "PROM_PL.DBF" P on P.PROM_PL = PP.PROMPL)");
  EXPECT_THAT(names(r), ::testing::ElementsAre("PROMPL", "NAME_PR_PL", "PROM_PL", "NAME_PR_PL_1"));
  // Site 2 has no companion, so the left join keeps it with nulls in the columns of P.
  EXPECT_EQ(r.rows, (std::vector<Record>{{N(1), S("перший"), N(1), S("first")}, {N(2), S("другий"), Null(), Null()}}));

  store.add(kDb + "/DOZVIL/PRO.DB", {num("CODE_PRO"), str("INDUST", 20), str("TNAME", 20)},
            {{N(1), S("Хімія"), S("a")}, {N(2), S("Енергетика"), S("b")}, {N(3), S("Хімія"), Null()}});
  store.add(kDb + "/DOZVIL/ISTV.DB", {num("CODE_PRO"), num("PROM_PL")}, {{N(1), N(1)}, {N(1), Null()}, {N(3), N(2)}});
  r = run(R"(select P.INDUST, count(IV.PROM_PL) as PLCOUNT FROM "DOZVIL\PRO.DB" P left join "DOZVIL\ISTV.DB" IV on IV.CODE_PRO = P.CODE_PRO group by P.INDUST order by P.INDUST)");
  // count skips nulls: Хімія joins three rows with the values 1, null and 2, which gives 2.
  // Енергетика joins nothing and gives 0, not 1 for its row of nulls.
  EXPECT_EQ(r.rows, (std::vector<Record>{{S("Енергетика"), I(0)}, {S("Хімія"), I(2)}}));
  EXPECT_EQ(r.columns[1].type, ColumnType::Integer);
}

TEST_F(Fixture, SumOverAnEmptyTableGivesOneRowOfNull) {
  store.add(kDb + "/DOZVIL/APKX.DB", {str("CLAUSE"), num("YEAR"), num("KVART"), num("MONEY")});
  Result r = run(query("SUM(A.\"MONEY\")"));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_TRUE(r.rows[0][0].isNull());
  EXPECT_EQ(r.columns[0].name, "UNUSED");
  // There is no value to take a type from, so Float has to come from the definition of the summed
  // field.
  EXPECT_EQ(r.columns[0].type, ColumnType::Float);
}

}  // namespace
}  // namespace rt::sql::test
