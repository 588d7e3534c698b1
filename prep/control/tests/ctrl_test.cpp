// The proposals-and-control page: the proposals CTRL.DB and the standards
// TN.DB made and upgraded by the build, the control-point mode, the options
// in REPORT.INI, the manual-edit mode, saving, and the question on leaving.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <tuple>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "common/layout.h"
#include "common/layouts.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/f_select.h"
#include "prep/shell/f_small.h"
#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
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
using testing::outputOf;
using testing::pxcheckOutput;
using testing::readFile;
using testing::rowsOf;
using testing::str;

// An empty field value, which text() turns into an empty string.
Value nul() { return Value(); }
// The result of encodeDate is dereferenced without a check, so the arguments must form a real
// calendar date.
Value day(int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); }

// A value as the tests write it: empty for null, numbers with up to 15
// digits and a dot, dates as yyyy-mm-dd.
std::string text(const Value& v) {
  switch (v.kind()) {
    case tb::ValueKind::Null: return "";
    case tb::ValueKind::String: return v.asString();
    case tb::ValueKind::Date: {
      const auto ymd = rt::text::decodeDate(v.asDate());
      // "yyyy-mm-dd" takes 10 characters and a terminating zero, so 16 bytes are enough for
      // four-digit years; snprintf would cut anything longer.
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
      return buf;
    }
    // The remaining kinds are read as floating numbers. In this notation trailing zeros are not
    // printed, so 200.0 gives "200" and 0.1667 gives "0.1667", and 15 digits hide the binary
    // rounding of values such as 0.36 * 1000.
    default: {
      std::ostringstream out;
      out.precision(15);
      out << v.asFloat();
      return out.str();
    }
  }
}

// The named fields of every row of a table, "|" between them.
std::vector<std::string> columns(const std::string& path, const std::vector<std::string>& fields) {
  auto t = tb::Table::open(path);
  std::vector<std::string> out;
  t->scan([&](int64_t, const tb::Record& r) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int k = t->fieldIndex(fields[i]);
      // A field the table lacks shows as "?", so that a missing field cannot pass for an empty
      // one, which shows as nothing between the bars.
      line += (i ? "|" : "") + (k < 0 ? std::string("?") : text(r[static_cast<std::size_t>(k)]));
    }
    out.push_back(line);
    return true;
  });
  return out;
}

// Reads the field definitions without the rows; the names come in the order the definitions have,
// which lets a test compare it with the layout.
std::vector<std::string> fieldNames(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& f : tb::Table::readFields(path)) out.push_back(f.name);
  return out;
}

// The layout of CTRL.DB without some of its fields: an older proposals table.
std::vector<tb::FieldDef> ctrlWithout(const std::vector<std::string>& missing) {
  // The fields that stay keep the order and the definitions of the current layout, so such a table
  // differs from a new one by the missing fields alone.
  std::vector<tb::FieldDef> out;
  for (const auto& f : common::GetLayout("CTRL.DB").fieldDefs())
    if (std::find(missing.begin(), missing.end(), f.name) == missing.end()) out.push_back(f);
  return out;
}

// An empty list of missing fields gives a table with the full layout; the failed-save test uses
// that to put a writable table back. The rows are appended in the order given, which later
// comparisons rely on.
void makeOlderCtrl(const std::string& path, const std::vector<std::string>& missing, const std::vector<NamedValues>& rows) {
  tb::Table::create(path, ctrlWithout(missing));
  for (const auto& r : rows) AppendRow(path, r);
}

// Members are destroyed in the reverse of their declaration, so the page goes before the database
// folder, the installation and the temporary directory that hold its files. The latter two are
// built from dir, so dir has to stay first.
class ProposalsPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::Installation install{dir};
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCtrl> page;

  void SetUp() override {
    // Qt widgets need an application object, so it must be there before the page is created.
    th::app();
    page = std::make_unique<TFormCtrl>();
    // The build takes the year from this function. A fixed 2025 keeps the tests independent of the
    // clock and does not match the 2024 files of the control-point tests, which therefore set the
    // year themselves.
    page->CurrentYear = [] { return 2025; };
    // The 2-TP codes of the reference base, read by the 9.x build.
    folder.data.NSIPath = install.nsi;
    // Whatever the installation holds under this name gives way to an empty table with the full
    // layout; fs::remove does not mind when there is no such file.
    fs::remove(install.nsi + "/OBLIK.DBF");
    testing::makeLayoutTable(install.nsi + "/OBLIK.DBF", "OBLIK.DBF");
  }
  std::string ctrl() const { return folder.dozvil("CTRL.DB"); }
  // The program path is joined without a separator, so it has to end with one; the reference-base
  // path above gets its slash added.
  std::string reportIni() const { return install.program + "REPORT.INI"; }

  // Sources 0, 5 and 7 are organised (a Latin O, a Cyrillic О), 6 is not;
  // three particle substances share the standard of 150 mg/m3 up to 500 g/h.
  void sources() {
    std::vector<NamedValues> ist;
    // BASE_IST marks source 5 alone as the main source; 0, 6 and 7 count as other sources when the
    // approved limits are filled by kind of source. The two spellings of the organised type look
    // alike but are different characters, and both have to be recognised.
    for (const auto& [n, type] : {std::pair{0, "O"}, {5, "O"}, {6, "Н"}, {7, "О"}})
      ist.push_back({{"ISTOCHN", num(n)}, {"TYPE_IST", str(type)}, {"BASE_IST", str(n == 5 ? "О" : "Н")}});
    testing::makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB", ist);
    std::vector<NamedValues> sub;
    // These three carry GR_NORM 1, which brings in the rule for flows above the range: 600 g/h
    // lies above RASHOD2 = 500, so the standard becomes 50 instead of 150. Their own mark "8.1" is
    // used when the emission totals have no row to take marks from.
    for (int s : {2902, 2907, 2908})
      sub.push_back({{"SUBST", num(s)}, {"GR_NORM", num(1)}, {"RASHOD1", num(0)}, {"RASHOD2", num(500)},
                     {"GDV", num(150)}, {"EXCL", str("8.1")}});
    // The opposite kind of range: it starts at 100 g/h, has 0 as its upper bound, and GR_NORM 2
    // keeps it out of the particle rule. The name is stored with "ў", which the page shows as "і".
    sub.push_back({{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту дўоксид")}, {"GR_NORM", num(2)},
                   {"RASHOD1", num(100)}, {"RASHOD2", num(0)}, {"GDV", num(200)}});
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB", sub);
    testing::makeLayoutTable(folder.dozvil("SUBA.DB"), "SUBA.DB");
    // The productions, read by the 8.1 build.
    testing::makeLayoutTable(folder.dozvil("PRO.DB"), "PRO.DB");
    testing::makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB");
  }
  // The emission totals: FC is the concentration, VIBR_05 g/s, V_05_KG kg/h.
  void totals(const std::vector<NamedValues>& rows) { testing::makeLayoutTable(folder.dozvil("VIBRS.DB"), "VIBRS.DB", rows); }
  // The rows cover the cases of the build one by one: the pair 0/0, an empty and a zero
  // concentration, flows above, at and below 500 g/h, marks with stray blanks, an unorganised
  // source, and a substance missing from SUB.DB. Many expected values below come from these
  // numbers, so a change here reaches most tests.
  void standardTotals() {
    // Takes ready values rather than numbers so that a test row can leave the concentration,
    // either emission or the marks empty with nul().
    const auto row = [](int ist, int subst, Value fc, Value gs, Value kg, Value excl) {
      return NamedValues{{"ISTOCHN", num(ist)}, {"SUBST", num(subst)}, {"FC", fc}, {"VIBR_05", gs}, {"V_05_KG", kg},
                         {"EXCL", excl}};
    };
    totals({row(0, 0, num(10), num(1), num(1), nul()), row(0, 301, num(10), num(0.1), num(0.36), nul()),
            row(5, 301, nul(), num(0.05), num(0.18), nul()), row(5, 2902, num(20), num(0.1667), num(0.6), str("9.2 12.1 ")),
            row(5, 2907, num(20), num(0.139), num(0.5), str("8.1 9.1 9.2 12.1 ")),
            row(5, 2908, num(20), num(0.11), num(0.4), str(" 9.2")), row(6, 301, num(5), num(0.03), num(0.1), nul()),
            row(7, 301, num(0), nul(), nul(), str("12.1")), row(7, 9999, num(3), num(0.2), num(0.72), nul())});
  }
  // The rows are identical, as the tests vary their number alone: with one row an empty proposals
  // table is filled when the page opens, with none it is left empty.
  void emissionRows(int count) {
    std::vector<NamedValues> rows;
    for (int i = 0; i < count; ++i) rows.push_back({{"ISTOCHN", num(5)}, {"CODE_PUS", str("1")}, {"SUBST", num(2902)}});
    testing::makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB", rows);
  }
  // Makes the inputs of a build but neither CTRL.DB nor TN.DB, so the first BuildTables() after it
  // creates both unless a test puts its own there.
  void database() {
    sources();
    standardTotals();
    emissionRows(1);
  }
};

// The fields that a new proposals table gets from the emissions and the substance table; the test
// below checks that the other fields stay empty.
const std::vector<std::string> kBuilt = {"ISTOCHN", "SUBST", "GG", "ZGS", "RASHOD1", "RASHOD2", "GDV", "ZGDV", "EXCL"};

