// Tables 8.1 and 12.1 of the proposals-and-control page: T81.DB built from
// the emissions with the proposals' standards (production headings, the
// totals of the 2-TP summary groups before their members, the marks), and
// T12.DB from the control measures of the proposals, read back through
// pxlib, under the options that change them.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layout.h"
#include "common/storedtext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::tables::Value;
using testing::num;
using testing::str;

Value day(int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); }
Value stored(const std::string& s) { return str(common::EncodeStoredText(s)); }

// The named fields of every row of a Paradox table as pxlib reads it, "|"
// between them, text decoded from the stored form.
std::vector<std::string> pxRows(const std::string& path, const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  for (const auto& record : testing::pxlibRecords(path)) {
    std::string row;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const auto value = record.find(fields[f]);
      row += (f ? "|" : "") + (value == record.end() ? std::string("?") : common::DecodeStoredText(value->second));
    }
    out.push_back(row);
  }
  return out;
}

const std::vector<std::string> kT81Fields = {"ISTOCHN", "SUBST",   "NAME_SUBST", "MG_M3",
                                             "KG_GOD",  "NORM_MG", "NORM_KG",    "ISNORM"};
const std::vector<std::string> kT12Fields = {"ISTOCHN", "GR_OBLIK", "SUBST", "NAME_SUBST", "PERIODX",
                                             "PERIOD",  "TBEGIN",   "METOD", "SAMPL",      "TEND"};

