// The constructs of the dialect that the XML document's query texts use,
// each on small table files in a temporary folder, with the rows its text
// means. The texts are the programs' own (dialect_cases.inc), found by a
// piece of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "runtime/sql/sql.h"
#include "runtime/sql/tests/memtable.h"

#include "runtime/sql/tests/dialect_cases.inc"

namespace rt::tables {
// Values in failed expectations as text.
void PrintTo(const Value& v, std::ostream* out) {
  switch (v.kind()) {
    case ValueKind::Null: *out << "null"; break;
    case ValueKind::String: *out << '"' << v.asString() << '"'; break;
    case ValueKind::Float: *out << v.asFloat(); break;
    case ValueKind::Integer: *out << v.asInteger() << 'i'; break;
    case ValueKind::Date: *out << "date " << v.asDate(); break;
    default: *out << "kind " << static_cast<int>(v.kind()); break;
  }
}
}  // namespace rt::tables

namespace rt::sql::test {
namespace {

using tables::FieldDef;
using tables::Record;

// The query text holding `needle` (the first one in the list that does).
std::string query(const std::string& needle) {
  for (const char* q : kDialectQueries)
    if (std::string(q).find(needle) != std::string::npos) return q;
  ADD_FAILURE() << "no query holds " << needle;
  return "select 1 from nothing";
}

struct TableFile {
  std::string path;  // as on disk, relative to the folder ("DOZVIL/TN.DB")
  std::vector<FieldDef> fields;
  std::vector<Record> rows;
};

struct Case {
  const char* what;
  std::vector<TableFile> tables;
  std::string statement;
  std::vector<Record> rows;  // in the statement's order
  bool unordered = false;    // the statement orders them only in part
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class Constructs : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rt_sql_constructs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    for (const TableFile& t : GetParam().tables) {
      const std::string path = dir + "/" + t.path;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      tables::Table::create(path, t.fields);
      auto file = tables::Table::open(path, tables::OpenMode::ReadWrite);
      for (const Record& r : t.rows) file->append(r);
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_P(Constructs, GiveTheRowsTheTextMeans) {
  Session s;
  const std::vector<Record> got = s.execute(GetParam().statement, dir).rows;
  if (GetParam().unordered) EXPECT_THAT(got, ::testing::UnorderedElementsAreArray(GetParam().rows));
  else EXPECT_EQ(got, GetParam().rows);
}

// The tables of the emissions grouped by substance, by substance group and
// by 2-TP code: nitrogen dioxide (a group of its own, 2-TP 4001), two
// particles of one 2-TP group (3001) and a substance without a 2-TP code.
const std::vector<TableFile> kEmissions = {
    {"DOZVIL/VIBR.DB",
     {num("ISTOCHN"), str("CODE_PUS", 6), num("VENT"), num("SUBST"), num("VIBR_GOD"), num("V_PT_TG"), str("EXCL", 255)},
     {{N(1), S("001"), N(1), N(301), N(2.0), N(2.5), Null()},
      {N(1), S("002"), N(1), N(301), N(1.0), Null(), Null()},
      {N(2), S("003"), N(2), N(2902), N(0.5), N(0.7), S("6.2 6.3")},
      {N(2), S("003"), N(2), N(2936), N(0.25), N(0.3), Null()},
      {N(2), S("003"), N(2), N(2936), N(4.0), N(4.0), S("6.1")},
      {N(3), S("004"), N(3), N(9999), N(0.125), Null(), Null()}}},
    {"DOZVIL/SUB.DB",
     {num("SUBST"), num("GR_NORM"), num("HAZ_CLASS"), num("PDK"), num("OBUV"), str("KAT", 20), num("POROG")},
     {{N(301), N(4), N(2), N(0.2), Null(), S("C"), N(1.5)},
      {N(2902), N(1), Null(), N(0.5), Null(), S("C"), N(1.5)},
      {N(2936), N(2), Null(), Null(), N(0.1), S("C"), N(1.5)},
      {N(9999), Null(), N(4), N(1), Null(), S("O"), N(1.5)}}},
    {"DOZVIL/SUBA.DB",
     {num("SUBST"), num("SUBST_N"), str("NAME_SUBST", 120), num("GR_OBLIK")},
     {{N(301), N(301), S("NO2"), N(4001)},
      {N(2902), N(2902), S("dust"), N(3001)},
      {N(2936), N(2936), S("wood dust"), N(3001)},
      {N(9999), N(9999), S("other"), Null()}}},
    // 2-TP code × 100000 for a 2-TP group, the code itself for a substance
    // without one.
    {"2tp.db",
     {num("SUBST"), num("GR_OBLIK"), num("GR_OBLIK_G"), str("NAME_OBLIK", 255)},
     {{N(301), N(4001), N(400100000), S("NO2")},
      {Null(), N(3001), N(300100000), S("particles")},
      {N(9999), Null(), N(9999), S("other")}}},
    {"DOZVIL/ISTV.DB",
     {str("CODE_PUS", 6), num("VENT"), num("ISTOCHN"), str("CODE_PRO", 6)},
     {{S("001"), N(1), N(1), S("1")}, {S("002"), N(1), N(1), S("1")}, {S("003"), N(2), N(2), S("2")},
      {S("004"), N(3), N(3), S("9")}}},
    {"DOZVIL/PRO.DB",
     {str("CODE_PRO", 20), num("TCODE"), str("TNAME", 255)},
     {{S("1"), N(1), S("boilers")}, {S("2"), N(2), S("workshop")}, {S("9"), N(9), S("store")}}},
};

const std::vector<TableFile> kRanges = {
    {"DOZVIL/T9X.DB",
     {str("BASE_IST", 20), num("ISTOCHN"), num("GR_OBLIK"), num("SUBST"), num("GS"), num("KGG"), num("MG_M3"),
      str("COMMENT", 255), str("NORM_GR", 255), date("TEND"), str("FLAG", 20)},
     {{S("О"), N(1), N(4001), N(301), N(0.5), N(10), N(200), Null(), S("A"), D(2030, 1, 1), Null()},
      {S("О"), N(1), N(6000), N(337), N(0.25), N(5), N(100), Null(), S("A"), D(2028, 6, 30), Null()},
      {S("О"), N(1), N(5001), N(330), N(1), N(1), N(50), Null(), S("B"), Null(), S("sum")},
      {S("Н"), N(2), N(3001), N(2902), N(0.125), N(2), N(20), Null(), S("C"), D(2030, 1, 1), Null()}}},
    {"DOZVIL/T12.DB",
     {num("ISTOCHN"), num("GR_OBLIK"), num("SUBST"), str("PERIODX", 255), date("TBEGIN"), str("METOD", 255),
      str("SAMPL", 255), date("TEND")},
     {{N(1), N(4001), N(301), S("1/year"), D(2026, 1, 1), S("M1"), S("P1"), D(2030, 1, 1)},
      {N(1), N(6000), N(337), S("1/year"), D(2026, 3, 1), S("M1"), S("P1"), D(2028, 6, 30)},
      {N(1), N(5001), N(330), S("1/year"), D(2027, 1, 1), S("M1"), S("P1"), Null()},
      {N(2), N(3001), N(2902), S("2/year"), D(2026, 1, 1), S("M2"), S("P2"), D(2030, 1, 1)}}},
};

std::vector<TableFile> with(std::vector<TableFile> a, const std::vector<TableFile>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Case kCases[] = {
    {"a path without extension, in another letter case than the file",
     {{"DOZVIL/TN.DB",
       {num("ISTOCHN"), str("CODE_PUS", 20), num("SUBST"), num("DOC_NUM")},
       {{N(2), S("003"), N(123), N(540)}, {N(1), S("001"), N(301), N(23)}, {N(1), S("001"), N(337), N(23)}}}},
     query(R"(from "dozvil\tn")"),
     {{N(1), S("001"), N(23)}, {N(2), S("003"), N(540)}}},
    {"a companion table named in another letter case, a join on five keys",
     {{"IST_V_GO.DBF",
       {num("ISTOCHN"), num("VENT"), num("N_GOU"), str("CLASS_GOU", 6), str("CODE_GOU", 6), str("NAME_GOU", 26),
        {"RASH_IN", tables::FieldType::Float, 12, 4}, {"RASH_OUT", tables::FieldType::Float, 12, 4}},
       {{N(3), N(3), N(1), S("USER"), S("12"), S("cyclone"), N(1.5), N(1.5)},
        {N(3), N(3), N(2), S("22"), S("7"), S("filter"), N(1.5), N(1.4)}}},
      {"EFF_GOU.DBF",
       {num("ISTOCHN"), num("VENT"), num("N_GOU"), str("CLASS_GOU", 5), str("CODE_GOU", 3), num("NUM_STUP")},
       {{N(3), N(3), N(1), S("USER"), S("12"), N(1)}, {N(3), N(3), N(1), S("USER"), S("12"), N(1)}}}},
     query(R"(left join "Eff_GOU.DBF" E ON)"),
     // The unit without a row of efficiency comes first (its stage is empty);
     // the two efficiency rows of the other are one row with DISTINCT.
     {{N(3), N(2), S("22"), S("7"), S("filter"), N(1.5), N(1.4), Null(), N(3)},
      {N(3), N(1), S("USER"), S("12"), S("cyclone"), N(1.5), N(1.5), N(1), N(3)}}},
    {"quoted columns named by keywords, in the order of the text",
     {{"DOZVIL/APKX.DB",
       {str("CLAUSE", 120), num("YEAR"), num("KVART"), num("MONEY")},
       {{S("b"), N(2027), N(1), N(5)}, {S("a"), N(2027), N(1), N(3)}, {S("a"), N(2026), N(4), N(2)},
        {S("a"), N(2026), N(3), N(1)}}}},
     query(R"(A."YEAR", A.KVART)"),
     {{S("a"), N(2026), N(3), N(1)}, {S("a"), N(2026), N(4), N(2)}, {S("a"), N(2027), N(1), N(3)},
      {S("b"), N(2027), N(1), N(5)}}},
    {"a join whose condition ignores the joined table: every picture row under a named object",
     {{"DOZVIL/OBJ.DB",
       {str("NAME_OBJ", 255), str("DOZVILTARGET", 120), date("DATA"), str("STATUS_R", 120), str("DIRECTOR", 120),
        num("REG_N_R"), date("DATE_R"), date("DATE_R_END")},
       {{S("Demo"), Null(), D(2025, 1, 1), S("director"), S("Ivanenko"), Null(), Null(), Null()}}},
      {"DOZVIL/FILES.DB", {str("GENPLAN", 255), str("KARTA", 255)}, {{S("plan.jpg"), S("map.bmp")}}}},
     query(R"(join "DOZVIL\FILES.DB" F on D.NAME_OBJ<>'')"),
     {{S("Demo"), Null(), D(2025, 1, 1), S("director"), S("Ivanenko"), Null(), Null(), Null(), S("plan.jpg"),
       S("map.bmp")}}},
    {"the same join under an object without a name: no row (a blank name is not <> '')",
     {{"DOZVIL/OBJ.DB",
       {str("NAME_OBJ", 255), str("DOZVILTARGET", 120), date("DATA"), str("STATUS_R", 120), str("DIRECTOR", 120),
        num("REG_N_R"), date("DATE_R"), date("DATE_R_END")},
       {{Null(), Null(), D(2025, 1, 1), Null(), Null(), Null(), Null(), Null()}}},
      {"DOZVIL/FILES.DB", {str("GENPLAN", 255), str("KARTA", 255)}, {{S("plan.jpg"), S("map.bmp")}}}},
     query(R"(join "DOZVIL\FILES.DB" F on D.NAME_OBJ<>'')"),
     {}},
    {"the pollutants grouped by 2-TP code: an OR join with arithmetic, aliases in three letter cases, an alias "
     "with a dot",
     kEmissions,
     query(R"(LEFT JOIN "2TP.DB" sg ON (Sg.GR_OBLIK_G = S.SUBST) or (Sg.GR_OBLIK_G = (100000 * Sa.GR_OBLIK)) where (not (S.EXCL like "%6.1%"))or(S.EXCL is null) GROUP BY Sg.SUBST)"),
     // The substance without a 2-TP code joins its own row (and comes first,
     // its 2-TP code empty); the particles' group sums both particles
     // (2936's row marked 6.1 left out).
     {{N(9999), S("other"), Null(), Null(), N(4), N(1), Null(), S("O"), N(0.125), N(1.5), N(9999)},
      {Null(), S("particles"), N(3001), N(1), Null(), N(0.5), N(0.1), S("C"), N(0.75), N(1.5), N(300100000)},
      {N(301), S("NO2"), N(4001), N(4), N(2), N(0.2), Null(), S("C"), N(3), N(1.5), N(400100000)}}},
    {"the emissions of a source by substance: mixed-case aliases, a blank mark not excluded",
     kEmissions,
     "select S.ISTOCHN, Sa.SUBST_N as SUBST, sum(S.VIBR_GOD) as VIBR_GOD FROM \"DOZVIL\\VIBR.DB\" S left join "
     "\"DOZVIL\\SUBA.DB\" SA on sa.SUBST=S.SUBST where (not (S.EXCL like \"%6.2%\"))or(S.EXCL is null) GROUP BY "
     "S.ISTOCHN, Sa.SUBST_N order by sa.GR_OBLIK, sa.subst_n",
     {{N(3), N(9999), N(0.125)}, {N(2), N(2936), N(4.25)}, {N(1), N(301), N(3)}}},
    {"the potential emissions: (A and B) or C as written lets rows without a potential through when they have no "
     "exclusion mark",
     kEmissions,
     query(R"(SELECT P.TCODE, P.TNAME, Sa.SUBST_N as SUBST, sa.GR_OBLIK, SUM(S.V_PT_TG) AS V_PT_TG FROM)"),
     // The boilers' second row (no potential, no mark) passes through C and
     // adds nothing to the sum; the store's row (no potential, no mark) makes
     // a row of its own with an empty sum, which A and (B or C) would leave
     // out; the particles' row marked 6.1 stays out by B.
     {{N(1), S("boilers"), N(301), N(4001), N(2.5)},
      {N(2), S("workshop"), N(2902), N(3001), N(0.7)},
      {N(2), S("workshop"), N(2936), N(3001), N(0.3)},
      {N(9), S("store"), N(9999), Null(), Null()}}},
    {"a visual description only with a file: not ILLFILE is null, ILLFILE<>''",
     {{"DOZVIL/IND.DB",
       {str("CODE_IND", 20), str("NAME_IND", 120), str("ILLUSTR", 120), str("ILLFILE", 255)},
       {{S("2"), S("b"), S("scheme"), S("scheme.jpg")}, {S("1"), S("a"), S("none"), Null()}}}},
     query(R"(where (not ILLFILE is null) and (ILLFILE<>''))"),
     {{S("2"), S("b"), S("scheme"), S("scheme.jpg")}}},
    {"the other sources' ranges: <> on a BASE_IST a left join leaves empty is false",
     with({{"DOZVIL/TSAME.DB",
            {num("ISTOCHN"), num("ISTOCHN_BASE")},
            {{N(2), N(2)}, {N(1), N(1)}, {N(7), N(7)}, {N(5), N(2)}}}},
          kRanges),
     query(R"(SELECT distinct S.ISTOCHN_BASE, S.ISTOCHN_BASE as ISTOCHN, I.BASE_IST FROM)"),
     // 1 is a main source, 5 and 7 have no row of table 9.x.
     {{N(2), N(2), S("Н")}}},
    {"control of the main sources' groups: the dates of both tables equal, an empty date matching none",
     kRanges,
     query(R"(SELECT DISTINCT T.ISTOCHN, T9.NORM_GR, MIN(T.TEND) as TEND)"),
     // Substance 330's control (no end date) finds no standards group.
     {{N(1), Null(), Null(), D(2027, 1, 1), S("1/year"), S("M1"), S("P1"), N(1)},
      {N(1), S("A"), D(2028, 6, 30), D(2026, 1, 1), S("1/year"), S("M1"), S("P1"), N(1)},
      {N(2), S("C"), D(2030, 1, 1), D(2026, 1, 1), S("2/year"), S("M2"), S("P2"), N(2)}},
     true},
    {"allowed emissions of the main sources by group: SELECT DISTINCT with aggregates, the sum rows too",
     kRanges,
     query(R"(SUM(T.KGG) as KGG, MAX(T.MG_M3) as MG_M3, MIN(T.TEND) as TEND, T.COMMENT FROM "DOZVIL\T9X.DB" T WHERE ((T.BASE_IST="О"))"),
     {{N(1), S("A"), N(0.75), N(15), N(200), D(2028, 6, 30), Null()},
      {N(1), S("B"), N(1), N(1), N(50), Null(), Null()}},
     true},
    {"an always-empty set: ID>0 and ID<0",
     {{"DOZVIL/REF.DB", {num("ID"), str("NAME", 255)}, {{N(1), S("a")}, {N(-1), S("b")}}}},
     query(R"(select * from "DOZVIL\REF.DB" where ID>0 and ID<0 order by ID)"),
     {}},
};

INSTANTIATE_TEST_SUITE_P(XmlDocumentTexts, Constructs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return "Case" + std::to_string(p.index); });

}  // namespace
}  // namespace rt::sql::test