TEST(ExclusionMarks, AreAppendedOnceEachInTheirOrder) {
  // The existing text is kept as it stands, leading blank included, and gets a blank before the
  // first new mark if it does not end with one. New marks follow in the order 8.1, 9.1, 9.2, 12.1,
  // each with a blank after it, whatever their order in the source. So " 9.1 9.2" with all four
  // gains "8.1 12.1 ", while unknown marks such as 6.1 are dropped.
  const struct {
    const char* excl;
    const char* from;
    const char* result;
  } cases[] = {
      {"", "", ""},
      {"", "9.2 12.1 ", "9.2 12.1 "},
      {"", "12.1 9.2 8.1", "8.1 9.2 12.1 "},
      {"", " 9.2", "9.2 "},
      {"", "8.1 9.1 9.2 12.1 ", "8.1 9.1 9.2 12.1 "},
      {"9.2 ", "9.2 12.1 ", "9.2 12.1 "},
      {" 9.1 9.2", "8.1 9.1 9.2 12.1", " 9.1 9.2 8.1 12.1 "},
      {"9.2", "9.2 12.1", "9.2 12.1 "},
      {"8.1 9.1 9.2 12.1 ", "8.1 9.1 9.2 12.1 ", "8.1 9.1 9.2 12.1 "},
      {"", "6.1 13.2", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppendExclusionMarks(c.excl, c.from), c.result) << c.excl << " + " << c.from;
}

TEST_F(ProposalsPage, ANewTableHoldsTheOrganisedSourcesEmissionsWithTheirFlowStandardsAndMarks) {
  database();
  ASSERT_TRUE(page->BuildTables());
  EXPECT_FALSE(page->ControlPointMode);
  // CtrlSource points at the query that the fill commands of the page read: this one for the
  // emission totals, QueryCtrlKtv in control-point mode.
  EXPECT_EQ(page->CtrlSource, &page->QueryCtrlDat);
  // ISTOCHN SUBST GG ZGS RASHOD1 RASHOD2 GDV ZGDV EXCL (the table gives
  // text back without its trailing blanks). Source 6 is not
  // organised; a row of source and substance 0 is passed over. Above its
  // range (600 g/h) a particle substance takes 50 from the upper bound on;
  // at 500 g/h and below it keeps its standard; without a concentration the
  // standard is not taken; without a substance row nothing of it is.
  EXPECT_EQ(columns(ctrl(), kBuilt), (std::vector<std::string>{
                                         "0|301|360|0.1|100|0|200|200|",
                                         "5|301|180|0.05|||||",
                                         "5|2902|600|0.1667|500|0|50|50|9.2 12.1",
                                         "5|2907|500|0.139|0|500|150|150|8.1 9.1 9.2 12.1",
                                         "5|2908|400|0.11|0|500|150|150|9.2",
                                         "7|301|0|0|||||12.1",
                                         "7|9999|720|0.2|||||",
                                     }));
  // Everything else stays empty.
  for (const auto& r : rowsOf(ctrl()))
    for (const char* f : {"TBEGIN", "PERIOD", "METOD", "SAMPL", "TEND", "COMMENT", "PER", "ZGDV2", "ZGS2", "TEND2",
                          "TBEGIN2", "GDV2", "RASHOD12", "RASHOD22"}) {
      const int i = tb::Table::open(ctrl())->fieldIndex(f);
      EXPECT_TRUE(r.at(static_cast<std::size_t>(i)).isNull()) << f;
    }
  // pxlib reads the table with its 23 fields and the rows.
  const std::string lines = pxcheckOutput(ctrl(), true);
  // The first line of the output describes the fields in table order; the rest are the rows.
  // Cutting at the first line break checks names, types and sizes together, so a change of the
  // layout shows here.
  EXPECT_EQ(lines.substr(0, lines.find('\n')),
            "ISTOCHN:6:8,SUBST:6:8,ZGDV:6:8,TBEGIN:2:4,PERIOD:1:20,METOD:1:120,SAMPL:1:120,TEND:2:4,ZGS:6:8,"
            "RASHOD1:6:8,RASHOD2:6:8,GDV:6:8,COMMENT:1:255,PER:1:20,ZGDV2:6:8,ZGS2:6:8,TEND2:2:4,TBEGIN2:2:4,"
            "GDV2:6:8,RASHOD12:6:8,RASHOD22:6:8,GG:6:8,EXCL:1:20");
  // The leading line break ties the match to the start of a row: source 5, substance 2907 and then
  // ZGDV, the third field of the layout.
  EXPECT_NE(lines.find("\n5|2907|150|"), std::string::npos) << lines;
  // The standards table is made empty with its 35 fields.
  EXPECT_EQ(fieldNames(folder.dozvil("TN.DB")).size(), 35u);
  EXPECT_TRUE(rowsOf(folder.dozvil("TN.DB")).empty());
}

TEST_F(ProposalsPage, ExistingTablesAreNeverRefilledOrChanged) {
  database();
  // A standards table with a row.
  testing::makeLayoutTable(folder.dozvil("TN.DB"), "TN.DB",
                           {{{"ISTOCHN", num(5)}, {"CODE_PUS", str("1")}, {"SUBST", num(2902)}, {"TNORM", num(30)}}});
  // The bytes are taken before the first build, so the comparison at the end covers both builds.
  const auto standards = readFile(folder.dozvil("TN.DB"));
  ASSERT_TRUE(page->BuildTables());
  // Source 12 is in neither the sources nor the totals, so a refill would lose this row. The
  // snapshot follows the append, since the append itself changes the file.
  AppendRow(ctrl(), {{"ISTOCHN", num(12)}, {"SUBST", num(123)}, {"ZGDV", num(3)}});
  const auto before = readFile(ctrl());
  ASSERT_TRUE(page->BuildTables());
  // Compares whole files rather than rows, so a rewrite with the same content but different bytes
  // would fail too.
  EXPECT_EQ(readFile(ctrl()), before);
  EXPECT_EQ(readFile(folder.dozvil("TN.DB")), standards);
}

TEST_F(ProposalsPage, AnOlderTableWithoutTheFlowAndMarksKeepsEveryRowAndWorksThemOut) {
  database();
  // Entered by hand: a row of an unorganised source, one without emissions.
  makeOlderCtrl(ctrl(), {"GG", "EXCL"},
                {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(77)}, {"GDV", num(40)},
                  {"TBEGIN", day(2025, 3, 1)}, {"METOD", str("Ўнструментальний")}},
                 {{"ISTOCHN", num(99)}, {"SUBST", num(301)}, {"ZGS", num(1.5)}},
                 {{"ISTOCHN", num(6)}, {"SUBST", num(301)}, {"PER", str("щокварталу")}}});
  // With just the flow and the marks missing, the build goes through the rows already there
  // instead of collecting rows from the emissions. That is why 99/301 and 6/301 survive, although
  // a new table would hold neither of them.
  ASSERT_TRUE(page->BuildTables());
  // The upgraded table must have the fields of the layout in the same order, so added fields stand
  // where the layout has them.
  std::vector<std::string> layoutNames;
  for (const auto& f : common::GetLayout("CTRL.DB").fields) layoutNames.push_back(f.name);
  EXPECT_EQ(fieldNames(ctrl()), layoutNames);
  // The flow is the totals' kg/h times 1000: 0.6 gives 600 for 5/2902 and 0.1 gives 100 for 6/301,
  // unorganised or not. 99/301 has no totals and keeps both new fields empty. The entered 77 and
  // 40 are not replaced by the calculated 50.
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "ZGDV", "GDV", "TBEGIN", "METOD", "ZGS", "PER", "GG", "EXCL"}),
            (std::vector<std::string>{"5|2902|77|40|2025-03-01|Ўнструментальний|||600|9.2 12.1",
                                      "99|301|||||1.5|||", "6|301||||||щокварталу|100|"}));
  // Nothing is left of the build beside the tables.
  for (const auto& entry : fs::directory_iterator(folder.db + "/DOZVIL"))
    EXPECT_NE(entry.path().filename().string().rfind(".tarsa-build", 0), 0u) << entry.path();
}

TEST_F(ProposalsPage, MarksAlreadyHeldAreNotAppendedAgain) {
  database();
  // The marks field exists here and the flow alone is missing, yet the marks are still completed
  // from the totals: "9.2 " gains 12.1. The second row holds all four already and keeps even its
  // leading blank.
  makeOlderCtrl(ctrl(), {"GG"}, {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"EXCL", str("9.2 ")}},
                                 {{"ISTOCHN", num(5)}, {"SUBST", num(2907)}, {"EXCL", str(" 8.1 9.1 9.2 12.1")}}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "GG", "EXCL"}),
            (std::vector<std::string>{"5|2902|600|9.2 12.1", "5|2907|500| 8.1 9.1 9.2 12.1"}));
}

TEST_F(ProposalsPage, AnOlderTableWithoutAStandardFieldIsBuiltAfreshWithTheEnteredValues) {
  database();
  // A missing GDV2 leads to a fresh build with the old values merged in, unlike a missing flow or
  // marks field. Here source 99 loses its row, because it has no emissions to be built from.
  makeOlderCtrl(ctrl(), {"GDV2"},
                {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(77)}, {"TBEGIN", day(2025, 3, 1)},
                  {"GDV", num(50)}, {"RASHOD1", num(500)}, {"RASHOD2", num(0)}, {"GG", num(600)}, {"EXCL", str("9.2 12.1 ")}},
                 {{"ISTOCHN", num(99)}, {"SUBST", num(301)}, {"ZGS", num(1.5)}}});
  // For 5/2902 the old row wins with its empty fields too: ZGS ends up empty although the totals
  // hold 0.1667. The pairs that had no old row get the calculated values, such as 139/1000 g/s for
  // 5/2907.
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(tb::Table::readFields(ctrl()).size(), 23u);
  // The rows of the organised sources' emissions; the entered values of the
  // same source and substance come back; a row without emissions does not.
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "ZGDV", "TBEGIN", "GDV", "ZGS"}),
            (std::vector<std::string>{"0|301|200||200|0.1", "5|301||||0.05", "5|2902|77|2025-03-01|50|",
                                      "5|2907|150||150|0.139", "5|2908|150||150|0.11", "7|301||||0",
                                      "7|9999||||0.2"}));
}

TEST_F(ProposalsPage, AnOlderTableWithoutEitherKeepsEachSourceAndSubstanceOnce) {
  database();
  // With this larger set of fields missing, the old rows are kept and not rebuilt from the
  // emissions. The rows try a repeated pair, a source without emissions and a row that has no
  // source.
  makeOlderCtrl(ctrl(), {"GDV", "ZGDV2", "GDV2", "GG", "EXCL"},
                {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(77)}},
                 {{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(78)}},
                 {{"ISTOCHN", num(99)}, {"SUBST", num(301)}, {"ZGS", num(1.5)}},
                 {{"SUBST", num(301)}, {"ZGS", num(2)}}});
  ASSERT_TRUE(page->BuildTables());
  // Of the two rows for 5/2902 the first one stays, with 77 rather than 78, and the row without a
  // source is dropped. The flow and the marks are worked out, but GDV, also a new field, stays
  // empty.
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "ZGDV", "ZGS", "GG", "EXCL", "GDV"}),
            (std::vector<std::string>{"5|2902|77||600|9.2 12.1|", "99|301||1.5|||"}));
}

TEST_F(ProposalsPage, AFailedBuildLeavesNoTableAndAFailedUpgradeTheOldOne) {
  sources();
  emissionRows(1);
  // Emission totals that cannot be read: nothing is made, and the next build
  // makes the table.
  testing::writeFile(folder.dozvil("VIBRS.DB"), std::string(3000, '\x07'));
  // The failure reaches the caller as an exception. What matters is that no half-made CTRL.DB
  // remains, because a later build would take it for an existing table and leave it unfilled.
  EXPECT_ANY_THROW(page->BuildTables());
  EXPECT_FALSE(testing::exists(ctrl()));
  // The damaged file is removed before the good totals are written under the same name.
  fs::remove(folder.dozvil("VIBRS.DB"));
  standardTotals();
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(ctrl()).size(), 7u);

  // An upgrade that fails leaves the older table as it was.
  fs::remove(ctrl());
  makeOlderCtrl(ctrl(), {"GG", "EXCL"}, {{{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(77)}}});
  // Kept as bytes, so the check after the failure shows that the older table was not touched at
  // all, not merely that its rows can be read.
  const std::string older = readFile(ctrl());
  testing::writeFile(folder.dozvil("VIBRS.DB"), std::string(3000, '\x07'));
  EXPECT_ANY_THROW(page->BuildTables());
  EXPECT_EQ(readFile(ctrl()), older);
  for (const auto& entry : fs::directory_iterator(folder.db + "/DOZVIL"))
    EXPECT_NE(entry.path().filename().string().rfind(".tarsa-build", 0), 0u) << entry.path();
}

