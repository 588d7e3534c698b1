// The generators' working tables intNDI.db, 2TP.DB and DOZVIL\TSAME.DB built
// from small fixtures, read back through pxlib.
#include "common/worktables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/storedtext.h"
#include "common/testing/pxlib.h"
#include "common/testing/tables.h"
#include "runtime/data/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using rt::tables::Value;
using namespace common::testing;

using Rows = std::vector<std::map<std::string, std::string>>;

// Text as the tables hold it.
Value St(const std::string& shown) { return Value::string(EncodeStoredText(shown)); }

// A database folder and a reference folder.
class WorkTables : public ::testing::Test {
 protected:
  // Declared before db and nsi, whose initialisers call dir.path(): members are initialised in the
  // order they are declared.
  testutil::TempDir dir;
  std::string db = dir.path() + "/DB";
  std::string nsi = dir.path() + "/NSI";
  void SetUp() override {
    fs::create_directories(db + "/DOZVIL");
    fs::create_directories(nsi);
  }
  // PDK.DBF leads from a substance to its group, OBLIK.DBF from a group to its name and threshold.
  // Tests rely on the gaps: group 5 has no OBLIK row, and 11000 has a name but no POROG.
  void reference() {
    MakeLayoutTable(nsi + "/PDK.DBF", "PDK.DBF",
                    {{{"PDK_CODE", N(301)}, {"GR_OBLIK", N(4)}}, {{"PDK_CODE", N(337)}, {"GR_OBLIK", N(5)}}});
    MakeLayoutTable(nsi + "/OBLIK.DBF", "OBLIK.DBF",
                    {{{"GR_OBLIK", N(4)}, {"NAME_UKR", S("Оксиди азоту")}, {"POROG", N(10)}},
                     {{"GR_OBLIK", N(11000)}, {"NAME_UKR", S("Неметановў леткў органўчнў сполуки (НМЛОС)")}}});
  }
  void substances(const std::vector<double>& codes) {
    std::vector<NamedRow> rows;
    for (double c : codes) rows.push_back({{"SUBST", N(c)}, {"NAME_SUBST", S("речовина " + std::to_string(int(c)))}, {"PDK", N(0.5)}});
    MakeLayoutTable(db + "/SUBSTAN.DBF", "SUBSTAN.DBF", rows);
  }
  // Sets a file's time this many seconds from now.
  static void age(const std::string& path, int seconds) {
    // The time is set outright, so which of two files is newer doesn't hang on how fast they were
    // written.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
};

// The builder joins twice: 301 goes to group 4 and from there to threshold 10, 337 to group 5 and
// no threshold, 2902 to neither. The codes are given out of order, so the ascending rows are the
// builder's work.
TEST_F(WorkTables, InterNdiHoldsTheSubstancesInOrderWithTheirReferenceValues) {
  reference();
  substances({337, 2902, 301});
  ASSERT_TRUE(BuildInterNDI(db, nsi));
  const Rows rows = pxlibRecords(db + "/intNDI.db");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("SUBST"), "301");
  EXPECT_EQ(rows[0].at("GR_OBLIK"), "4");
  EXPECT_EQ(rows[0].at("POROG"), "10");
  EXPECT_EQ(rows[0].at("NAME_SUBST"), "речовина 301");
  EXPECT_EQ(rows[0].at("PDK"), "0.5");
  EXPECT_EQ(rows[1].at("SUBST"), "337");
  EXPECT_EQ(rows[1].at("GR_OBLIK"), "5");  // a group without an OBLIK row: no threshold
  // A substance without a PDK row: no group and no threshold.
  EXPECT_EQ(rows[2].at("SUBST"), "2902");
  // Read again through the table engine, because the pxlib text doesn't tell a null from a zero:
  // in the 2-TP test a null GR_OBLIK reads as "0".
  const auto own = TableRows(db + "/intNDI.db");
  EXPECT_TRUE(own[2].at("GR_OBLIK").isNull());
  EXPECT_TRUE(own[2].at("POROG").isNull());
  EXPECT_TRUE(own[1].at("POROG").isNull());
  for (const char* empty : {"GR_GOD", "MGM_M3", "TYPE_GR_SUBST"}) EXPECT_TRUE(own[0].at(empty).isNull()) << empty;
}