class OutputTables : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::Installation install{dir};
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCtrl> page;

  void SetUp() override {
    th::app();
    page = std::make_unique<TFormCtrl>();
    page->CurrentYear = [] { return 2025; };
    folder.data.NSIPath = install.nsi;
    // The 2-TP codes: 3000 heads a summary group, 6000 does not (only the
    // whole thousands below 6000 or above 9000 do), 301 is no group.
    fs::remove(install.nsi + "/OBLIK.DBF");
    testing::makeLayoutTable(install.nsi + "/OBLIK.DBF", "OBLIK.DBF",
                             {{{"GR_OBLIK", num(301)}, {"NAME_UKR", str("Азоту діоксид")}},
                              {{"GR_OBLIK", num(3000)}, {"NAME_UKR", str("Суспендовані частинки")}},
                              {{"GR_OBLIK", num(6000)}, {"NAME_UKR", str("Органічні сполуки")}}});
    options({});
  }
  std::string t81() const { return folder.dozvil("T81.DB"); }
  std::string t12() const { return folder.dozvil("T12.DB"); }

  // The option boxes of the output sheets; those not named are off.
  struct Options {
    bool pdkCode = false, sum2tp = false, selNorm = false, selOver = false, onlyWithMg = false;
    bool specNames = false, periodXml = false;
  };
  void options(const Options& o) {
    page->Loading = true;
    page->CheckBox8Subst->setChecked(o.pdkCode);
    page->CheckBoxGr->setChecked(o.sum2tp);
    page->CheckBoxSelNorm->setChecked(o.selNorm);
    page->CheckBoxSelOver->setChecked(o.selOver);
    page->CheckBox8Null->setChecked(o.onlyWithMg);
    page->CheckBox3000->setChecked(o.specNames);
    page->CheckBoxPerX->setChecked(o.periodXml);
    page->Loading = false;
    // The builds read the options saved in REPORT.INI.
    page->SaveSettings();
  }

  // Two productions: the boiler house 10 (source 1, on two sources of
  // release) and the paint shop 20 (source 2). Source 1 emits nitrogen
  // dioxide (2-TP 301), three particle substances of the summary group 3000
  // (3001 to 3003), formaldehyde (6001, of no summary group) and carbon
  // monoxide, which its proposal leaves out of table 8.1; source 2's
  // particles have no approved limit in g/s.
  void emissions() {
    testing::makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB",
                             {{{"ISTOCHN", num(1)}, {"TYPE_IST", str("O")}},
                              {{"ISTOCHN", num(2)}, {"TYPE_IST", str("O")}},
                              {{"ISTOCHN", num(5)}, {"TYPE_IST", str("O")}}});
    testing::makeLayoutTable(folder.dozvil("PRO.DB"), "PRO.DB",
                             {{{"CODE_PRO", str("K1")}, {"TCODE", num(10)}, {"TNAME", stored("Котельня")}},
                              {{"CODE_PRO", str("F2")}, {"TCODE", num(20)}, {"TNAME", stored("Цех фарбування")}}});
    testing::makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                      {{{"ISTOCHN", num(1)}, {"CODE_PUS", str("1")}, {"VENT", num(0)}, {"CODE_PRO", str("K1")}},
                       {{"ISTOCHN", num(1)}, {"CODE_PUS", str("2")}, {"VENT", num(0)}, {"CODE_PRO", str("K1")}},
                       {{"ISTOCHN", num(2)}, {"CODE_PUS", str("1")}, {"VENT", num(0)}, {"CODE_PRO", str("F2")}}});
    const auto emission = [](double ist, const char* pus, double subst, std::optional<double> fc, double kg) {
      NamedValues row{{"ISTOCHN", num(ist)}, {"CODE_PUS", str(pus)}, {"VENT", num(0)},
                      {"SUBST", num(subst)}, {"V_05_KG", num(kg)},   {"VIBR_05", num(kg / 3.6)}};
      if (fc) row.push_back({"FC", num(*fc)});
      return row;
    };
    testing::makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB",
                      {emission(1, "1", 301, 12.5, 0.2), emission(1, "1", 2902, 10.1234, 0.15),
                       emission(1, "2", 2902, 5, 0.05), emission(1, "1", 2908, 20.5, 0.25),
                       emission(1, "1", 2936, std::nullopt, 0.1), emission(1, "1", 1325, 1.5, 0.01),
                       emission(1, "1", 337, 100, 1), emission(2, "1", 301, 5, 0.05), emission(2, "1", 2902, 3, 0.01)});
    testing::makeLayoutTable(folder.dozvil("VIBRS.DB"), "VIBRS.DB", {});
    substances();
  }

  // Norm group 1 for the particles, their 9.x group 2900 "Тверді частинки"
  // under the 2-TP code 3000.
  void substances() {
    std::vector<NamedValues> sub, suba;
    const auto add = [&](double subst, double grNorm, double grOblik, const char* name, double group = 0,
                         const char* groupName = nullptr, double groupOblik = 0) {
      sub.push_back({{"SUBST", num(subst)}, {"NAME_SUBST", stored(name)}, {"GR_OBLIK", num(grOblik)}, {"GR_NORM", num(grNorm)}});
      suba.push_back({{"SUBST", num(subst)},
                      {"GR_OBLIK", num(grOblik)},
                      {"NAME_SUBST", stored(name)},
                      {"SUBST_N", num(subst)},
                      {"SUBST_GR", num(group ? group : subst)},
                      {"NAME_SUBST_GR", stored(groupName ? groupName : name)},
                      {"GR_OBLIK_GR", num(groupOblik ? groupOblik : grOblik)}});
    };
    add(301, 2, 301, "Азоту діоксид");
    add(2902, 1, 3001, "Залізо та його сполуки", 2900, "Тверді частинки", 3000);
    add(2908, 1, 3002, "Пил неорганічний", 2900, "Тверді частинки", 3000);
    add(2936, 1, 3003, "Пил деревний", 2900, "Тверді частинки", 3000);
    add(1325, 5, 6001, "Формальдегід");
    add(337, 2, 337, "Вуглецю оксид");
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB", sub);
    testing::makeLayoutTable(folder.dozvil("SUBA.DB"), "SUBA.DB", suba);
  }

  // The proposals: standards and approved limits for table 8.1, and the
  // control measures of sources 3 and 4 for table 12.1.
  void proposals() {
    const auto limit = [](double ist, double subst, std::optional<double> zgs, std::optional<double> gdv,
                          std::optional<double> r1, std::optional<double> r2, const char* excl = nullptr) {
      NamedValues row{{"ISTOCHN", num(ist)}, {"SUBST", num(subst)}};
      for (const auto& [name, v] : {std::pair{"ZGS", zgs}, {"GDV", gdv}, {"RASHOD1", r1}, {"RASHOD2", r2}})
        if (v) row.push_back({name, num(*v)});
      if (excl) row.push_back({"EXCL", str(excl)});
      return row;
    };
    std::vector<NamedValues> rows = {
        limit(1, 301, 0.1, 200, 100, 0),        limit(1, 2902, 0.05, 50, 0, 500),
        limit(1, 2908, 0.07, 50, 100, 500),     limit(1, 2936, 0.02, {}, {}, {}),
        limit(1, 1325, 0.01, 20, {}, {}),       limit(1, 337, 0.3, 20000, {}, {}, "8.1 "),
        limit(2, 301, 0.01, 2, {}, {}),         limit(2, 2902, {}, 50, {}, {}),
    };
    // Control measures: a start and a periodicity for XML, or only one of
    // them, or a mark that leaves the row out of table 12.1.
    rows.push_back({{"ISTOCHN", num(3)}, {"SUBST", num(2902)}, {"PERIOD", stored("рік")}, {"TBEGIN", day(2025, 3, 1)},
                    {"PER", stored("1 раз на рік")}, {"METOD", stored("М-1")}, {"SAMPL", stored("т.1")}});
    rows.push_back({{"ISTOCHN", num(3)}, {"SUBST", num(2908)}, {"PERIOD", stored("місяць")}, {"TBEGIN", day(2025, 2, 1)},
                    {"PER", stored("щомісяця")}, {"METOD", stored("М-2")}, {"SAMPL", stored("т.2")},
                    {"TEND", day(2026, 12, 31)}, {"TBEGIN2", day(2027, 1, 1)}, {"TEND2", day(2027, 6, 30)}});
    rows.push_back({{"ISTOCHN", num(3)}, {"SUBST", num(301)}, {"TBEGIN", day(2025, 1, 1)}, {"PER", stored("раз")}});
    rows.push_back({{"ISTOCHN", num(4)}, {"SUBST", num(301)}, {"PERIOD", stored("доба")}});
    rows.push_back({{"ISTOCHN", num(4)}, {"SUBST", num(337)}, {"PERIOD", stored("доба")}, {"TBEGIN", day(2025, 1, 1)},
                    {"EXCL", str("12.1 ")}});
    rows.push_back({{"ISTOCHN", num(4)}, {"SUBST", num(1325)}, {"PERIOD", stored("раз")}, {"TBEGIN", day(2025, 5, 5)}});
    testing::makeLayoutTable(folder.dozvil("CTRL.DB"), "CTRL.DB", rows);
  }

  // Tables 9.x as their build leaves them: the standard of nitrogen dioxide
  // at both sources and source 1's particles above their limit of 50.
  void nines(double particlesMg = 60) {
    fs::remove(folder.dozvil("T9X.DB"));
    testing::makeLayoutTable(folder.dozvil("T9X.DB"), "T9X.DB",
                             {{{"ISTOCHN", num(1)}, {"GR_OBLIK", num(301)}, {"SUBST", num(301)}, {"MG_M3", num(200)},
                               {"NORM_MG", num(200)}},
                              {{"ISTOCHN", num(1)}, {"GR_OBLIK", num(3000)}, {"SUBST", num(2900)},
                               {"MG_M3", num(particlesMg)}, {"NORM_MG", num(50)}},
                              {{"ISTOCHN", num(2)}, {"GR_OBLIK", num(301)}, {"SUBST", num(301)}, {"MG_M3", num(2)},
                               {"NORM_MG", num(2)}}});
  }

  void database() {
    emissions();
    proposals();
    nines();
  }

  std::vector<std::string> build81(const Options& o) {
    options(o);
    fs::remove(t81());
    EXPECT_TRUE(page->BuildTables());
    return pxRows(t81(), kT81Fields);
  }
};