// The companion's control points of the year: <db>\KTVX_<year>.DBF marks the
// year whose KTV_<year>.DBF the proposals come from.
class ControlPoints : public ProposalsPage {
 protected:
  // Writes the companion's tables into the given database folder. Sources 1 and 5 are organised,
  // with the Cyrillic and the Latin letter, and 2 is not; the pair 1/337 is listed among the
  // emissions but has no control point. Just 1/301 and 5/2902 can become proposals.
  void companion(const std::string& db) {
    testing::makeLayoutTable(db + "/SOSTAV.DBF", "SOSTAV.DBF",
                    {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}}, {{"ISTOCHN", num(1)}, {"SUBST", num(337)}},
                     {{"ISTOCHN", num(2)}, {"SUBST", num(123)}}, {{"ISTOCHN", num(5)}, {"SUBST", num(2902)}}});
    testing::makeLayoutTable(db + "/ISTOCHN.DBF", "ISTOCHN.DBF",
                    {{{"ISTOCHN", num(1)}, {"TYPE_IST", str("О")}}, {{"ISTOCHN", num(2)}, {"TYPE_IST", str("Н")}},
                     {{"ISTOCHN", num(5)}, {"TYPE_IST", str("O")}}});
    // The fields are spelled out here, and the rows below give their values in this order: source,
    // control point, substance, mg/m3, g/s.
    const std::vector<tb::FieldDef> ktv = {{"ISTOCHN", tb::FieldType::Float, 10, 0},
                                           {"C_POINT", tb::FieldType::Float, 10, 0},
                                           {"SUBST", tb::FieldType::Float, 10, 0},
                                           {"V_MG_M3", tb::FieldType::Float, 18, 8},
                                           {"V_G_S", tb::FieldType::Float, 18, 8}};
    testing::makeTable(db + "/KTV_2024.DBF", ktv,
                       {{num(1), num(1), num(301), num(52.38), num(0.22)},
                        {num(2), num(2), num(123), num(1), num(0.01)},
                        {num(5), num(3), num(2902), num(40), num(0.05)}});
    // The content is plain text and not a table, so the file can serve by its presence and name
    // alone.
    testing::writeFile(db + "/KTVX_2024.DBF", "marker");
  }
};

TEST_F(ControlPoints, TheProposalsOfTheYearComeFromItsControlPoints) {
  database();
  companion(folder.db);
  // The year must be set before BuildTables(), as the build is what chooses the mode and
  // CtrlSource.
  page->CurrentYear = [] { return 2024; };
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(page->ControlPointMode);
  EXPECT_EQ(page->CtrlSource, &page->QueryCtrlKtv);
  // Source 2 is not organised; 1/337 has no control point. The mass flow is
  // the control point's g/s in g/h; the sampling place its number.
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "GG", "ZGS", "SAMPL", "RASHOD1", "GDV", "ZGDV", "EXCL"}),
            (std::vector<std::string>{"1|301|792|0.22|1||||", "5|2902|180|0.05|3||||"}));

  // A year later the same database builds them from the emission totals.
  fs::remove(ctrl());
  // All companion files are still there, but none is marked for 2025, so the same call goes back
  // to the emission totals and their 7 rows.
  page->CurrentYear = [] { return 2025; };
  ASSERT_TRUE(page->BuildTables());
  EXPECT_FALSE(page->ControlPointMode);
  EXPECT_EQ(rowsOf(ctrl()).size(), 7u);
}

TEST_F(ControlPoints, TheYearsFileIsNamedWhateverTheDatabaseFolderIsCalled) {
  // A folder name with a double quote and an apostrophe stays a file name.
  const std::string db = dir / "Об'єкт \"Схід\"";
  // The helper database() writes into the fixture's own folder, so this test has to create the
  // folder and every table it needs itself.
  testing::makeDirs(db + "/DOZVIL");
  // Both paths are redirected, and the second is joined with a backslash, as the program writes
  // its paths, while the test reaches the same folder with forward slashes.
  folder.data.DBPath = db;
  folder.data.DozvilPath = db + "\\DOZVIL";
  companion(db);
  // The substance table is empty, so no standards can be found; the rows and their g/s come from
  // the control points alone.
  testing::makeLayoutTable(db + "/DOZVIL/SUB.DB", "SUB.DB");
  for (const char* t : {"VIBRS.DB", "VIBR.DB", "ISTV.DB", "SUBA.DB", "IST.DB"})
    testing::makeLayoutTable(db + "/DOZVIL/" + t, t);
  // The productions, read by the 8.1 build.
  testing::makeLayoutTable(db + "/DOZVIL/PRO.DB", "PRO.DB");
  page->CurrentYear = [] { return 2024; };
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(columns(db + "/DOZVIL/CTRL.DB", {"ISTOCHN", "SUBST", "ZGS"}),
            (std::vector<std::string>{"1|301|0.22", "5|2902|0.05"}));
}

TEST_F(ControlPoints, ADamagedCompanionTableLeavesNoProposals) {
  database();
  companion(folder.db);
  // This table is among those the control-point build reads. The damage has to stop the build as
  // an exception and not end in a table with some rows missing.
  testing::writeFile(folder.path("SOSTAV.DBF"), std::string(700, '\x03'));
  page->CurrentYear = [] { return 2024; };
  EXPECT_ANY_THROW(page->BuildTables());
  EXPECT_FALSE(testing::exists(ctrl()));
  // The standards table is made independently of the proposals, so a failure of the latter does
  // not prevent it.
  EXPECT_TRUE(testing::exists(folder.dozvil("TN.DB")));
}

// --- the page ----------------------------------------------------------------------

TEST_F(ProposalsPage, WithoutReportIniTheOptionsAreTheDefaultsAndAreWrittenInTheirOrder) {
  database();
  ASSERT_TRUE(page->BuildTables());
  // Opening the page is enough to write REPORT.INI; no option has been clicked yet.
  ASSERT_TRUE(page->OpenPage());
  // These five correspond to the keys written as 1 below: sum_2tp of T8 and T9, spec_names of T9
  // and T12, and period_xml. The ten boxes after them correspond to the keys written as 0, apart
  // from manual, which belongs to the button.
  for (QCheckBox* on : {page->CheckBoxGr, page->CheckBoxSum2TP, page->CheckBox3k, page->CheckBox3000, page->CheckBoxPerX})
    EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
  for (QCheckBox* off : {page->CheckBox8Subst, page->CheckBoxSelNorm, page->CheckBoxSelOver, page->CheckBox8Null,
                         page->CheckBoxSortGrNorm, page->CheckBoxGrNorm, page->CheckBoxMg, page->CheckBoxSumCl,
                         page->CheckBoxSumGr, page->CheckBoxNull})
    EXPECT_FALSE(off->isChecked()) << off->objectName().toStdString();
  EXPECT_FALSE(page->SpeedButtonTab->isChecked());
  // The whole file is compared, so the order of the sections and keys, the blank lines between new
  // sections and the line ends are fixed by this text.
  EXPECT_EQ(readFile(reportIni()),
            "[T8]\r\npdk_code=0\r\nsum_2tp=1\r\nsel_norm=0\r\nsel_over=0\r\nnull=0\r\n\r\n"
            "[T9]\r\nspec_names=1\r\nsort_gr_norm=0\r\ncommon_gr_norm=0\r\nmg_92=0\r\nsum_2tp=1\r\nsum_class_norm=0\r\n"
            "sum_gr_norm=0\r\n\r\n[T12]\r\nperiod_xml=1\r\nspec_names=1\r\n\r\n[Prop]\r\nmanual=0\r\nnull=0\r\n");
}

TEST_F(ProposalsPage, OptionsReadFromReportIniAreWrittenBackAsOneAndZero) {
  database();
  ASSERT_TRUE(page->BuildTables());
  // The file has its sections and keys in an unusual order, leaves some out, and holds values that
  // are neither 0 nor 1. spec_names is 0 in T9 and 1 in T12, to show which of the two wins.
  testing::writeFile(reportIni(),
                     "; options\r\n[T9]\r\nspec_names=0\r\nmg_92=1\r\n[T12]\r\nspec_names=1\r\nperiod_xml=2\r\n"
                     "[T8]\r\nsel_norm=2\r\nnull=1\r\n[Prop]\r\nmanual=1\r\nnull=x\r\n");
  ASSERT_TRUE(page->OpenPage());
  // The names option ends as T12 has it, on both sheets.
  EXPECT_TRUE(page->CheckBox3k->isChecked());
  EXPECT_TRUE(page->CheckBox3000->isChecked());
  EXPECT_TRUE(page->CheckBoxMg->isChecked());
  EXPECT_TRUE(page->CheckBox8Null->isChecked());
  // Only 1 switches an option on: period_xml=2 and sel_norm=2 read as off, and so does null=x in
  // the last section.
  EXPECT_FALSE(page->CheckBoxPerX->isChecked());
  EXPECT_FALSE(page->CheckBoxSelNorm->isChecked());
  EXPECT_TRUE(page->SpeedButtonTab->isChecked());
  // Keys that were there keep their places, as does the comment line, and get the value that was
  // understood, so 2 and x turn into 0. Missing keys are added at the end of their section with
  // their defaults, such as sum_2tp=1.
  EXPECT_EQ(readFile(reportIni()),
            "; options\r\n[T9]\r\nspec_names=1\r\nmg_92=1\r\nsort_gr_norm=0\r\ncommon_gr_norm=0\r\nsum_2tp=1\r\n"
            "sum_class_norm=0\r\nsum_gr_norm=0\r\n[T12]\r\nspec_names=1\r\nperiod_xml=0\r\n"
            "[T8]\r\nsel_norm=0\r\nnull=1\r\npdk_code=0\r\nsum_2tp=1\r\nsel_over=0\r\n[Prop]\r\nmanual=1\r\nnull=0\r\n");
}

TEST_F(ProposalsPage, ABoxClickedSavesTheOptionsAndTheNamesBoxesAgree) {
  database();
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  // The sheets with these boxes are hidden until manual editing is on, so the test has to switch
  // it on before it can pick them.
  th::press(page.get(), "SpeedButtonTab");
  th::pick(page.get(), "PageControl1", "т. 8.1");
  // A click saves the options at once, without the save button.
  th::press(page.get(), "CheckBoxSelOver");
  EXPECT_NE(readFile(reportIni()).find("sel_over=1\r\n"), std::string::npos);
  th::pick(page.get(), "PageControl1", "т. 12.1");
  // The names option has a box on two sheets. Clicking one must change the other and both
  // spec_names keys; otherwise the next opening, which follows T12, would undo a change made on
  // the T9 sheet.
  th::press(page.get(), "CheckBox3000");
  EXPECT_FALSE(page->CheckBox3k->isChecked());
  const std::string ini = readFile(reportIni());
  EXPECT_NE(ini.find("[T9]\r\nspec_names=0\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[T12]\r\nperiod_xml=1\r\nspec_names=0\r\n"), std::string::npos) << ini;
  // Setting a box while the options are read saves nothing.
  page->Loading = true;
  // Changes the box from code with the flag set, as the page does while reading the options.
  // Without the flag each box set during reading would write the file with the other options still
  // unread.
  page->CheckBoxMg->setChecked(true);
  page->Loading = false;
  EXPECT_NE(readFile(reportIni()).find("mg_92=0"), std::string::npos);
}