// An existing intNDI.db (in any letter case) is opened as it is; a
// SUBSTAN.DBF changed since rebuilds it; without a table and without the
// reference the open fails, while a stale table whose rebuild fails stays
// in use.
TEST_F(WorkTables, InterNdiIsKeptUntilTheSubstancesChange) {
  reference();
  substances({301});
  ASSERT_TRUE(BuildInterNDI(db, nsi));
  fs::rename(db + "/intNDI.db", db + "/INTNDI.DB");
  age(db + "/SUBSTAN.DBF", -100);
  substances({301, 337});
  // Writing SUBSTAN.DBF again gave it the present time; setting it back makes it older than the
  // table, so its second substance must not show yet.
  age(db + "/SUBSTAN.DBF", -100);
  rt::data::Table table;
  ASSERT_TRUE(OpenInterNDI(table, db, nsi));
  EXPECT_EQ(table.RecordCount(), 1);  // kept
  ASSERT_TRUE(OpenInterNDI(table, db, nsi));

  // Now newer than the table, so the same call rebuilds, and under the file name found on disk
  // instead of a second file beside it.
  age(db + "/SUBSTAN.DBF", 100);
  ASSERT_TRUE(OpenInterNDI(table, db, nsi));
  EXPECT_EQ(table.RecordCount(), 2);  // rebuilt under its name
  EXPECT_TRUE(fs::exists(db + "/INTNDI.DB"));
  EXPECT_FALSE(fs::exists(db + "/intNDI.db"));
  table.Close();

  // Without PDK.DBF the rebuild that the newer time calls for can't succeed; the call still
  // answers true and opens the old two rows.
  fs::remove(nsi + "/PDK.DBF");
  age(db + "/SUBSTAN.DBF", 200);
  ASSERT_TRUE(OpenInterNDI(table, db, nsi));
  EXPECT_EQ(table.RecordCount(), 2);
  table.Close();
  fs::remove(db + "/INTNDI.DB");
  EXPECT_FALSE(OpenInterNDI(table, db, nsi));
  EXPECT_FALSE(table.Active());
  EXPECT_FALSE(fs::exists(db + "/intNDI.db"));
}

TEST_F(WorkTables, TheStandardisationGroupIsShownByItsName) {
  const std::vector<std::pair<Value, std::string>> shown = {
      {N(0), ""},
      {N(1), "Cуспендовані тверді частинки недиференційовані за складом"},
      {N(2), "Суспендовані тверді частинки ( мікрочастинки та волокна)"},
      {N(3), "Канцерогенні речовини"},
      {N(4), "Пароподібні  та газоподібні неорганічні сполуки"},
      {N(5), "Органічні сполуки"},
      {N(6), ""},
      {kNull, ""},
  };
  reference();
  substances({301});
  std::vector<NamedRow> rows;
  for (const auto& [code, name] : shown) rows.push_back({{"SUBST", N(301)}, {"TYPE_GR_SUBST", code}});
  MakeLayoutTable(db + "/intNDI.db", "intNDI.db", rows);
  // Newer than SUBSTAN.DBF, so the hand-made table is opened as it is. A rebuild would replace
  // these rows and leave TYPE_GR_SUBST null.
  age(db + "/intNDI.db", 100);
  rt::data::Table table;
  ASSERT_TRUE(OpenInterNDI(table, db, nsi));
  // One field object follows the table's current row, so Next in the loop changes what it shows.
  rt::data::Field& group = table.FieldByName("TYPE_GR_SUBST");
  for (const auto& [code, name] : shown) {
    EXPECT_EQ(group.DisplayText(), name);
    EXPECT_EQ(group.Text(), name);
    table.Next();
  }
  // A name stores its code; a near miss (the Cyrillic С, one blank, an
  // empty text) leaves the value.
  const std::vector<std::pair<std::string, int>> entered = {
      {"Органічні сполуки", 5},
      {"Cуспендовані тверді частинки недиференційовані за складом", 1},
      {"Суспендовані тверді частинки недиференційовані за складом", 1},
      {"Пароподібні та газоподібні неорганічні сполуки", 1},
      {"Суспендовані тверді частинки ( мікрочастинки та волокна)", 2},
      {"Суспендовані тверді частинки (мікрочастинки та волокна)", 2},
      {"", 2},
  };
  table.First();
  // The texts go one after another into the same row, so a near miss keeps the code of the entry
  // before: 5, then 1 through two misses, then 2 through two more.
  for (const auto& [text, code] : entered) {
    table.Edit();
    group.SetText(text);
    table.Post();
    EXPECT_EQ(group.AsInteger(), code) << text;
  }
}

