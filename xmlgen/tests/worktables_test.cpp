// The XML run's own working table DOZVIL\APKX.DB and its in-memory sets of
// technological standards and emergency measures, built from small
// fixtures.
#include "xmlgen/worktables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "common/testing/pxlib.h"
#include "common/testing/tables.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/ui/dialogs.h"

namespace xmlgen {
namespace {

namespace fs = std::filesystem;
using rt::data::ClientDataSet;
using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Value;
using namespace common::testing;

// Shared fixture for the tests that need table files. Each test gets its own temporary directory
// with a DB/DOZVIL folder and no tables in it, so a table exists only once the test has built it.
class XmlWorkTables : public ::testing::Test {
 protected:
  // Declared before db because members are initialised in declaration order and db is built from
  // dir.path().
  testutil::TempDir dir;
  std::string db = dir.path() + "/DB";
  // Whatever the script reports through this callback becomes a test failure. Tests that expect a
  // box queue its answer beforehand and then inspect boxes().
  rt::ui::DialogScript script{[](const std::string& m) { ADD_FAILURE() << m; }};
  void SetUp() override { fs::create_directories(db + "/DOZVIL"); }

  // Writes the two inputs of the cash flow build: Kvart.DB with one row holding the first and last
  // quarter of the range, and APK.DB with one row per clause. A second call in the same test
  // replaces these inputs but does not touch APKX.DB.
  void cashFlows(const char* first, int year1, const char* last, int year2, int quarters) {
    MakeLayoutTable(db + "/DOZVIL/Kvart.DB", "Kvart.DB",
                    {{{"Number1", S(first)}, {"Year1", N(year1)}, {"Number2", S(last)}, {"Year2", N(year2)}}});
    std::vector<FieldDef> fields = common::GetLayout("APK.DB").fieldDefs();
    // The shared layout is extended with one money column per quarter, so the number of columns
    // can be set independently of the range in Kvart.DB. The rows below fill kvartal1 to kvartal4,
    // so quarters has to be at least 4.
    for (int i = 1; i <= quarters; ++i) fields.push_back({"kvartal" + std::to_string(i), FieldType::Float, 0, 0});
    // The clauses are stored out of alphabetical order, one amount is negative and kvartal3 of the
    // first clause is left unset. This makes sorting, the sign change and the reading of an empty
    // amount as 0 visible in the result.
    MakeTable(db + "/DOZVIL/APK.DB", fields,
              {{{"DodPK", S("Навчання")}, {"kvartal1", N(1)}, {"kvartal2", N(-2.5)}, {"kvartal4", N(4)}},
               {{"DodPK", S("Витрати")}, {"kvartal1", N(10)}, {"kvartal2", N(20)}, {"kvartal3", N(30)}, {"kvartal4", N(40)}}});
  }
};

// Quarter 3 of 2015 to quarter 2 of 2016: four rows per clause in DodPK
// order, the money of Kvartal1 to Kvartal4, stored positive.
TEST_F(XmlWorkTables, CashFlowsOneRowPerClauseAndQuarter) {
  // The column number counts from the start of the range, not from the calendar quarter: kvartal1
  // belongs to 2015/3, kvartal2 to 2015/4, kvartal3 to 2016/1 and kvartal4 to 2016/2.
  cashFlows("3", 2015, "2", 2016, 4);
  ASSERT_TRUE(BuildCashFlowTable(db));
  const auto rows = pxlibRecords(db + "/DOZVIL/APKX.DB");
  std::vector<std::string> got;
  for (const auto& r : rows) got.push_back(r.at("CLAUSE") + " " + r.at("YEAR") + "/" + r.at("KVART") + " " + r.at("MONEY"));
  EXPECT_EQ(got, (std::vector<std::string>{"Витрати 2015/3 10", "Витрати 2015/4 20", "Витрати 2016/1 30",
                                           "Витрати 2016/2 40", "Навчання 2015/3 1", "Навчання 2015/4 2.5",
                                           "Навчання 2016/1 0", "Навчання 2016/2 4"}));
  EXPECT_TRUE(script.boxes().empty());
}

// Without APK.DB: false and no box. A range beyond the money columns fails
// with the box and leaves the previous table byte for byte.
TEST_F(XmlWorkTables, AFailedCashFlowBuildKeepsThePreviousTable) {
  // SetUp has made only the folder at this point, so neither input table exists.
  EXPECT_FALSE(BuildCashFlowTable(db));
  EXPECT_TRUE(script.boxes().empty());
  // A range that fits, four quarters for four columns, gives the good table that the failing build
  // is later compared with.
  cashFlows("1", 2020, "4", 2020, 4);
  ASSERT_TRUE(BuildCashFlowTable(db));
  const std::string before = FileBytes(db + "/DOZVIL/APKX.DB");
  // From 1/2020 to 1/2021 is five quarters against four money columns, one more than APK.DB can
  // supply.
  cashFlows("1", 2020, "1", 2021, 4);
  // The answer has to be queued before the build, which shows its box during the call.
  script.answer(rt::ui::mrOk);
  EXPECT_FALSE(BuildCashFlowTable(db));
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].text, "Помилка при створенні внутрішньої таблиці потоків коштів");
  EXPECT_EQ(script.boxes()[0].title, "Помилка");
  EXPECT_EQ(script.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(FileBytes(db + "/DOZVIL/APKX.DB"), before);
  // Two clauses times four quarters, the content of the first build.
  EXPECT_EQ(pxlibRecords(db + "/DOZVIL/APKX.DB").size(), 8u);
}

// Collects one field over all rows as text, in set order, and gives an empty list for an empty
// set. It moves the cursor and puts it back on the first row, which the single-field checks after
// a call rely on.
std::vector<std::string> column(ClientDataSet& set, const char* field) {
  std::vector<std::string> out;
  for (set.First(); !set.Eof(); set.Next()) out.push_back(set.FieldByName(field).AsString());
  set.First();
  return out;
}

// A standard with both end dates, both control starts, a periodicity and a
// current standard gives two allowed rows, two control rows and one
// standard row; a standard of nothing but a prospective value one
// standard row.
TEST_F(XmlWorkTables, TechnologicalStandardsSpreadOverThreeSets) {
  const Value d1 = Value::date(testutil::day(2026, 1, 1)), d2 = Value::date(testutil::day(2030, 12, 31)),
              b1 = Value::date(testutil::day(2025, 3, 1)), b2 = Value::date(testutil::day(2029, 3, 1));
  // One name is stored encoded and the other plain. The encoded one is expected unchanged in the
  // allowed set, so the build copies the stored form without decoding it.
  MakeLayoutTable(db + "/DOZVIL/SUB.DB", "SUB.DB",
                  {{{"SUBST", N(301)}, {"GR_OBLIK", N(4)}, {"NAME_SUBST", S(common::EncodeStoredText("Азоту діоксид"))}},
                   {{"SUBST", N(2902)}, {"GR_OBLIK", N(3000)}, {"NAME_SUBST", S("Пил")}}});
  // The row with ISTOCHN 1 is stored second yet its standard is expected first. The other row has
  // only TNORM2 and its texts, with no end date or control start, so it adds nothing to the
  // allowed and control sets.
  MakeLayoutTable(db + "/DOZVIL/TN.DB", "TN.DB",
                  {{{"ISTOCHN", N(2)}, {"CODE_PUS", S("002")}, {"SUBST", N(2902)}, {"TNORM2", N(20)},
                    {"EQUIP2", S("нова")}, {"CONDITION2", S("умова")}},
                   {{"ISTOCHN", N(1)}, {"CODE_PUS", S("001")}, {"SUBST", N(301)}, {"ZGDV", N(200)}, {"ZGDV2", N(150)},
                    {"TEND", d1}, {"TEND2", d2}, {"TBEGIN", b1}, {"TBEGIN2", b2}, {"PERIOD", S("щодоби")},
                    {"METOD", S("метод")}, {"SAMPL", S("точка")}, {"TNORM", N(300)}, {"FUEL", S("газ")},
                    {"FUEL_STATE", S("тверде")}, {"CONDITION", S("повне навантаження")}}});
  ClientDataSet allow, ctrl, norm;
  BuildTechNormSets(db, allow, ctrl, norm);
  EXPECT_EQ(column(allow, "ZGDV"), (std::vector<std::string>{"200", "150"}));
  // The first value goes with the first end date: 200 from ZGDV with TEND, then 150 from ZGDV2
  // with TEND2.
  EXPECT_EQ(allow.FieldByName("TERMIN").AsDateTime(), d1.asDate());
  EXPECT_EQ(column(allow, "MARK"), (std::vector<std::string>{"NOx", "NOx"}));
  EXPECT_EQ(allow.FieldByName("NAME_SUBST").AsString(), common::EncodeStoredText("Азоту діоксид"));
  EXPECT_EQ(allow.FieldByName("GR_OBLIK").AsFloat(), 4);
  EXPECT_EQ(allow.FieldByName("CODE_PUS").AsString(), "001");
  EXPECT_EQ(column(ctrl, "TERMIN").size(), 2u);
  // The second control row carries TBEGIN2. The cursor then has to return to the first row for the
  // checks that follow.
  ctrl.Last();
  EXPECT_EQ(ctrl.FieldByName("TERMIN").AsDateTime(), b2.asDate());
  ctrl.First();
  EXPECT_EQ(ctrl.FieldByName("PERIOD").AsString(), "щодоби");
  EXPECT_EQ(ctrl.FieldByName("METHOD").AsString(), "метод");
  EXPECT_EQ(ctrl.FieldByName("POINT").AsString(), "точка");
  // The lead-in tells which value the row came from: TNORM takes the condition text of the plain
  // fields, TNORM2 that of the fields ending in 2.
  EXPECT_EQ(column(norm, "COND"), (std::vector<std::string>{"Поточний норматив газ, тверде паливо, повне навантаження",
                                                            "Перспективний норматив установка: нова, умова"}));
  EXPECT_EQ(column(norm, "MARK"), (std::vector<std::string>{"NOx", "PM"}));
  EXPECT_EQ(column(norm, "TNORM"), (std::vector<std::string>{"300", "20"}));
  EXPECT_EQ(norm.RecNo(), 1);  // left on the first rows
  EXPECT_EQ(allow.RecNo(), 1);

  // A missing TN.DB is raised as an exception, unlike the cash flow build, which reports a missing
  // input by returning false.
  fs::remove(db + "/DOZVIL/TN.DB");
  EXPECT_THROW(BuildTechNormSets(db, allow, ctrl, norm), std::exception);
}

// Some codes decide alone: 337 stays CO and 11815 stays NOx even in group 3000. The group matters
// for a code such as 2902, which is PM in group 3000 and has no short code in group 0.
TEST(PollutantShortCode, ByCodeAndGroup) {
  const std::vector<std::tuple<long long, long long, std::string>> cases = {
      {301, 4, "NOx"}, {304, 0, "NOx"}, {11815, 3000, "NOx"}, {330, 0, "SO2"},
      {337, 3000, "CO"}, {2902, 3000, "PM"}, {2902, 0, ""},   {123, 1001, ""}};
  for (const auto& [subst, group, code] : cases) EXPECT_EQ(PollutantShortCode(subst, group), code) << subst;
}

// Both functions read the current row, which is the one just posted. An empty equipment, fuel or
// state is left out together with its label and separator.
TEST(NormConditionText, PutsTogetherTheSetParts) {
  ClientDataSet ds;
  for (const char* f : {"EQUIP", "FUEL", "FUEL_STATE", "CONDITION", "EQUIP2", "FUEL2", "FUEL_STATE2", "CONDITION2"})
    ds.FieldDefs().Add(f, rt::data::FieldType::String, 255);
  ds.CreateDataSet();
  // Fills both halves of the row by position, so it depends on the field order above: field i gets
  // the text and field i + 4 the same text with "2" appended. An empty text therefore becomes "2"
  // in the second half, never empty.
  auto row = [&](std::vector<const char*> v) {
    ds.Append();
    for (int i = 0; i < 4; ++i) {
      ds.Fields(i).SetAsString(v[static_cast<std::size_t>(i)]);
      ds.Fields(i + 4).SetAsString(std::string(v[static_cast<std::size_t>(i)]) + "2");
    }
    ds.Post();
  };
  row({"", "вугілля", "", "умова"});
  EXPECT_EQ(NormConditionText(ds), "вугілля, умова");
  // The equipment and state are just "2" here, so their labels appear, while the first half of the
  // same row leaves both out.
  EXPECT_EQ(NormConditionText2(ds), "установка: 2, вугілля2, 2 паливо, умова2");
  row({"", "", "", ""});
  EXPECT_EQ(NormConditionText(ds), "");
  row({"існуюча", "мазут", "рідке", ""});
  // The separator belongs to the part before it, so with an empty condition the text ends in a
  // comma and a space.
  EXPECT_EQ(NormConditionText(ds), "установка: існуюча, мазут, рідке паливо, ");
}

// Consecutive rows of one situation make one situation row; the same
// situation after another makes a second one. The children keep the keys
// of their row's situation.
TEST_F(XmlWorkTables, EmergencyMeasuresBySituation) {
  // SUBST is the code a measure row refers to and SUBST_N the one that is printed. They differ for
  // 11812, which shows up as 7000.
  MakeLayoutTable(db + "/DOZVIL/SUBA.DB", "SUBA.DB",
                  {{{"SUBST", N(301)}, {"SUBST_N", N(301)}, {"GR_OBLIK", N(4)}, {"NAME_SUBST", S("Азоту")}},
                   {{"SUBST", N(11812)}, {"SUBST_N", N(7000)}, {"GR_OBLIK", N(7)}, {"NAME_SUBST", S("Група")}}});
  // Place, measure and remedy texts are the same in all the rows below, so NebOb alone separates
  // one situation from the next.
  auto row = [](const char* object, const char* measure, NamedRow more) {
    NamedRow r = {{"NebOb", S(object)}, {"Misce", S("цех")}, {"Zachod", S(measure)}, {"Likvid", S("усунення")}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
  };
  // NRKateg is used twice: beside NRName it ends up in amero2 as NRKateg, beside Ident in amero3
  // as Kateg2. The last row has no details at all and still opens a situation of its own.
  MakeLayoutTable(db + "/DOZVIL/ZachNS.DB", "ZachNS.DB",
                  {row("Котельня", "заходи", {{"NRName", S("мазут")}, {"NRMasa", N(5)}, {"NRMasaU", S("т")},
                                              {"NRKateg", S("паливо")}, {"ZabRech", N(11812)}}),
                   row("Котельня", "заходи", {{"Ident", S("горюча")}, {"NRKateg", S("клас")}, {"ZabRech", N(301)}}),
                   row("Склад", "заходи", {{"ZabRech", N(9999)}}),
                   row("Котельня", "заходи", {})});
  ClientDataSet amero, amero2, amero3, amero4;
  BuildMeasuresSets(db, amero, amero2, amero3, amero4);
  // Four source rows give three situations: the first two merge, and the last is not joined to
  // them because another object lies between.
  EXPECT_EQ(column(amero, "NebOb"), (std::vector<std::string>{"Котельня", "Склад", "Котельня"}));
  EXPECT_EQ(column(amero, "Zh"), (std::vector<std::string>{"заходи", "заходи", "заходи"}));
  EXPECT_EQ(column(amero, "Lk")[0], "усунення");
  EXPECT_EQ(column(amero, "Zachod")[0], "заходи");
  EXPECT_EQ(column(amero2, "NRName"), (std::vector<std::string>{"мазут"}));
  EXPECT_EQ(amero2.FieldByName("SI_SM").AsString(), "т");
  EXPECT_EQ(amero2.FieldByName("NRKateg").AsString(), "паливо");
  EXPECT_EQ(amero2.FieldByName("NRMasa").AsFloat(), 5);
  // A field the source row leaves unset stays null in the child row instead of turning into zero
  // or an empty text.
  EXPECT_TRUE(amero2.FieldByName("MCode").IsNull());
  EXPECT_EQ(amero2.FieldByName("Zh").AsString(), "заходи");
  EXPECT_EQ(column(amero3, "Ident"), (std::vector<std::string>{"горюча"}));
  EXPECT_EQ(amero3.FieldByName("Kateg2").AsString(), "клас");
  EXPECT_EQ(amero3.FieldByName("NebOb").AsString(), "Котельня");
  // The printed substance of the pollutant; one without a SUBA row has none.
  EXPECT_EQ(column(amero4, "ZabRech"), (std::vector<std::string>{"7000", "301"}));
  EXPECT_EQ(column(amero4, "NAME_SUBST"), (std::vector<std::string>{"Група", "Азоту"}));
  EXPECT_EQ(column(amero4, "GR_OBLIK"), (std::vector<std::string>{"7", "4"}));
}

}  // namespace
}  // namespace xmlgen