// pxlib reads the blank source number of a heading as 0.
const char* const kBoiler = "0|10|Котельня|||||ВИР";
const char* const kPaint = "0|20|Цех фарбування|||||ВИР";
const char* const kParticlesTotal =
    "1|3000|Речовини у вигляді суспендованих твердих частинок, в т.ч.:|35,623|0,55|50| > 0,5|";

TEST_F(OutputTables, T81ListsTheSummaryTotalBeforeItsMembersAfterTheOtherSubstances) {
  database();
  // The formaldehyde of no summary group comes in the first pass, before
  // the particles' total, though its code sorts after theirs.
  EXPECT_EQ(build81({.sum2tp = true}),
            (std::vector<std::string>{kBoiler, "1|301|Азоту діоксид|12,500|0,2|200| > 0,1|",
                                      "1|06001|Формальдегід|1,500|0,01|20|-|", kParticlesTotal,
                                      "1|03001|Залізо та його сполуки|15,123|0,2|50| < 0,5|",
                                      "1|03002|Пил неорганічний|20,500|0,25|50|0,1...0,5|",
                                      "1|03003|Пил деревний||0,1||-|", kPaint, "2|301|Азоту діоксид|5,000|0,05|2|-|"}));
  // The headings have no source number at all.
  EXPECT_EQ(testing::fieldOf(t81(), 0, "ISTOCHN"), Value());
  EXPECT_EQ(testing::fieldOf(t81(), 7, "ISTOCHN"), Value());
  // Without the summary: the query's order, no total.
  EXPECT_EQ(build81({}), (std::vector<std::string>{kBoiler, "1|301|Азоту діоксид|12,500|0,2|200| > 0,1|",
                                                   "1|03001|Залізо та його сполуки|15,123|0,2|50| < 0,5|",
                                                   "1|03002|Пил неорганічний|20,500|0,25|50|0,1...0,5|",
                                                   "1|03003|Пил деревний||0,1||-|",
                                                   "1|06001|Формальдегід|1,500|0,01|20|-|", kPaint,
                                                   "2|301|Азоту діоксид|5,000|0,05|2|-|"}));
}