// The naming rule of a 2-TP group by its substances' names.
TEST(GroupName2tp, NamesAGroupByWhatItsSubstancesShare) {
  const std::string group = "Група 2-ТП";
  // A single name stands whole. Several are split at " / " with blanks around the parts ignored:
  // equal first parts name the group, else equal second parts, else the group's own name is used.
  // A name without a second part takes over the one before it, so Xylene survives a following
  // "Ксилен"; with "Ксилен" first there is nothing to take over, and the empty part differs from
  // Xylene.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Азоту діоксид / Nitrogen dioxide"}, "Азоту діоксид / Nitrogen dioxide"},  // a group of one
      {{"Бензол / Benzene", " Бензол  / Benzol"}, "Бензол"},                          // first parts shared
      {{"Толуол / Toluene", "Толуен / Toluene "}, "Toluene"},                         // second parts only
      {{"Ксилол / Xylene", "Ксилен"}, "Xylene"},  // a name without " / " keeps the one before
      {{"Ксилен", "Ксилол / Xylene"}, group},     // the first has no second part
      {{"Метан / Methane", "Етан / Ethane"}, group},  // nothing shared
      {{"Метан", "Етан"}, group},                     // no name splits: empty second parts name nothing
      {{"Сажа", "Сажа"}, "Сажа"},
      {{"A / B / C", "A / D"}, "A"},      // three parts: the first part counts, the second is kept
      {{"X / B / C", "Y / D"}, group},
  };
  for (const auto& [names, expected] : cases) {
    std::string all;
    for (const auto& n : names) all += n + "|";
    EXPECT_EQ(GroupName2tp(group, names), expected) << all;
  }
}

TEST_F(WorkTables, Table2tpHoldsOneRowPerGroup) {
  reference();
  // GR_OBLIK_G is the group code times 100000, or the bare substance code when the group is blank
  // (337) or unknown to OBLIK.DBF (123). The rows ascend by it: 123, 337, 400000, 1100000000,
  // which puts the ungrouped substances first.
  MakeLayoutTable(db + "/DOZVIL/SUB.DB", "SUB.DB",
                  {{{"SUBST", N(2754)}, {"GR_OBLIK", N(11000)}, {"NAME_SUBST", St("Вуглеводні / Hydrocarbons")}},
                   {{"SUBST", N(1061)}, {"GR_OBLIK", N(11000)}, {"NAME_SUBST", S("Спирт етиловий")}},
                   {{"SUBST", N(301)}, {"GR_OBLIK", N(4)}, {"NAME_SUBST", St("Азоту діоксид")}},
                   {{"SUBST", N(337)}, {"NAME_SUBST", S("Вуглецю оксид")}},
                   {{"SUBST", N(123)}, {"GR_OBLIK", N(9999)}, {"NAME_SUBST", St("Заліза оксид")}}});
  ASSERT_TRUE(BuildTable2tp(db, nsi));
  const Rows rows = pxlibRecords(db + "/2TP.DB");
  ASSERT_EQ(rows.size(), 4u);
  // Substances without a 2-TP code (none in OBLIK.DBF) first, by their code.
  EXPECT_EQ(rows[0], (std::map<std::string, std::string>{{"SUBST", "123"}, {"GR_OBLIK", "0"}, {"GR_OBLIK_G", "123"},
                                                         {"NAME_OBLIK", EncodeStoredText("Заліза оксид")},
                                                         {"NAME_OBLIK_M", EncodeStoredText("Заліза оксид!Заліза оксид")}}));
  EXPECT_EQ(rows[1].at("GR_OBLIK_G"), "337");
  // A group with one substance keeps its code in SUBST and takes the substance's name; the group's
  // name appears just in the memo, before the "!".
  EXPECT_EQ(rows[2], (std::map<std::string, std::string>{{"SUBST", "301"}, {"GR_OBLIK", "4"}, {"GR_OBLIK_G", "400000"},
                                                         {"NAME_OBLIK", EncodeStoredText("Азоту діоксид")},
                                                         {"NAME_OBLIK_M", EncodeStoredText("Оксиди азоту!Азоту діоксид")}}));
  EXPECT_EQ(rows[3].at("GR_OBLIK_G"), "1100000000");
  // The two substance names share no part, so the group's own name stands, as the fixture holds
  // it. The memo lists the substances by code, 1061 before 2754, though the fixture has them the
  // other way round.
  EXPECT_EQ(rows[3].at("NAME_OBLIK"), "Неметановў леткў органўчнў сполуки (НМЛОС)");
  EXPECT_EQ(rows[3].at("NAME_OBLIK_M"),
            EncodeStoredText("Неметанові леткі органічні сполуки (НМЛОС)!Спирт етиловий!Вуглеводні / Hydrocarbons"));
  const auto own = TableRows(db + "/2TP.DB");
  EXPECT_TRUE(own[0].at("GR_OBLIK").isNull());
  EXPECT_TRUE(own[3].at("SUBST").isNull());  // a group of two
}