TEST_F(ProposalsPage, ManualEditingShowsTheOutputSheetsAndLeavingItGoesBackToTheProposals) {
  database();
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  QTabWidget* tabs = page->PageControl1;
  // One entry for each sheet by index: 0 is the proposals, 1 the standards, and 2 to 4 are the
  // output sheets that come and go with manual editing.
  const auto visible = [&] {
    std::vector<bool> v;
    for (int i = 0; i < tabs->count(); ++i) v.push_back(tabs->isTabVisible(i));
    return v;
  };
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_FALSE(page->BitBtnTabRe->isVisible());
  th::press(page.get(), "SpeedButtonTab");
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_TRUE(page->BitBtnTabRe->isVisible());
  EXPECT_NE(readFile(reportIni()).find("manual=1"), std::string::npos);
  th::pick(page.get(), "PageControl1", "т. 9.1 / 9.2");
  th::press(page.get(), "SpeedButtonTab");
  // The current sheet was one of those being hidden, so the page has to choose another, and it
  // goes to the proposals.
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_FALSE(page->BitBtnTabRe->isVisible());
  EXPECT_NE(readFile(reportIni()).find("manual=0"), std::string::npos);
  // On the standards sheet the mode changes no sheet.
  th::pick(page.get(), "PageControl1", "Тех. нормативи");
  th::press(page.get(), "SpeedButtonTab");
  // The second press leaves manual editing again; sheet 1 remains visible in both modes, so there
  // is no reason to move away from it.
  th::press(page.get(), "SpeedButtonTab");
  EXPECT_EQ(tabs->currentIndex(), 1);
}

// The filling belongs to opening the page: BuildTables() leaves an existing table alone, even when
// it is empty.
TEST_F(ProposalsPage, AnEmptyProposalsTableIsFilledFromTheEmissionsAtTheFirstOpening) {
  database();
  ASSERT_TRUE(page->BuildTables());
  // The table just built is replaced by one whose single row has source 0. Such a row does not
  // count as content, so the table is filled as an empty one, and the entered limit of 5 gives way
  // to the calculated 200.
  fs::remove(ctrl());
  testing::makeLayoutTable(ctrl(), "CTRL.DB", {{{"ISTOCHN", num(0)}, {"SUBST", num(301)}, {"ZGDV", num(5)}}});
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "SUBST", "ZGDV"}),
            (std::vector<std::string>{"0|301|200", "5|301|", "5|2902|50", "5|2907|150", "5|2908|150", "7|301|",
                                      "7|9999|"}));
  // The page must show the rows just written, not the state of the table before the fill.
  EXPECT_EQ(page->QueryCtrl.RecordCount(), 7);
  EXPECT_TRUE(page->Tab9.Active());
  // The flag has to be down again after a fill, and the failed fill below must clear it as well,
  // or the page would go on behaving as if a fill were running.
  EXPECT_FALSE(page->Refilling);

  // A fill that fails leaves the page closed with the table as it was, and
  // the next opening fills it.
  page->ClosePage();
  fs::remove(ctrl());
  testing::makeLayoutTable(ctrl(), "CTRL.DB");
  const std::string sourcesFile = folder.dozvil("IST.DB");  // read by the fill alone
  // The good bytes are kept so that the same file can be put back for the second attempt.
  const std::string good = readFile(sourcesFile);
  testing::writeFile(sourcesFile, std::string(3000, '\x07'));
  // Unlike BuildTables(), which throws, opening reports the failure by returning false and leaves
  // its data sets closed.
  EXPECT_FALSE(page->OpenPage());
  EXPECT_FALSE(page->QueryCtrl.Active());
  EXPECT_FALSE(page->Refilling);
  EXPECT_TRUE(rowsOf(ctrl()).empty());
  testing::writeFile(sourcesFile, good);
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(rowsOf(ctrl()).size(), 7u);

  // Without emissions the table stays as it is.
  page->ClosePage();
  fs::remove(ctrl());
  testing::makeLayoutTable(ctrl(), "CTRL.DB");
  fs::remove(folder.dozvil("VIBR.DB"));
  // With no rows in VIBR.DB there is nothing to fill from, although the emission totals still hold
  // rows. The page opens all the same, with an empty table.
  emissionRows(0);
  ASSERT_TRUE(page->OpenPage());
  EXPECT_TRUE(rowsOf(ctrl()).empty());
  EXPECT_TRUE(page->QueryCtrl.Active());
}

TEST_F(ProposalsPage, APageWhoseTablesCannotBeOpenedStaysClosedWithoutAMessage) {
  database();
  ASSERT_TRUE(page->BuildTables());
  // T81.DB is one of the output tables the page opens. Its absence must also close what was opened
  // before it, so both data sets are checked.
  fs::remove(folder.dozvil("T81.DB"));
  th::ScriptedDialogs boxes;
  EXPECT_FALSE(page->OpenPage());
  EXPECT_FALSE(page->QueryCtrl.Active());
  EXPECT_FALSE(page->Tab9.Active());
  EXPECT_TRUE(boxes.boxes().empty());
}

// The proposals page open, with the output tables as built and a row added
// by hand to table 8.1 that a rebuild removes.
class OpenProposals : public ProposalsPage {
 protected:
  std::optional<th::ScriptedDialogs> script;  // made once the application is there
  // The object plays two parts in the tests: through -> it takes the answers for coming dialogs in
  // advance, and its own boxes() lists the dialogs shown so far.
  th::ScriptedDialogs& boxes() { return *script; }
  void SetUp() override {
    // The base class creates the application and the page, so it comes before the dialog script;
    // the script in turn is there before any command that could ask something.
    ProposalsPage::SetUp();
    script.emplace();
    database();
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
    // The row goes straight into the file after the page is open. A rebuild of the output tables
    // throws it away, so its presence tells the tests whether a rebuild took place.
    AppendRow(folder.dozvil("T81.DB"), {{"ISTOCHN", num(5)}, {"NAME_SUBST", str("вручну")}});
    page->show();
  }
  // Reads the file and not the page's data set, so the answer does not depend on what the page has
  // loaded.
  bool handRowThere() const {
    for (const NamedValues& row : ReadRows(folder.dozvil("T81.DB")))
      for (const auto& [name, value] : row)
        if (name == "NAME_SUBST" && value == str("вручну")) return true;
    return false;
  }
  // The row of source 5 and substance 301, the second of the table.
  void editProposal() {
    // The row must exist before it is edited, since Edit() works on whichever row is current. In
    // the built table its limit is empty, as the totals hold no concentration for 5/301.
    ASSERT_TRUE(page->QueryCtrl.Locate("ISTOCHN;SUBST", {num(5), num(301)}));
    page->QueryCtrl.Edit();
    page->QueryCtrl.FieldByName("ZGDV").SetAsFloat(42);
    // Post() puts the change into the data set's cache; the table on disk keeps its old value
    // until the page is saved.
    page->QueryCtrl.Post();
  }
  // The button is a toggle, so a second call switches manual editing off again.
  void manualEditing() { th::press(page.get(), "SpeedButtonTab"); }
};

TEST_F(OpenProposals, SavingOnTheProposalsSheetBuildsTheOutputTablesAgain) {
  editProposal();
  th::press(page.get(), "BitBtnApply");
  // Row index 1 counts from zero; 0/301 stands before it in the built table.
  EXPECT_EQ(text(testing::fieldOf(ctrl(), 1, "ZGDV")), "42");
  EXPECT_FALSE(handRowThere());
  // The flag stands for saved edits that the output tables do not show yet. The rebuild has just
  // taken them over, so leaving the page needs no question.
  EXPECT_FALSE(page->Edited);
  EXPECT_TRUE(page->QueryCtrl.Active());
  EXPECT_TRUE(boxes().boxes().empty());
  EXPECT_TRUE(page->ConfirmLeave());
}