TEST_F(OutputTables, T81WithTheSubstanceCodeUnderThe2TpCode) {
  database();
  const auto rows = build81({.pdkCode = true});
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1], "1|301\n301|Азоту діоксид|12,500|0,2|200| > 0,1|");
  EXPECT_EQ(rows[2], "1|03001\n2902|Залізо та його сполуки|15,123|0,2|50| < 0,5|");
}

TEST_F(OutputTables, T81MarksTheNormedRowsAndTheExceededOnes) {
  database();
  // The marks of 301 and the three particles at source 1, formaldehyde,
  // and 301 at source 2 (above its standard of 2 mg/m3).
  const auto marks = [&](const Options& o) {
    std::string out;
    bool first = true;
    for (const std::string& row : build81(o)) {
      if (row.find("ВИР") != std::string::npos) continue;
      out += (first ? "" : ",") + row.substr(row.rfind('|') + 1);
      first = false;
    }
    return out;
  };
  EXPECT_EQ(marks({}), ",,,,,");
  EXPECT_EQ(marks({.selOver = true}), ",НОРМ!!!,НОРМ!!!,НОРМ!!!,,НОРМ!!!");
  EXPECT_EQ(marks({.selNorm = true}), "НОРМ,НОРМ,НОРМ,НОРМ,,НОРМ");
  EXPECT_EQ(marks({.selNorm = true, .onlyWithMg = true}), "НОРМ,НОРМ,НОРМ,,,НОРМ");
  EXPECT_EQ(marks({.selNorm = true, .selOver = true}), "НОРМ,НОРМ!!!,НОРМ!!!,НОРМ!!!,,НОРМ!!!");
  // Source 1's particles within their limit: normed where their line in
  // tables 9.x has a concentration, whatever the option of the empty ones.
  nines(40);
  EXPECT_EQ(marks({.selNorm = true, .selOver = true, .onlyWithMg = true}), "НОРМ,НОРМ,НОРМ,НОРМ,,НОРМ!!!");
  EXPECT_EQ(marks({.selOver = true}), ",,,,,НОРМ!!!");
}

TEST_F(OutputTables, T81TotalOfHalfAKilogramAnHourWithoutConcentrationsLeadsTheTable) {
  // Source 5 has no source of release, so no production and no heading:
  // the total of its particles becomes the table's first row.
  emissions();
  fs::remove(folder.dozvil("VIBR.DB"));
  testing::makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB",
                    {{{"ISTOCHN", num(5)}, {"CODE_PUS", str("1")}, {"VENT", num(0)}, {"SUBST", num(2902)}, {"V_05_KG", num(0.25)}},
                     {{"ISTOCHN", num(5)}, {"CODE_PUS", str("1")}, {"VENT", num(0)}, {"SUBST", num(2908)}, {"V_05_KG", num(0.25)}}});
  testing::makeLayoutTable(folder.dozvil("CTRL.DB"), "CTRL.DB",
                           {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGS", num(0)}},
                            {{"ISTOCHN", num(5)}, {"SUBST", num(2908)}, {"ZGS", num(0)}}});
  nines();
  EXPECT_EQ(build81({.sum2tp = true}),
            (std::vector<std::string>{"5|3000|Речовини у вигляді суспендованих твердих частинок, в т.ч.:||0,5|150| < 0,5|",
                                      "5|03001|Залізо та його сполуки||0,25||-|",
                                      "5|03002|Пил неорганічний||0,25||-|"}));
}