// A build that fails midway leaves the previous table whole and answers false.
TEST_F(WorkTables, AFailedBuildKeepsThePreviousTables) {
  reference();
  substances({301});
  MakeLayoutTable(db + "/DOZVIL/SUB.DB", "SUB.DB", {{{"SUBST", N(301)}, {"GR_OBLIK", N(4)}}});
  ASSERT_TRUE(BuildTable2tp(db, nsi));
  ASSERT_TRUE(BuildInterNDI(db, nsi));
  // The memo texts lie in a file of their own, 2TP.MB, so both files must stay unchanged: a new
  // memo file beside an old table would break the rows' links into it.
  const std::string tp = FileBytes(db + "/2TP.DB"), tpMemo = FileBytes(db + "/2TP.MB");
  const std::string ndi = FileBytes(db + "/intNDI.db");
  fs::remove(nsi + "/OBLIK.DBF");
  EXPECT_FALSE(BuildTable2tp(db, nsi));
  EXPECT_FALSE(BuildInterNDI(db, nsi));
  EXPECT_EQ(FileBytes(db + "/2TP.DB"), tp);
  EXPECT_EQ(FileBytes(db + "/2TP.MB"), tpMemo);
  EXPECT_EQ(FileBytes(db + "/intNDI.db"), ndi);
  EXPECT_EQ(pxlibRecords(db + "/2TP.DB").size(), 1u);
  int entries = 0;
  // A folder counts 100 and a file 1, so 104 means one folder and four files; a leftover folder
  // would give 204.
  for (const auto& e : fs::directory_iterator(db)) entries += e.is_directory() ? 100 : 1;
  EXPECT_EQ(entries, 100 + 4);  // DOZVIL, SUBSTAN.DBF, 2TP.DB, 2TP.MB, intNDI.db: no build folder left
}

// --- the same-sources table

struct T9xRow {
  double source;
  Value subst, group, mg, gs, norm, tend;
  const char* base = "Н";
};
using Pairs = std::vector<std::pair<double, double>>;

class SameSources : public WorkTables {
 protected:
  // Writes T9X.DB, rebuilds TSAME.DB and returns its (ISTOCHN, ISTOCHN_BASE) pairs in the table's
  // row order, so the tests check the sorting too. Mode 1 groups sources that are alike; mode 0
  // gives each source itself as base.
  Pairs build(const std::vector<T9xRow>& t9x, int mode) {
    std::vector<NamedRow> rows;
    for (const auto& r : t9x)
      rows.push_back({{"BASE_IST", S(r.base)}, {"ISTOCHN", N(r.source)}, {"SUBST", r.subst}, {"GR_OBLIK", r.group},
                      {"MG_M3", r.mg}, {"GS", r.gs}, {"NORM_MG", r.norm}, {"TEND", r.tend},
                      {"NAME_SUBST", S("речовина")}});
    MakeLayoutTable(db + "/DOZVIL/T9X.DB", "T9X.DB", rows);
    BuildSameSourcesTable(db, mode);
    Pairs out;
    for (const auto& row : pxlibRecords(db + "/DOZVIL/TSAME.DB"))
      out.emplace_back(std::stod(row.at("ISTOCHN")), std::stod(row.at("ISTOCHN_BASE")));
    return out;
  }
};