TEST_F(OpenProposals, SavingInManualEditingOrOnAnotherSheetBuildsNothing) {
  manualEditing();
  editProposal();
  // Ctrl+S takes the same path as the save button, here sent to the sheets themselves.
  th::pressKey(page.get(), "PageControl1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(text(testing::fieldOf(ctrl(), 1, "ZGDV")), "42");
  // In manual editing a rebuild would destroy the rows entered by hand, so the save writes the
  // proposals alone and records in Edited that the output tables are behind.
  EXPECT_TRUE(handRowThere());
  EXPECT_TRUE(page->Edited);
  // Switches manual editing off, so that the sheet is now what keeps the save from rebuilding.
  manualEditing();
  th::pick(page.get(), "PageControl1", "Тех. нормативи");
  th::press(page.get(), "BitBtnApply");
  EXPECT_TRUE(handRowThere());
}

TEST_F(OpenProposals, LeavingAfterSavedEditsAsksAndCancelStays) {
  manualEditing();
  editProposal();
  th::press(page.get(), "BitBtnApply");
  ASSERT_TRUE(page->Edited);
  // Dialogs are answered from a queue, so the answer is given before the call that asks.
  boxes()->answer(rt::ui::mrCancel);
  EXPECT_FALSE(page->ConfirmLeave());
  const rt::ui::BoxRequest& asked = boxes().boxes().back();
  EXPECT_EQ(asked.title, "Нагадування");
  EXPECT_EQ(asked.text,
            "Дані редагувались. Для відображення змін у вихідних таблицях 8.1, 9.х та 12.1 слід їх оновити. "
            "Виконати оновлення автоматично?\n\nТак - переформувати всі ці таблиці по новим даним\n"
            "Ні - залишити дані як є\nВідміна - повернутись у розділ \"Пропозиції, контроль\" та прийняти рішення "
            "самостійно");
  EXPECT_EQ(asked.icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(asked.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  EXPECT_TRUE(page->Edited);

  // With No the user accepts output tables that differ from the proposals: the page may be left,
  // the flag is cleared and the row entered by hand stays.
  boxes()->answer(rt::ui::mrNo);
  EXPECT_TRUE(page->ConfirmLeave());
  EXPECT_FALSE(page->Edited);
  EXPECT_TRUE(handRowThere());
  // The flag is down, so this call asks nothing and the count stays at two questions for three
  // calls.
  EXPECT_TRUE(page->ConfirmLeave());
  EXPECT_EQ(boxes().boxes().size(), 2u);
}

TEST_F(OpenProposals, LeavingWithYesRebuildsTheOutputTablesAfterTheirOwnQuestion) {
  manualEditing();
  editProposal();
  th::press(page.get(), "BitBtnApply");
  // The first answer goes to the reminder and the second to the rebuild's own question. Refusing
  // the second keeps the tables but still lets the user leave.
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  EXPECT_TRUE(page->ConfirmLeave());
  const rt::ui::BoxRequest& second = boxes().boxes().back();
  EXPECT_EQ(second.title, "Таблиці будуть переформовані!");
  EXPECT_EQ(second.text,
            "Переформувати вихідні дані таблиць 8.1, 9.х та 12.1? Попередні дані (в т.ч. редаговані вручну) будуть "
            "втрачені!");
  EXPECT_EQ(second.icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(second.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_TRUE(handRowThere());

  // The flag is set directly, so that the reminder appears again for the second pass, where both
  // questions get Yes.
  page->Edited = true;
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  EXPECT_TRUE(page->ConfirmLeave());
  EXPECT_FALSE(handRowThere());
  EXPECT_FALSE(page->Edited);
}

TEST_F(OpenProposals, AFailedSaveIsReportedKeepsTheEditsAndBuildsNothing) {
  editProposal();
  // The proposals table replaced behind the page by one it cannot write.
  fs::remove(ctrl());
  // The replacement has the same keys but no METOD field. The save writes the fields of the layout
  // by name, so its UPDATE fails on that column.
  makeOlderCtrl(ctrl(), {"METOD"}, {{{"ISTOCHN", num(0)}, {"SUBST", num(301)}}, {{"ISTOCHN", num(5)}, {"SUBST", num(301)}}});
  boxes()->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes().boxes().size(), 1u);
  EXPECT_EQ(boxes().boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes().boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(boxes().boxes()[0].text,
            "Unknown column METOD at line 1, column 115 in SQL: UPDATE \"DOZVIL\\CTRL.DB\" SET ISTOCHN = :ISTOCHN, "
            "SUBST = :SUBST, ZGDV = :ZGDV, TBEGIN = :TBEGIN, PERIOD = :PERIOD, METOD = :METOD, SAMPL = :SAMPL, "
            "TEND = :TEND, ZGS = :ZGS, RASHOD1 = :RASHOD1, RASHOD2 = :RASHOD2, GDV = :GDV, COMMENT = :COMMENT, "
            "PER = :PER, ZGDV2 = :ZGDV2, ZGS2 = :ZGS2, TEND2 = :TEND2, TBEGIN2 = :TBEGIN2, GDV2 = :GDV2, "
            "RASHOD12 = :RASHOD12, RASHOD22 = :RASHOD22, GG = :GG, EXCL = :EXCL\n"
            "WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  // After the failed save the change is still waiting in the cache and the data set still shows
  // 42, so nothing has to be typed again. The output tables must not be rebuilt from proposals
  // that were never written.
  EXPECT_TRUE(page->QueryCtrl.UpdatesPending());
  EXPECT_EQ(page->QueryCtrl.FieldByName("ZGDV").AsFloat(), 42);
  EXPECT_TRUE(handRowThere());

  // Once the table can take it, the same save goes through.
  fs::remove(ctrl());
  // Now the table has all fields again. The pending UPDATE finds its row by the old source and
  // substance, 5/301, which is why the new table has to hold that pair.
  makeOlderCtrl(ctrl(), {}, {{{"ISTOCHN", num(0)}, {"SUBST", num(301)}}, {{"ISTOCHN", num(5)}, {"SUBST", num(301)}}});
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(text(testing::fieldOf(ctrl(), 1, "ZGDV")), "42");
  EXPECT_FALSE(handRowThere());
}

TEST_F(OpenProposals, ClosingDropsUnsavedEditsAndTheFlag) {
  manualEditing();
  editProposal();
  // Saved in manual editing, so 42 is in the table and Edited is set. The 43 posted after it stays
  // in the cache.
  th::press(page.get(), "BitBtnApply");
  ASSERT_TRUE(page->QueryCtrl.Locate("ISTOCHN;SUBST", {num(5), num(301)}));
  page->QueryCtrl.Edit();
  page->QueryCtrl.FieldByName("ZGDV").SetAsFloat(43);
  page->QueryCtrl.Post();
  // Closing discards the 43 and clears the flag without asking; the question belongs to
  // ConfirmLeave(), which has nothing to ask about afterwards.
  ASSERT_TRUE(page->ClosePage());
  EXPECT_FALSE(page->Edited);
  EXPECT_EQ(text(testing::fieldOf(ctrl(), 1, "ZGDV")), "42");
  EXPECT_TRUE(page->ConfirmLeave());
  EXPECT_TRUE(boxes().boxes().empty());
}


// --- the proposals sheet: its commands, choices and row checks -------------------------------

NamedValues proposal(int ist, int subst, NamedValues more = {}) {
  // Source and substance come first, in this order; the test of the approved limits reads them
  // back as elements 0 and 1.
  NamedValues row = {{"ISTOCHN", num(ist)}, {"SUBST", num(subst)}};
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

// The page built and opened on a proposals table of the test's own rows, with
// the pick dialog and the approved-limits dialog of the program.
class ProposalsSheet : public ControlPoints {
 protected:
  std::optional<th::ScriptedDialogs> script;
  th::ScriptedDialogs& boxes() { return *script; }
  void SetUp() override {
    ControlPoints::SetUp();
    script.emplace();
    // The page reaches both dialogs through these global pointers. The fixture owns them and has
    // to set them before a command opens one.
    FormSelect = new TFormSelect();
    FormZgdvFill = new TFormZgdvFill();
    database();
  }
  void TearDown() override {
    // The page goes first, so that it cannot reach a dialog that has been deleted; the pointers
    // are then cleared, so no later test finds a stale one.
    page.reset();
    delete FormSelect;
    FormSelect = nullptr;
    delete FormZgdvFill;
    FormZgdvFill = nullptr;
  }
  // Can be called again within a test: it closes the page, replaces the table and opens the page
  // anew. For control-point mode, the companion's tables and the year must be set before it.
  void open(const std::vector<NamedValues>& rows) {
    page->ClosePage();
    fs::remove(ctrl());
    testing::makeLayoutTable(ctrl(), "CTRL.DB", rows);
    // The table has the full layout, so the build leaves its rows alone; it is still needed to
    // choose the mode and CtrlSource and to create the other tables. With an empty list of rows
    // the opening would fill the table.
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
    // A fixed size keeps the wide grid broader than its box, and processing the events lets the
    // layout settle before positions are measured.
    page->resize(1000, 600);
    page->show();
    th::processEvents();
  }
  // The named fields of every row of the grid's data set.
  std::vector<std::string> shown(const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    rt::data::Query& q = page->QueryCtrl;
    // The walk moves the cursor of the page's own data set, so the place is remembered and
    // restored; the controls are switched off meanwhile to keep the grids from following.
    const int at = q.RecNo();
    q.DisableControls();
    for (q.First(); !q.Eof(); q.Next()) {
      std::string line;
      for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + text(q.FieldByName(fields[i]).Value());
      out.push_back(line);
    }
    // Record numbers count from 1; without a current record there is nothing to go back to.
    if (at > 0) q.SetRecNo(at);
    q.EnableControls();
    return out;
  }
  void at(int ist, int subst) { ASSERT_TRUE(page->QueryCtrl.Locate("ISTOCHN;SUBST", {num(ist), num(subst)})); }
  // The box decides the reach of the commands: off, they change the current row in the cache; on,
  // they change the rows of the table on disk directly.
  void allRows(bool on) { page->CheckBoxAll->setChecked(on); }
  // The question a command asked last.
  void expectQuestion(const std::string& title, const std::string& text) {
    ASSERT_FALSE(boxes().boxes().empty());
    const rt::ui::BoxRequest& q = boxes().boxes().back();
    EXPECT_EQ(q.title, title);
    EXPECT_EQ(q.text, text);
    EXPECT_EQ(q.icon, rt::ui::BoxIcon::None);
    EXPECT_EQ(q.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  }
  void expectError(const std::string& text) {
    ASSERT_FALSE(boxes().boxes().empty());
    const rt::ui::BoxRequest& e = boxes().boxes().back();
    EXPECT_EQ(e.title, "Помилка");
    EXPECT_EQ(e.text, text);
    EXPECT_EQ(e.icon, rt::ui::BoxIcon::Error);
  }
  // The approved-limits dialog answered with these choices.
  void fillLimits(int sources, int value, bool all, bool noZeros, int result = rt::ui::mrOk) {
    // The choices are made from inside the open dialog, so this is prepared before the button is
    // pressed. Sources: 0 main, 1 other, 2 both. Value: 0 the determined concentration, 1 the
    // standard.
    boxes()->answerModal("FormZgdvFill", [=](QWidget& form) {
      FormZgdvFill->RadioGroupIst->SetItemIndex(sources);
      FormZgdvFill->RadioGroupVal->SetItemIndex(value);
      FormZgdvFill->CheckBoxAll->setChecked(all);
      FormZgdvFill->CheckBoxNoZeros->setChecked(noZeros);
      static_cast<rt::ui::Form&>(form).SetModalResult(result);
    });
    th::press(page.get(), "ButtonFillZGDV");
  }
};

// Rows of the emission totals (5/301, 5/2902, 5/2907, 6/301, 7/301) and one
// without them (8/301); source 5 is the main one.
std::vector<NamedValues> limitRows() {
  // None of the commands calculates a 9 from the test data, so a 9 that is still there shows a
  // field that was not written.
  const NamedValues nines = {{"ZGS", num(9)}, {"GG", num(9)}, {"ZGDV", num(9)}};
  return {proposal(5, 301, nines), proposal(5, 2902, nines), proposal(5, 2907, nines),
          proposal(6, 301, nines), proposal(7, 301, nines),  proposal(8, 301, nines)};
}

TEST_F(ProposalsSheet, TheEmissionFillsTakeTheDeterminedEmissionOnTheRowOrOnEveryRow) {
  const std::vector<std::string> untouched(6, "9");
  const struct {
    const char* button;
    bool all;
    const char* field;
    // Where a totals row exists but its emission is empty, as for 7/301, the fill writes 0; where
    // there is no totals row, as for 8/301, the 9 stays. Source 6 takes part although it is
    // unorganised, since the fill goes by the rows of the proposals.
    std::vector<std::string> grid;  // the row 5/2902 current
  } cases[] = {
      {"ButtonLoadGS", false, "ZGS", {"9", "0.1667", "9", "9", "9", "9"}},
      {"ButtonLoadGS", true, "ZGS", {"0.05", "0.1667", "0.139", "0.03", "0", "9"}},
      {"ButtonGOD", false, "GG", {"9", "600", "9", "9", "9", "9"}},
      {"ButtonGOD", true, "GG", {"180", "600", "500", "100", "0", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.all ? " all" : " row"));
    open(limitRows());
    allRows(c.all);
    // The current row matters even when every row is filled: the page has to move from here to the
    // first row afterwards.
    at(5, 2902);
    boxes()->answer(rt::ui::mrYes);
    th::press(page.get(), c.button);
    if (std::string(c.button) == "ButtonLoadGS")
      expectQuestion("ЗГДВ = Визн.викид ?", "Ви впевнені, що хочете встановити ЗГДВ (г/с) рівним визначеним викидам?");
    else
      expectQuestion("Оновити г/год?", "Ви впевнені, що хочете встановити г/год рівним визначеним викидам?");
    EXPECT_EQ(shown({c.field}), c.grid);
    // A change of the current row waits for saving; one of every row is in
    // the table at once, and the page shows it from its first row.
    EXPECT_EQ(columns(ctrl(), {c.field}), c.all ? c.grid : untouched);
    EXPECT_EQ(page->QueryCtrl.UpdatesPending(), !c.all);
    if (c.all) {
      EXPECT_EQ(page->QueryCtrl.RecNo(), 1);
    }
    // The command opens the source query for its own use and must close it again.
    EXPECT_FALSE(page->CtrlSource->Active());
  }
  // pxlib reads the filled table back.
  const std::string lines = pxcheckOutput(ctrl(), true);
  // The loop ended with the flow filled on every row, so 500 g/h stands before the marks while ZGS
  // is still 9. In this output empty numbers appear as 0, empty texts as NULL and empty dates as
  // -2147483648.
  EXPECT_NE(lines.find("\n5|2907|9|-2147483648|NULL|NULL|NULL|-2147483648|9|0|0|0|NULL|NULL|0|0|-2147483648|"
                       "-2147483648|0|0|0|500|NULL\n"),
            std::string::npos)
      << lines;

  // A row without emission totals stays as it is, out of editing; No does
  // nothing.
  at(8, 301);
  allRows(false);
  // Yes goes to the first button, which finds no totals for 8/301, and No to the second.
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "ButtonLoadGS");
  th::press(page.get(), "ButtonGOD");
  EXPECT_EQ(page->QueryCtrl.State(), rt::data::DataSetState::Browse);
  EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
}

TEST_F(ProposalsSheet, TheEmissionFillsInControlPointModeTakeTheControlPoints) {
  companion(folder.db);
  page->CurrentYear = [] { return 2024; };
  // The rows are in the opposite order to the control points, so values matched by position
  // instead of by source and substance would be wrong. The flow is g/s times 3600: 0.05 gives 180
  // and 0.22 gives 792.
  open({proposal(5, 2902, {{"GG", num(9)}}), proposal(1, 301, {{"GG", num(9)}})});
  ASSERT_TRUE(page->ControlPointMode);
  allRows(true);
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonGOD");
  th::press(page.get(), "ButtonLoadGS");
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "GG", "ZGS"}), (std::vector<std::string>{"5|180|0.05", "1|792|0.22"}));
}

TEST_F(ProposalsSheet, TheStandardsComeFromTheSubstanceTableAndThenTheLimitsFromThem) {
  // 5/2902 emits 600 g/h, above its range up to 500 g/h; 5/2907 exactly 500;
  // 301 is no particle substance; 7/9999 has no standard.
  std::vector<NamedValues> rows = limitRows();
  // SUB.DB has no substance 9999, so both values of 9 have to be emptied, not kept.
  rows.push_back(proposal(7, 9999, {{"ZGDV", num(9)}, {"GDV", num(9)}}));
  const std::vector<std::string> fields = {"ISTOCHN", "SUBST", "RASHOD1", "RASHOD2", "GDV", "ZGDV"};
  // This command needs a totals row but no concentration: 5/301 gets its standard of 200 here,
  // while the build left it empty. 8/301 has no totals row, so its standard is emptied and its
  // limit of 9 with it.
  const std::vector<std::string> filled = {"5|301|100|0|200|200", "5|2902|500|0|50|50",   "5|2907|0|500|150|150",
                                           "6|301|100|0|200|200", "7|301|100|0|200|200", "8|301||||",
                                           "7|9999||||"};
  const std::string title = "Оновити цифри ГДВ?", question = "Ви впевнені, що хочете оновити ГДВ з таблиці речовин?";
  const std::string title2 = "ЗГДВ = НГДВ ?",
                    question2 = "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним нормативам?";

  // Every row, both questions answered Yes.
  open(rows);
  allRows(true);
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonGDVLoad");
  ASSERT_EQ(boxes().boxes().size(), 2u);
  EXPECT_EQ(boxes().boxes()[0].title, title);
  EXPECT_EQ(boxes().boxes()[0].text, question);
  expectQuestion(title2, question2);
  auto inFile = columns(ctrl(), fields);
  // Both lists are sorted, so the check does not depend on the order of the rows after the fill.
  std::sort(inFile.begin(), inFile.end());
  auto expected = filled;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(inFile, expected);

  // The current row, one after the other; an empty standard empties the
  // limit here too.
  open(rows);
  allRows(false);
  const struct {
    int ist, subst, line;
  } current[] = {{5, 2902, 1}, {5, 2907, 2}, {7, 9999, 6}};
  // The third number is the index of the expected line in the list above: 1 for 5/2902, 2 for
  // 5/2907 and 6 for 7/9999.
  for (const auto& [ist, subst, line] : current) {
    at(ist, subst);
    boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
    th::press(page.get(), "ButtonGDVLoad");
    // The command may leave the cursor on another row, so the row is found again. The line is then
    // counted in the whole grid, which does not depend on its position.
    page->QueryCtrl.Locate("ISTOCHN;SUBST", {num(ist), num(subst)});
    const auto now = shown(fields);
    EXPECT_EQ(std::count(now.begin(), now.end(), filled[static_cast<std::size_t>(line)]), 1) << line;
  }
  // In the file the limit of 5/2902 is still 9, as the changes to single rows wait in the cache.
  EXPECT_EQ(columns(ctrl(), {"ZGDV"})[1], "9");

  // No to the first question asks nothing more; No to the second keeps the
  // limits.
  open(rows);
  at(5, 2902);
  // The list of dialogs grows through the whole test, so the new ones are counted from here.
  const std::size_t before = boxes().boxes().size();
  boxes()->answer(rt::ui::mrNo);
  th::press(page.get(), "ButtonGDVLoad");
  EXPECT_EQ(boxes().boxes().size(), before + 1);
  EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "ButtonGDVLoad");
  at(5, 2902);
  // The standard was taken over before the second question, so refusing that question keeps the
  // new 50 next to the old limit of 9.
  EXPECT_EQ(text(page->QueryCtrl.FieldByName("GDV").Value()), "50");
  EXPECT_EQ(text(page->QueryCtrl.FieldByName("ZGDV").Value()), "9");
}

// Four rows of control measures: the first with a start and a periodicity,
// the second with only a start in perspective, the third with its own
// perspective start and texts.
std::vector<NamedValues> measureRows() {
  return {proposal(1, 301, {{"TBEGIN", day(2025, 1, 1)}, {"PERIOD", str("рўк")}, {"TEND", day(2026, 12, 31)}}),
          proposal(2, 301, {{"TBEGIN2", day(2023, 1, 1)}}),
          proposal(3, 301, {{"TBEGIN2", day(2024, 6, 1)}, {"PER", str("щокварталу")}, {"METOD", str("Ўнструм.")}}),
          proposal(4, 301, {{"SAMPL", str("труба")}})};
}
const std::vector<std::string> kMeasures = {"ISTOCHN", "TBEGIN", "TBEGIN2", "PERIOD", "PER", "METOD", "SAMPL", "TEND"};

TEST_F(ProposalsSheet, CopyFromAnEarlierRowSearchesBackAndMovesOn) {
  open(measureRows());
  // The file as it was at the start; changes to the current row must leave it like this until they
  // are saved.
  const std::vector<std::string> stored = columns(ctrl(), kMeasures);
  // On the first row nothing happens, whatever the scope.
  for (bool all : {false, true}) {
    // With nothing before the current row there is nothing to copy, and neither scope may fall
    // back to the row itself or to a later one.
    allRows(all);
    page->QueryCtrl.First();
    th::press(page.get(), "ButtonCopy");
    th::press(page.get(), "ButtonCopyTEnd");
    EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
    EXPECT_EQ(columns(ctrl(), kMeasures), stored);
  }
  EXPECT_TRUE(boxes().boxes().empty());

  // From row 3 the search passes row 2 (a perspective start alone does not
  // stop it) and takes row 1; the texts are copied even when empty, the
  // perspective start only when set; the cursor goes on to row 4.
  allRows(false);
  page->QueryCtrl.SetRecNo(3);
  th::press(page.get(), "ButtonCopy");
  EXPECT_EQ(page->QueryCtrl.RecNo(), 4);
  // Row 3 loses its own periodicity in perspective and its method to the empty texts of row 1, but
  // keeps its perspective start, because row 1 has none. The term is not part of this copy.
  EXPECT_EQ(shown(kMeasures), (std::vector<std::string>{"1|2025-01-01||рўк||||2026-12-31", "2||2023-01-01|||||",
                                                      "3|2025-01-01|2024-06-01|рўк||||", "4||||||труба|"}));
  // Repeated, it fills the next row from the one just filled.
  th::press(page.get(), "ButtonCopy");
  // Row 3 now has a start, so it ends the search for row 4, whose sampling place is emptied in
  // turn.
  EXPECT_EQ(shown(kMeasures)[3], "4|2025-01-01|2024-06-01|рўк||||");
  EXPECT_EQ(columns(ctrl(), kMeasures), stored);

  // The term from the nearest row that has one.
  page->QueryCtrl.SetRecNo(3);
  // This button copies the term alone: row 2 is passed over for want of one, and row 1 supplies
  // 2026-12-31.
  th::press(page.get(), "ButtonCopyTEnd");
  EXPECT_EQ(page->QueryCtrl.RecNo(), 4);
  EXPECT_EQ(shown({"TEND"}), (std::vector<std::string>{"2026-12-31", "", "2026-12-31", ""}));

  // Every row takes the values found, the found row included.
  open(measureRows());
  allRows(true);
  // The current row is the last one, so the search begins at row 3. Row 1 then loses its
  // periodicity and row 4 its sampling place, and the perspective start 2024-06-01 replaces the
  // 2023 one of row 2.
  page->QueryCtrl.SetRecNo(4);
  th::press(page.get(), "ButtonCopy");
  // Row 3 stops the search by its texts; it has no start, so every row
  // keeps its own.
  EXPECT_EQ(columns(ctrl(), {"TBEGIN", "TBEGIN2", "PERIOD", "PER", "METOD", "SAMPL"}),
            (std::vector<std::string>{"2025-01-01|2024-06-01||щокварталу|Ўнструм.|",
                                      "|2024-06-01||щокварталу|Ўнструм.|", "|2024-06-01||щокварталу|Ўнструм.|",
                                      "|2024-06-01||щокварталу|Ўнструм.|"}));
}

TEST_F(ProposalsSheet, ATermIsCopiedOnlyWhenAnEarlierRowHasOne) {
  open({proposal(1, 301), proposal(2, 301), proposal(3, 301, {{"TEND", day(2027, 1, 1)}})});
  for (bool all : {false, true}) {
    allRows(all);
    // The one term stands in row 3, after the current row. The search goes backwards and must
    // neither find it nor clear the terms there are.
    page->QueryCtrl.SetRecNo(2);
    th::press(page.get(), "ButtonCopyTEnd");
    EXPECT_EQ(shown({"TEND"}), (std::vector<std::string>{"", "", "2027-01-01"})) << all;
    EXPECT_EQ(columns(ctrl(), {"TEND"}), (std::vector<std::string>{"", "", "2027-01-01"}));
  }
}

TEST_F(ProposalsSheet, TheStartOfControlTakesTheTermsOfTheLimits) {
  // Row 1 has a term but no periodicity, row 2 a periodicity but no term, and row 3 both, with a
  // second term in perspective; none of the starts equals a term.
  const auto rows = std::vector<NamedValues>{
      proposal(1, 301, {{"TBEGIN", day(2025, 1, 1)}, {"TEND", day(2026, 1, 1)}}),
      proposal(2, 301, {{"TBEGIN", day(2025, 1, 1)}, {"PERIOD", str("доба")}}),
      proposal(3, 301, {{"PERIOD", str("рўк")}, {"TEND", day(2027, 1, 1)}, {"TEND2", day(2028, 1, 1)}})};
  open(rows);
  allRows(true);
  boxes()->answer(rt::ui::mrNo);
  th::press(page.get(), "ButtonCopyTBegin");
  expectQuestion("Терміни", "Ви впевнені, що хочете встановити терміни з пропозицій?");
  EXPECT_EQ(columns(ctrl(), {"TBEGIN"}), (std::vector<std::string>{"2025-01-01", "2025-01-01", ""}));
  // Every row with a periodicity; an empty term empties the start.
  boxes()->answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonCopyTBegin");
  // Row 1 is left alone for want of a periodicity, row 2 loses its start to an empty term, and row
  // 3 takes TEND into TBEGIN and TEND2 into TBEGIN2.
  EXPECT_EQ(columns(ctrl(), {"TBEGIN", "TBEGIN2"}),
            (std::vector<std::string>{"2025-01-01|", "|", "2027-01-01|2028-01-01"}));
  // The current row whatever its periodicity.
  open(rows);
  allRows(false);
  page->QueryCtrl.First();
  boxes()->answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonCopyTBegin");
  EXPECT_EQ(shown({"TBEGIN"})[0], "2026-01-01");
}

TEST_F(ProposalsSheet, AChosenSubstanceBringsTheMarksOfItsEmissionOrItsOwn) {
  // SUB.DB holds "8.1" for the particle substances; the totals of 5/2902
  // hold 9.2 and 12.1, those of 5/2908 " 9.2", those of 5/2907 all four.
  // The table gives the row's marks back without their trailing blank.
  const struct {
    int ist;  // 0: a new row without a source
    const char* excl;
    int chosen;
    const char* result;
  } cases[] = {
      {5, "", 2902, "9.2 12.1 "},
      {6, "", 2902, "8.1 "},
      {5, "", 2908, "9.2 "},
      {6, "8.1 ", 2902, "8.1"},
      {5, "12.1 ", 2902, "12.1 9.2 "},
      {5, "8.1 9.1 9.2 12.1 ", 2907, "8.1 9.1 9.2 12.1"},
      {5, "8.1 9.1 12.1 abc", 2902, "8.1 9.1 12.1 abc 9.2"},
      {0, "", 2902, "8.1 "},
  };
  // The totals for the row's source and the chosen substance come first, so 5/2902 brings 9.2 and
  // 12.1. Without such totals, as for source 6 or a new row, the substance's own 8.1 is used.
  // Marks already held are not repeated: "12.1 " gains only "9.2 ". In the "abc" case 16
  // characters and " 9.2" fill the field's 20, which leaves no room for the closing blank.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ist) + " [" + c.excl + "] + " + std::to_string(c.chosen));
    // A case without a source still needs a row in the table, so source 9 supplies one and the new
    // row is added after it.
    open({proposal(c.ist ? c.ist : 9, 301, {{"EXCL", str(c.excl)}})});
    if (!c.ist) {
      page->QueryCtrl.Append();
      page->QueryCtrl.FieldByName("EXCL").SetAsString(c.excl);
    }
    boxes()->answerModal("FormSelect", [&](QWidget& form) {
      // For an existing row the list opens on its substance. A new row has none, and the list then
      // stands on 2902, the first substance that sources() writes.
      EXPECT_EQ(page->QueryS.FieldByName("CODE").AsInteger(), c.ist ? 301 : 2902) << "on the row's substance";
      ASSERT_TRUE(page->QueryS.Locate("CODE", num(c.chosen)));
      static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
    });
    // Column 1 is the substance; 0 is the source and 2 the marks. The selected column decides
    // which list the double click opens.
    page->DBGrid5->SetSelectedIndex(1);
    page->DBGrid5->OnDblClick(*page->DBGrid5);
    EXPECT_EQ(page->QueryCtrl.FieldByName("EXCL").AsString(), c.result);
    EXPECT_EQ(page->QueryCtrl.FieldByName("SUBST").AsInteger(), c.chosen);
    EXPECT_NE(page->QueryCtrl.State(), rt::data::DataSetState::Browse) << "not posted";
    EXPECT_FALSE(page->QueryS.Active());
    EXPECT_FALSE(page->CtrlSource->Active());
    // The row is still being edited, so it is dropped before the next case replaces the table.
    page->QueryCtrl.Cancel();
  }

  // The name shows at once; without a source the row cannot be posted.
  page->QueryCtrl.Append();
  boxes()->answerModal("FormSelect", [&](QWidget& form) {
    ASSERT_TRUE(page->QueryS.Locate("CODE", num(301)));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid5->OnDblClick(*page->DBGrid5);
  // The field shows "і" where SUB.DB stores "ў", and the name follows the chosen code before the
  // row is posted.
  EXPECT_EQ(page->QueryCtrl.FieldByName("NAME_SUBST").Text(), "Азоту діоксид");
  boxes()->answer(rt::ui::mrOk);
  // The check shows its message and then stops the post with an exception, so the answer to the
  // message has to be ready before.
  EXPECT_THROW(page->QueryCtrl.Post(), rt::data::Abort);
  expectError("Недопустимий код джерела викиду");
}

TEST_F(ProposalsSheet, AChosenSourceChangesTheSourceAloneAndACancelNothing) {
  open({proposal(5, 2902, {{"EXCL", str("9.2 ")}})});
  std::vector<std::string> listed;
  boxes()->answerModal("FormSelect", [&](QWidget& form) {
    EXPECT_EQ(page->QueryIs.FieldByName("CODE").AsInteger(), 5);
    for (page->QueryIs.First(); !page->QueryIs.Eof(); page->QueryIs.Next())
      listed.push_back(page->QueryIs.FieldByName("CODE").AsString());
    ASSERT_TRUE(page->QueryIs.Locate("CODE", num(7)));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid5->SetSelectedIndex(0);
  page->DBGrid5->OnDblClick(*page->DBGrid5);
  // The list offers every source of IST.DB, including source 0 and the unorganised 6, which a new
  // proposals table would not take.
  EXPECT_EQ(listed, (std::vector<std::string>{"0", "5", "6", "7"}));
  // The choice opens the row for editing and leaves the posting to the user; the marks are not
  // worked out again for the new source.
  EXPECT_EQ(page->QueryCtrl.State(), rt::data::DataSetState::Edit);
  EXPECT_FALSE(page->QueryIs.Active());
  page->QueryCtrl.Post();
  EXPECT_EQ(shown({"ISTOCHN", "SUBST", "EXCL"}), (std::vector<std::string>{"7|2902|9.2"}));

  boxes()->answerModal("FormSelect", rt::ui::mrCancel);
  page->DBGrid5->OnDblClick(*page->DBGrid5);
  // A cancelled choice must not even start editing, or the row would count as changed.
  EXPECT_EQ(page->QueryCtrl.State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(shown({"ISTOCHN"}), (std::vector<std::string>{"7"}));
  // The marks column opens no list (a dialog would find no answer here).
  page->SpeedButtonExcl->click();
  EXPECT_TRUE(page->DBGrid5->Columns()[2].Visible);
  // The substance column gives up width to the marks column while that is shown, 55 instead of
  // 119, and gets it back when it is hidden.
  EXPECT_EQ(page->DBGrid5->Columns()[1].Width, 55);
  page->DBGrid5->SetSelectedIndex(2);
  page->DBGrid5->OnDblClick(*page->DBGrid5);
  EXPECT_EQ(boxes().script().pending(), 0u);
  page->SpeedButtonExcl->click();
  EXPECT_FALSE(page->DBGrid5->Columns()[2].Visible);
  EXPECT_EQ(page->DBGrid5->Columns()[1].Width, 119);
}

TEST_F(ProposalsSheet, ARowNeedsPositiveCodesAndNoTwin) {
  open({proposal(3, 301), proposal(5, 2902)});
  const struct {
    double ist, subst;
    const char* message;
  } refused[] = {{3, 0, "Недопустимий код речовини"},
                 {-1, 301, "Недопустимий код джерела викиду"},
                 {0, 0, "Недопустимий код джерела викиду"}};
  // The source is checked before the substance, so 0 and 0 gives the message about the source.
  // Zero is refused as well as negative codes.
  for (const auto& r : refused) {
    page->QueryCtrl.First();
    page->QueryCtrl.Edit();
    page->QueryCtrl.FieldByName("ISTOCHN").SetAsFloat(r.ist);
    page->QueryCtrl.FieldByName("SUBST").SetAsFloat(r.subst);
    boxes()->answer(rt::ui::mrOk);
    EXPECT_THROW(page->QueryCtrl.Post(), rt::data::Abort);
    expectError(r.message);
    // A refused code leaves the row in editing so that it can be corrected, and the test has to
    // cancel it itself.
    EXPECT_EQ(page->QueryCtrl.State(), rt::data::DataSetState::Edit);
    page->QueryCtrl.Cancel();
  }
  // A second row of source 5 and substance 2902: the new row disappears, a
  // changed row gets its values back.
  for (bool added : {true, false}) {
    if (added) {
      page->QueryCtrl.Append();
    } else {
      page->QueryCtrl.First();
      page->QueryCtrl.Edit();
    }
    page->QueryCtrl.FieldByName("ISTOCHN").SetAsFloat(5);
    page->QueryCtrl.FieldByName("SUBST").SetAsFloat(2902);
    boxes()->answer(rt::ui::mrOk);
    // Here Post() returns normally: after the message the page itself undoes the row, so no
    // exception and no open editing remain.
    page->QueryCtrl.Post();
    expectError("Дублікат по ключовим полям");
    EXPECT_EQ(shown({"ISTOCHN", "SUBST"}), (std::vector<std::string>{"3|301", "5|2902"})) << added;
  }
  EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
}

TEST_F(ProposalsSheet, CtrlSInTheWideGridSavesThePage) {
  open({proposal(3, 301)});
  // The row is left in editing on purpose: saving has to post it first, or the value just typed
  // would be missing from the table.
  page->QueryCtrl.Edit();
  page->QueryCtrl.FieldByName("ZGDV").SetAsFloat(42);
  th::pressKey(page.get(), "DBGridRight", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(columns(ctrl(), {"ZGDV"}), (std::vector<std::string>{"42"}));
  page->QueryCtrl.Edit();
  page->QueryCtrl.FieldByName("ZGDV").SetAsFloat(43);
  th::pressKey(page.get(), "DBGrid5", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(columns(ctrl(), {"ZGDV"}), (std::vector<std::string>{"43"}));
}

TEST_F(ProposalsSheet, TheWideGridMovesFromColumnToColumnWithItsCaptionsAndButtons) {
  open({proposal(3, 301)});
  WideGrid& box = *page->ScrollBoxRight;
  rt::ui::DBGrid& grid = *page->DBGridRight;
  ASSERT_EQ(grid.columnCount(), 20);
  EXPECT_EQ(grid.column(17).PickList, (std::vector<std::string>{"раз", "доба", "місяць", "рік", "інше"}));
  // The right edge of a column as seen in the box: its place within the grid, shifted by the
  // grid's own position and frame, less the distance scrolled.
  const auto rightEdge = [&](int c) {
    return grid.x() + grid.frameWidth() + grid.horizontalHeader()->sectionPosition(c) +
           grid.horizontalHeader()->sectionSize(c) - box.ScrollOffset();
  };
  const int client = box.viewport()->width();
  // If the whole grid fitted into the box there would be no scrolling, and the checks below would
  // prove nothing.
  ASSERT_LT(client, grid.width()) << "the box is narrower than its grid";

  th::press(page.get(), "ButtonEnd");
  EXPECT_EQ(grid.SelectedIndex(), 19);
  // The box scrolls just far enough for the last column to end at its right edge.
  EXPECT_EQ(rightEdge(19), client);
  th::press(page.get(), "ButtonRight");
  // Past the last column there is nowhere to go, so the selection stays; the same holds for the
  // first column further down.
  EXPECT_EQ(grid.SelectedIndex(), 19);
  // Back to a column left of the box's edge: its left edge meets the box's.
  const int offset = box.ScrollOffset();
  grid.SetSelectedIndex(2);
  box.ShowSelectedColumn();
  EXPECT_EQ(rightEdge(2) - grid.horizontalHeader()->sectionSize(2), 0);
  EXPECT_LT(box.ScrollOffset(), offset);
  // A column already in sight moves nothing.
  const int now = box.ScrollOffset();
  th::press(page.get(), "ButtonRight");
  EXPECT_EQ(grid.SelectedIndex(), 3);
  EXPECT_EQ(box.ScrollOffset(), now);
  th::press(page.get(), "ButtonBeg");
  EXPECT_EQ(grid.SelectedIndex(), 0);
  EXPECT_EQ(box.ScrollOffset(), 0);
  th::press(page.get(), "ButtonLeft");
  EXPECT_EQ(grid.SelectedIndex(), 0);
  // The labels of the list act as "|<" and ">|".
  QTest::mouseClick(th::find<QLabel>(page.get(), "LabelPropLast"), Qt::LeftButton);
  EXPECT_EQ(grid.SelectedIndex(), 19);
  QTest::mouseClick(th::find<QLabel>(page.get(), "LabelPropFirst"), Qt::LeftButton);
  EXPECT_EQ(grid.SelectedIndex(), 0);

  // Captions and buttons lie over their columns, whole.
  const auto left = [&](int c) { return grid.x() + grid.frameWidth() + grid.horizontalHeader()->sectionPosition(c); };
  const struct {
    const char* name;
    const char* caption;
    int first, last;
  } over[] = {
      {"LabelNow", "Існуючий стан", 0, 3},
      {"LabelNorm", "Норматив ГДВ", 4, 6},
      {"LabelFlow", "Мас. витрата", 4, 5},
      {"LabelPersp", "На перспективу (якщо є заходи по скороченню)^", 7, 9},
      {"LabelMeasures", "Заходи щодо контролю викидів (для т.12.1)", 13, 19},
      {"ButtonFillZGDV", "= ?...", 0, 0},
      {"ButtonLoadGS", "= викид", 1, 1},
      {"ButtonGOD", "= викид", 2, 2},
      {"ButtonCopyTEnd", "Попередній", 3, 3},
      {"ButtonGDVLoad", "Оновити з таб. речовин", 4, 6},
      {"ButtonCopyTBegin", "= термінам ЗГДВ", 14, 15},
      {"ButtonCopy", "Копіювати з попереднього запису", 14, 19},
  };
  // Each caption or button must begin and end with its columns to within 2 pixels and lie above
  // the grid. Labels may wrap, so their height is checked; buttons need room for the text and 6
  // pixels more.
  for (const auto& o : over) {
    SCOPED_TRACE(o.name);
    QWidget* w = th::findWidget(page.get(), o.name);
    ASSERT_TRUE(w);
    EXPECT_EQ(th::shownText(page.get(), o.name), o.caption);
    EXPECT_NEAR(w->x(), left(o.first), 2);
    EXPECT_NEAR(w->x() + w->width(), left(o.last) + grid.horizontalHeader()->sectionSize(o.last), 2);
    EXPECT_LT(w->y() + w->height(), grid.y() + 1);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "cut";
    } else {
      EXPECT_LE(w->fontMetrics().horizontalAdvance(qobject_cast<QPushButton*>(w)->text()) + 6, w->width()) << "cut";
    }
  }
  EXPECT_EQ(page->ButtonFillZGDV->toolTip().toStdString(), "Автоматичне заповнення...");
}

TEST_F(ProposalsSheet, TheApprovedLimitsFillByKindOfSourceValueAndZeros) {
  // GDV: 5/301 200, 5/2902 empty, 6/301 empty, 7/301 0; VIBR_MG (FC): 5/301
  // empty, 5/2902 20, 5/2907 20, 6/301 5, 7/301 0. Sources 6 and 7 are
  // other sources.
  std::vector<NamedValues> rows = limitRows();
  // Relies on proposal() putting the source and the substance first. 5/2902 and 6/301 get no
  // standard and 7/301 gets a zero one, because the fill treats empty and zero differently.
  for (auto& r : rows) {
    const int ist = static_cast<int>(r[0].second.asFloat()), subst = static_cast<int>(r[1].second.asFloat());
    if (ist == 5 && subst == 301) r.push_back({"GDV", num(200)});
    if (ist == 5 && subst == 2907) r.push_back({"GDV", num(150)});
    if (ist == 7) r.push_back({"GDV", num(0)});
  }
  const struct {
    int sources, value;
    bool noZeros;
    std::vector<std::string> zgdv;  // 5/301 5/2902 5/2907 6/301 7/301 8/301
  } cases[] = {
      {0, 0, false, {"0", "20", "20", "9", "9", "9"}},
      {0, 0, true, {"9", "20", "20", "9", "9", "9"}},
      {1, 0, false, {"9", "9", "9", "5", "0", "9"}},
      {1, 1, false, {"9", "9", "9", "", "0", "9"}},
      {1, 1, true, {"9", "9", "9", "9", "0", "9"}},
      {2, 1, false, {"200", "", "150", "", "0", "9"}},
      {2, 0, true, {"9", "20", "20", "5", "0", "9"}},
  };
  // An empty concentration is written as 0 and an empty standard as empty, unless zeros are
  // excluded; then the old 9 stays. That option passes over empty values only: the real 0 of 7/301
  // is still written. 8/301 has no totals and keeps its 9 in all cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sources) + " " + std::to_string(c.value) + " " + std::to_string(c.noZeros));
    open(rows);
    fillLimits(c.sources, c.value, true, c.noZeros);
    EXPECT_EQ(columns(ctrl(), {"ZGDV"}), c.zgdv);
    EXPECT_EQ(shown({"ZGDV"}), c.zgdv);
  }

  // The current row: only it changes, in the cache; the dialog's box starts
  // from the page's, which it leaves alone.
  open(rows);
  at(5, 2902);
  allRows(true);
  boxes()->answerModal("FormZgdvFill", [&](QWidget& form) {
    // The dialog takes over the state of the page's box when it opens. Clearing it there limits
    // this one fill to the current row and must not change the page.
    EXPECT_TRUE(FormZgdvFill->CheckBoxAll->isChecked());
    FormZgdvFill->RadioGroupIst->SetItemIndex(0);
    FormZgdvFill->RadioGroupVal->SetItemIndex(0);
    FormZgdvFill->CheckBoxAll->setChecked(false);
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  th::press(page.get(), "ButtonFillZGDV");
  EXPECT_TRUE(page->CheckBoxAll->isChecked());
  EXPECT_EQ(shown({"ZGDV"}), (std::vector<std::string>{"9", "20", "9", "9", "9", "9"}));
  EXPECT_EQ(columns(ctrl(), {"ZGDV"}), std::vector<std::string>(6, "9"));
  // The dialog keeps its choices; a row of another kind, a row without
  // totals and a cancel change nothing.
  page->QueryCtrl.CancelUpdates();
  // Source 6 is not a main source, which is the kind chosen here, and 8/301 has no totals, so
  // neither row may be changed or left in editing.
  for (const auto& [ist, subst] : {std::pair{6, 301}, {8, 301}}) {
    at(ist, subst);
    fillLimits(0, 0, false, false);
    EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
  }
  for (bool all : {false, true}) {
    at(5, 2902);
    fillLimits(2, 0, all, false, rt::ui::mrCancel);
    EXPECT_FALSE(page->QueryCtrl.UpdatesPending());
    EXPECT_EQ(columns(ctrl(), {"ZGDV"}), std::vector<std::string>(6, "9"));
  }
}

TEST_F(ProposalsSheet, InControlPointModeTheMainSourceComesFromTheSourcesTable) {
  // Source 5 is a main source in IST.DB; source 1 is not there.
  companion(folder.db);
  page->CurrentYear = [] { return 2024; };
  const std::vector<NamedValues> rows = {proposal(1, 301, {{"ZGDV", num(9)}}), proposal(5, 2902, {{"ZGDV", num(9)}})};
  const struct {
    int sources;
    std::vector<std::string> zgdv;
  } cases[] = {{0, {"9", "40"}}, {1, {"52.38", "9"}}, {2, {"52.38", "40"}}};
  // A source missing from IST.DB counts as an other source, so source 1 is filled with 52.38 for
  // the kinds 1 and 2. Source 5 gets 40, its control point's mg/m3, and not the 20 of the emission
  // totals.
  for (const auto& c : cases) {
    open(rows);
    ASSERT_TRUE(page->ControlPointMode);
    fillLimits(c.sources, 0, true, false);
    EXPECT_EQ(columns(ctrl(), {"ZGDV"}), c.zgdv) << c.sources;
  }
  // A chosen substance brings its own marks: the control points hold none.
  open(rows);
  at(5, 2902);
  boxes()->answerModal("FormSelect", [&](QWidget& form) {
    ASSERT_TRUE(page->QueryS.Locate("CODE", num(2907)));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid5->SetSelectedIndex(1);
  page->DBGrid5->OnDblClick(*page->DBGrid5);
  // The emission totals of 5/2907 hold all four marks, but they are not consulted in this mode, so
  // the substance's own mark is what remains.
  EXPECT_EQ(page->QueryCtrl.FieldByName("EXCL").AsString(), "8.1 ");
}

TEST_F(ProposalsSheet, RebuildingTheProposalsAsksFirst) {
  open({proposal(5, 301, {{"ZGDV", num(42)}})});
  // Cancel must leave the table alone, which is told by the single row with its 42.
  boxes()->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn2");
  const rt::ui::BoxRequest& asked = boxes().boxes().back();
  EXPECT_EQ(asked.title, "Таблиця буде переформована!");
  EXPECT_EQ(asked.text,
            "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
            "Ні - заново сформувати таблицю");
  EXPECT_EQ(columns(ctrl(), {"ISTOCHN", "ZGDV"}), (std::vector<std::string>{"5|42"}));
  // Yes builds the rows of the emissions again, the entered value kept.
  boxes()->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  const auto kept = columns(ctrl(), {"ISTOCHN", "SUBST", "ZGDV"});
  // The calculated limit for 5/301 would be empty, so the 42 can only come from the old row. The
  // other six rows are built from the emission totals.
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "5|301|42"), 1);
  EXPECT_EQ(kept.size(), 7u);
}

}  // namespace
}  // namespace prep