TEST_F(OutputTables, T12KeepsTheMeasuresWithAStartAndAPeriodicityPerGroupOrSubstance) {
  database();
  options({.specNames = true, .periodXml = true});
  ASSERT_TRUE(page->BuildTables());
  // One row for the particles' group of source 3 with the greatest of each
  // value, a second one from the perspective start; the formaldehyde row
  // takes its start as its date.
  EXPECT_EQ(pxRows(t12(), kT12Fields),
            (std::vector<std::string>{
                "3|3000|2900|Тверді частинки|рік|рік,\n починаючи з 01.03.2025|2025-03-01|М-2|т.2|2026-12-31",
                "3|3000|2900|Тверді частинки|рік|рік,\n починаючи з 01.01.2027|2027-01-01|М-2|т.2|2027-06-30",
                "4|6001|1325|Формальдегід|раз|раз,\n починаючи з 05.05.2025|2025-05-05|||2025-05-05"}));

  options({});
  fs::remove(t12());
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(pxRows(t12(), kT12Fields),
            (std::vector<std::string>{
                "3|3001|2902|Залізо та його сполуки|рік|1 раз на рік|2025-03-01|М-1|т.1|2025-03-01",
                "3|3002|2908|Пил неорганічний|місяць|щомісяця|2025-02-01|М-2|т.2|2026-12-31",
                "3|3002|2908|Пил неорганічний|місяць|щомісяця|2027-01-01|М-2|т.2|2027-06-30",
                "4|6001|1325|Формальдегід|раз||2025-05-05|||2025-05-05"}));
}

TEST_F(OutputTables, ExistingTablesAreLeftAsTheyAre) {
  database();
  testing::makeLayoutTable(t81(), "T81.DB", {{{"ISTOCHN", num(9)}, {"SUBST", str("edited")}}});
  testing::makeLayoutTable(t12(), "T12.DB", {{{"ISTOCHN", num(9)}, {"SUBST", num(1)}}});
  options({.sum2tp = true, .periodXml = true});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(pxRows(t81(), {"ISTOCHN", "SUBST"}), std::vector<std::string>{"9|edited"});
  EXPECT_EQ(pxRows(t12(), {"ISTOCHN", "SUBST"}), std::vector<std::string>{"9|1"});
}

TEST_F(OutputTables, ABuildStoppedByAMissingSourceLeavesNoTableAndTheNextOneMakesIt) {
  database();
  fs::remove(folder.dozvil("SUBA.DB"));
  EXPECT_ANY_THROW(page->BuildTables());
  EXPECT_FALSE(fs::exists(t81()));
  EXPECT_FALSE(fs::exists(t12()));
  substances();
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(pxRows(t81(), kT81Fields).size(), 8u);
  EXPECT_EQ(pxRows(t12(), kT12Fields).size(), 4u);
}

TEST_F(OutputTables, RebuildingAMissingTableMakesIt) {
  database();
  ASSERT_TRUE(page->BuildTables());
  fs::remove(t81());
  fs::remove(t12());
  page->RebuildT81(false);
  EXPECT_EQ(pxRows(t81(), kT81Fields).size(), 8u);
  // Each rebuild follows the options saved in REPORT.INI (all off here),
  // as every build does: the particles' substances one by one.
  page->RebuildT12(false);
  EXPECT_EQ(pxRows(t12(), kT12Fields).size(), 4u);
}

TEST(SpecNamesSql, SwitchesTheGroupingColumnsBothWaysAndLeavesTheJoin) {
  const std::string own = "SELECT sa.SUBST AS SUBST, SA.NAME_SUBST , sa.GR_OBLIK FROM X sa ON sa.SUBST=C.SUBST";
  const std::string group = SpecNamesSql(own, true);
  EXPECT_EQ(group, "SELECT sa.SUBST_GR AS SUBST, sa.NAME_SUBST_GR , sa.GR_OBLIK_GR FROM X sa ON sa.SUBST=C.SUBST");
  EXPECT_EQ(SpecNamesSql(group, true), group);
  EXPECT_EQ(SpecNamesSql(group, false), "SELECT sa.SUBST AS SUBST, sa.NAME_SUBST , sa.GR_OBLIK FROM X sa ON sa.SUBST=C.SUBST");
}

}  // namespace
}  // namespace prep