// Alike sources have the same number of rows, with the same substances and end dates; the g/s
// count only where the standard is blank. The lowest source number of a set becomes its base, and
// rows are sorted by base and then by source: 3, 7 and 9 with base 3 come before 5.
TEST_F(SameSources, SourcesAreGroupedByTheValuesOfTheirRows) {
  const Value d1 = Value::date(testutil::day(2030, 12, 31)), d2 = Value::date(testutil::day(2031, 12, 31));
  // One substance with a concentration limit and a standard, its g/s free.
  auto limited = [&](double source, double gs) { return T9xRow{source, N(301), N(4), N(200), N(gs), N(250), d1}; };
  auto unnormed = [&](double source, double gs) { return T9xRow{source, N(337), N(5), N(50), N(gs), kNull, d1}; };
  struct Case {
    const char* name;
    std::vector<T9xRow> rows;
    Pairs grouped, alone;
  };
  // In "1, 23 against 12, 3" both code lists run together as 123, so codes must be compared with
  // their borders kept. In "as many rows" source 2 holds source 1's row twice, which a comparison
  // of distinct rows would miss. In "blank equals blank" 4 and 6 match on empty g/s, while 8 has 0
  // and stands alone.
  const std::vector<Case> cases = {
      {"no rows", {}, {}, {}},
      {"each source once, in order",
       {limited(12, 1), limited(5, 2), unnormed(5, 1), limited(7, 1)},
       {{5, 5}, {7, 7}, {12, 7}},
       {{5, 5}, {7, 7}, {12, 12}}},
      {"alike by mass flow", {limited(5, 1), unnormed(5, 3), limited(12, 2), unnormed(12, 3)}, {{5, 5}, {12, 5}}, {{5, 5}, {12, 12}}},
      {"a substance without a standard, its g/s differing",
       {limited(5, 1), unnormed(5, 3), limited(12, 1), unnormed(12, 4)},
       {{5, 5}, {12, 12}},
       {{5, 5}, {12, 12}}},
      {"three alike written at the first",
       {limited(9, 1), limited(3, 2), unnormed(5, 1), limited(7, 3)},
       {{3, 3}, {7, 3}, {9, 3}, {5, 5}},
       {{3, 3}, {5, 5}, {7, 7}, {9, 9}}},
      {"main sources grouped too",
       {{1, N(301), N(4), N(200), N(1), N(250), d1, "О"}, {2, N(301), N(4), N(200), N(5), N(250), d1, "О"}},
       {{1, 1}, {2, 1}},
       {{1, 1}, {2, 2}}},
      {"1, 23 against 12, 3",
       {{1, N(1), N(4), N(1), kNull, kNull, kNull}, {1, N(23), N(4), N(1), kNull, kNull, kNull},
        {2, N(12), N(4), N(1), kNull, kNull, kNull}, {2, N(3), N(4), N(1), kNull, kNull, kNull}},
       {{1, 1}, {2, 2}},
       {{1, 1}, {2, 2}}},
      {"as many rows", {limited(1, 1), limited(2, 1), limited(2, 1)}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
      {"end dates", {limited(1, 1), {2, N(301), N(4), N(200), N(1), N(250), d2}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
      {"blank equals blank",
       {{4, N(301), kNull, N(200), kNull, kNull, kNull}, {6, N(301), kNull, N(200), kNull, kNull, kNull},
        {8, N(301), kNull, N(200), N(0), kNull, kNull}},
       {{4, 4}, {6, 4}, {8, 8}},
       {{4, 4}, {6, 6}, {8, 8}}},
  };
  for (const auto& c : cases) {
    // Each build replaces the tables of the one before, and the case without rows must give an
    // empty table, not an error.
    EXPECT_EQ(build(c.rows, 1), c.grouped) << c.name;
    EXPECT_EQ(build(c.rows, 0), c.alone) << c.name;
  }
}

// The rebuild passes its error on and leaves the previous table.
TEST_F(SameSources, AFailedRebuildKeepsThePreviousTable) {
  // Makes the table that the failed rebuild has to leave alone. Without T9X.DB this builder
  // throws, where BuildInterNDI and BuildTable2tp answer false.
  build({{3, N(301), N(4), N(1), N(1), N(1), kNull}}, 0);
  const std::string before = FileBytes(db + "/DOZVIL/TSAME.DB");
  fs::remove(db + "/DOZVIL/T9X.DB");
  EXPECT_THROW(BuildSameSourcesTable(db, 1), std::exception);
  EXPECT_EQ(FileBytes(db + "/DOZVIL/TSAME.DB"), before);
}

}  // namespace
}  // namespace common
