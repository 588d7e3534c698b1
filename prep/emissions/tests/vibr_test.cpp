// The emissions page: VIBR.DB built from the companion composition tables
// by the default rules, its upgrade and rebuilds, the totals VIBRS.DB, the
// completeness checks and the completion of SOST_VID.DBF at an opening, the
// checks around a post, the pick lists and kg/h buttons, saving, the fill
// by rules in every scope, and the export into SOSTAV.DBF and SOST_VID.DBF
// read back by Python's dbf module.
#include <gtest/gtest.h>

#include <cmath>

#include "common/layouts.h"
#include "prep/emissions/tests/vibrfixture.h"
#include "prep/kit/dat.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"

namespace prep {
namespace {

using rt::tables::Table;
using rt::tables::Value;
using testing::fieldOf;
using testing::makeLayoutTable;
using testing::num;
using testing::rowsOf;
using testing::str;
namespace th = rt::ui::testing;

using EmissionsBuild = testing::EmissionsPageTest;
using EmissionsOpening = testing::EmissionsPageTest;
using EmissionsEditing = testing::EmissionsPageTest;
using EmissionsFill = testing::EmissionsPageTest;
using EmissionsExport = testing::EmissionsPageTest;

double number(const Value& v) { return v.isNull() ? NAN : v.asFloat(); }

constexpr const char* kRebuildTitle = "Таблиця буде переформована!";

// --- the build ---------------------------------------------------------------------------

// Every SOST_VID.DBF row gives one VIBR.DB row, in the order of the codes
// of the sources of release; the values of a source as a whole go on its
// first source of release only, the shares on every row; the totals per
// source and substance equal the source's values.
TEST_F(EmissionsBuild, ThreeSourcesOfReleaseAndOneGiveFourRowsAndTwoTotals) {
  threePlusOne();
  ASSERT_TRUE(page->BuildTables());
  ASSERT_EQ(rowsOf(vibr()).size(), 4u);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(saved(r, "CODE_PUS"), str(std::to_string(r + 1)));
    EXPECT_EQ(saved(r, "SUBST"), num(301));
    EXPECT_EQ(saved(r, "EXCL"), str("6.2"));
  }
  EXPECT_EQ(saved(2, "VENT"), num(1));
  EXPECT_EQ(saved(3, "ISTOCHN"), num(2));
  EXPECT_EQ(saved(3, "VENT"), num(0));

  // The first source of release of source 1 carries the source's values.
  EXPECT_EQ(saved(0, "MAX_FC"), num(100));
  EXPECT_EQ(saved(0, "VIBR_05"), num(0.6));
  EXPECT_EQ(saved(0, "V_05_TG"), num(2.4));
  EXPECT_EQ(saved(0, "V_F_GS"), num(0.5));
  EXPECT_EQ(saved(0, "VIBR_GOD"), num(2));
  EXPECT_EQ(saved(0, "V_PT_GS"), num(0.7));
  EXPECT_EQ(saved(0, "V_PT_TG"), num(2.8));
  EXPECT_NEAR(number(saved(0, "V_05_KG")), 2.16, 1e-12);
  EXPECT_NEAR(number(saved(0, "FC_")), 300, 1e-9);  // 0.6 g/s in 2 m3/s
  EXPECT_NEAR(number(saved(0, "FC")), 450, 1e-9);   // reduced by KO2 1.5
  // The shares: MAX_FC × RASHOD / 1000 (the third row's MAX_FC is its TR_C).
  EXPECT_NEAR(number(saved(0, "V_PUS_05")), 0.1, 1e-12);
  EXPECT_NEAR(number(saved(0, "V_PUS_KG")), 0.36, 1e-12);
  EXPECT_NEAR(number(saved(1, "V_PUS_05")), 0.1, 1e-12);
  EXPECT_EQ(saved(2, "MAX_FC"), num(20));
  EXPECT_NEAR(number(saved(2, "V_PUS_05")), 0.01, 1e-12);
  for (int r : {1, 2})
    for (const char* f : {"VIBR_05", "V_05_TG", "V_F_GS", "VIBR_GOD", "V_PT_GS", "V_PT_TG", "FC_", "FC"})
      EXPECT_TRUE(saved(r, f).isNull()) << r << " " << f;
  // A single source of release: the source's values, its concentration as
  // the companion gives it, its share the whole emission.
  EXPECT_EQ(saved(3, "VIBR_05"), num(0.2));
  EXPECT_EQ(saved(3, "V_F_GS"), num(0.2));
  EXPECT_EQ(saved(3, "VIBR_GOD"), num(1.2));
  EXPECT_EQ(saved(3, "V_PT_TG"), num(1.2));
  EXPECT_EQ(saved(3, "V_PUS_05"), num(0.2));
  EXPECT_EQ(saved(3, "FC_"), num(80));
  EXPECT_EQ(saved(3, "FC"), num(80));

  ASSERT_EQ(rowsOf(vibrs()).size(), 2u);
  EXPECT_EQ(total(0, "ISTOCHN"), num(1));
  EXPECT_EQ(total(0, "SUBST"), num(301));
  EXPECT_EQ(total(0, "VIBR_05"), num(0.6));
  EXPECT_EQ(total(0, "V_F_GS"), num(0.5));
  EXPECT_NEAR(number(total(0, "FC_")), 300, 1e-9);
  EXPECT_NEAR(number(total(0, "FC")), 450, 1e-9);
  EXPECT_EQ(total(0, "EXCL"), str("6.2"));
  EXPECT_EQ(total(1, "ISTOCHN"), num(2));
  EXPECT_NEAR(number(total(1, "V_05_KG")), 0.72, 1e-12);
  for (const char* f : {"CITY", "PC", "TR_C", "V_P_GS", "V_R_TG"}) EXPECT_TRUE(total(1, f).isNull()) << f;
}

// The totals: the sums of a source and substance; an empty sum is 0,
// except FC, which stays empty when no row of the group has one; the
// greatest EXCL; an empty VIBR.DB gives no row at all.
TEST_F(EmissionsBuild, TotalsSumTheGroupsAndAnEmptyConcentrationStaysEmpty) {
  emissions({{{"ISTOCHN", num(5)},
              {"VENT", num(1)},
              {"CODE_PUS", str("1")},
              {"SUBST", num(337)},
              {"VIBR_05", num(0.25)},
              {"EXCL", str("8.1")}},
             {{"ISTOCHN", num(5)},
              {"VENT", num(1)},
              {"CODE_PUS", str("2")},
              {"SUBST", num(337)},
              {"VIBR_05", num(0.5)},
              {"EXCL", str("9.1")}},
             {{"ISTOCHN", num(5)},
              {"VENT", num(1)},
              {"CODE_PUS", str("1")},
              {"SUBST", num(301)},
              {"FC", num(3)},
              {"FC_", num(2)}}});
  ASSERT_TRUE(page->BuildTables());
  ASSERT_EQ(rowsOf(vibrs()).size(), 2u);
  EXPECT_EQ(total(0, "SUBST"), num(301));
  EXPECT_EQ(total(0, "FC"), num(3));
  EXPECT_EQ(total(0, "VIBR_05"), num(0));
  EXPECT_TRUE(total(0, "EXCL").isNull());
  EXPECT_EQ(total(1, "SUBST"), num(337));
  EXPECT_EQ(total(1, "VIBR_05"), num(0.75));
  EXPECT_TRUE(total(1, "FC").isNull());
  EXPECT_EQ(total(1, "FC_"), num(0));
  EXPECT_EQ(total(1, "V_PT_TG"), num(0));
  EXPECT_EQ(total(1, "EXCL"), str("9.1"));

  Table::removeFiles(vibrs());
  emissions({});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(Table::exists(vibrs()));
  EXPECT_TRUE(rowsOf(vibrs()).empty());
}

// A VIBR.DB of an older layout keeps every row, with the kg/h, the
// exclusion marks and the unreduced concentration derived; its totals are
// made again.
TEST_F(EmissionsBuild, AnOlderLayoutKeepsItsRowsAndDerivesTheNewFields) {
  substances({{{"SUBST", num(301)}, {"EXCL", str("6.2 8.1")}}});
  std::vector<rt::tables::FieldDef> old;
  for (const auto& f : common::GetLayout("VIBR.DB").fields)
    if (f.name != "V_05_KG" && f.name != "EXCL" && f.name != "FC_") old.push_back(f.def());
  testing::makeTable(vibr(), old);
  AppendRow(vibr(), {{"ISTOCHN", num(1)},
                     {"VENT", num(1)},
                     {"CODE_PUS", str("1")},
                     {"SUBST", num(301)},
                     {"VIBR_05", num(0.5)},
                     {"V_PUS_05", num(0.1)},
                     {"FC", num(40)}});
  // A row without a vent system, and one of a substance SUB.DB lacks.
  AppendRow(vibr(), {{"ISTOCHN", num(1)}, {"CODE_PUS", str("2")}, {"SUBST", num(330)}, {"VIBR_05", num(0.25)}});
  testing::makeLayoutTable(vibrs(), "VIBRS.DB", {{{"ISTOCHN", num(9)}, {"SUBST", num(9)}}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_FALSE(common::GetLayout("VIBR.DB").outdated(Table::readFields(vibr())));
  ASSERT_EQ(rowsOf(vibr()).size(), 2u);
  EXPECT_NEAR(number(saved(0, "V_05_KG")), 1.8, 1e-12);
  EXPECT_NEAR(number(saved(0, "V_PUS_KG")), 1.8, 1e-12);
  EXPECT_EQ(saved(0, "V_PUS_05"), num(0.5));
  EXPECT_EQ(saved(0, "EXCL"), str("6.2 8.1"));
  EXPECT_EQ(saved(0, "FC_"), num(40));
  EXPECT_EQ(saved(0, "FC"), num(40));
  EXPECT_TRUE(saved(1, "VENT").isNull());
  EXPECT_TRUE(saved(1, "EXCL").isNull());
  EXPECT_TRUE(saved(1, "FC_").isNull());
  EXPECT_EQ(saved(1, "V_PUS_05"), num(0.25));
  ASSERT_EQ(rowsOf(vibrs()).size(), 2u);
  EXPECT_EQ(total(0, "ISTOCHN"), num(1));
  EXPECT_EQ(total(0, "V_05_KG"), num(1.8));
}

// An older SOSTAV.DBF (without V_05_TG) takes the template's layout with
// its rows; without the template it stays as it was.
TEST_F(EmissionsBuild, AnOlderSostavTakesTheTemplateWithItsRows) {
  std::vector<rt::tables::FieldDef> old;
  for (const auto& f : common::GetLayout("SOSTAV.DBF").fields)
    if (f.name != "V_05_TG") old.push_back(f.def());
  for (const bool withTemplate : {false, true}) {
    SCOPED_TRACE(withTemplate);
    if (!withTemplate) Table::removeFiles(inst.program + "EmptyDbf/SOSTAV.DBF");
    if (withTemplate) testing::makeLayoutTable(inst.program + "EmptyDbf/SOSTAV.DBF", "SOSTAV.DBF");
    testing::makeTable(sostav(), old);
    AppendRow(sostav(), {{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"VIBR_05", num(0.6)}, {"CODE_METOD", str("р")}});
    makeLayoutTable(sostVid(), "SOST_VID.DBF");
    ASSERT_TRUE(page->BuildTables());
    EXPECT_EQ(Table::readFields(sostav()).size(), withTemplate ? old.size() + 1 : old.size());
    ASSERT_EQ(rowsOf(sostav()).size(), 1u);
    EXPECT_EQ(fieldOf(sostav(), 0, "VIBR_05"), num(0.6));
    EXPECT_EQ(fieldOf(sostav(), 0, "CODE_METOD"), str("р"));
  }
}

// After the first build the table belongs to the user: another open leaves
// it alone; "Сформувати заново" with Yes brings the companion's changes in
// and keeps the values of the rows whose four keys survive (a source of
// release under two vent systems keeps each its own), with No it drops them.
TEST_F(EmissionsBuild, TheRebuildKeepsTheEnteredValuesByTheFourKeys) {
  threePlusOne();
  makeLayoutTable(sostVid(), "SOST_VID.DBF",
                  {share(1, 1, "1", 301, {{"MAX_FC", num(100)}}), share(1, 2, "1", 301, {{"MAX_FC", num(90)}}),
                   share(2, 0, "4", 301, {{"MAX_FC", num(80)}})});
  open();
  ASSERT_EQ(rowsOf(vibr()).size(), 3u);
  // Typed into the table: each row of release 1 its own concentration.
  editSaved([](rt::data::Table& t) {
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("MAX_FC").SetAsFloat(10 * t.FieldByName("VENT").AsFloat() + 1);
      t.FieldByName("K").SetAsFloat(t.FieldByName("VENT").AsFloat());
      t.Post();
    }
  });
  // The companion changes: source 2 goes, source 3 comes.
  makeLayoutTable(sostVid(), "SOST_VID.DBF",
                  {share(1, 2, "1", 301), share(1, 1, "1", 301), share(3, 0, "5", 301, {{"MAX_FC", num(7)}})});
  page->ClosePage();
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(vibr()).size(), 3u);
  EXPECT_EQ(saved(2, "ISTOCHN"), num(2));

  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().at(0).title, kRebuildTitle);
  EXPECT_EQ(boxes.boxes().at(0).text,
            "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
            "Ні - заново сформувати таблицю");
  EXPECT_EQ(boxes.boxes().at(0).buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  ASSERT_EQ(rowsOf(vibr()).size(), 3u);
  for (int r = 0; r < 2; ++r) {
    const double vent = number(saved(r, "VENT"));
    EXPECT_EQ(saved(r, "MAX_FC"), num(10 * vent + 1)) << r;
    EXPECT_EQ(saved(r, "K"), num(vent)) << r;
  }
  EXPECT_EQ(saved(0, "VENT"), num(2));  // in the companion's order
  EXPECT_EQ(saved(2, "ISTOCHN"), num(3));
  EXPECT_EQ(saved(2, "MAX_FC"), num(7));
  EXPECT_TRUE(saved(2, "K").isNull());
  ASSERT_EQ(rowsOf(vibrs()).size(), 2u);
  EXPECT_EQ(total(1, "ISTOCHN"), num(3));
  EXPECT_TRUE(page->QueryVibr.Active());
  EXPECT_EQ(page->QueryVibr.RecordCount(), 3);

  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn2");
  for (int r = 0; r < 2; ++r) {
    EXPECT_TRUE(saved(r, "MAX_FC").isNull()) << r;
    EXPECT_TRUE(saved(r, "K").isNull()) << r;
  }
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().size(), 3u);
}

// A rebuild that fails says so and leaves the table as it was: nothing is
// emptied before the new table is whole.
TEST_F(EmissionsBuild, AFailedRebuildIsReportedAndKeepsTheTable) {
  threePlusOne();
  open();
  testing::writeFile(sostVid(), "not a table");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn2");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[1].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(boxes.boxes()[1].text.rfind("Таблицю VIBR.DB не сформовано заново, вона залишилась як була.\n", 0), 0u)
      << boxes.boxes()[1].text;
  EXPECT_EQ(rowsOf(vibr()).size(), 4u);
  EXPECT_EQ(saved(0, "VIBR_05"), num(0.6));
  EXPECT_EQ(rowsOf(vibrs()).size(), 2u);
  EXPECT_EQ(page->QueryVibr.RecordCount(), 4);
}

// --- the opening -------------------------------------------------------------------------

constexpr const char* kLackTitle = "Недостатньо даних для заповнення розділу";
constexpr const char* kNoReleases =
    "Таблиця джерел виділення не заповнена. Заповніть її вручну або автоматично в розділі \"Джерела виділення\".";
constexpr const char* kNoSubstances = "Таблиця речовин не заповнена. Заповніть її в розділі \"Речовини\".";

// An empty SOST_VID.DBF beside two emissions of SOSTAV.DBF: the first
// opening offers to complete it, and Yes gives one row per source of
// release of each source, from which VIBR.DB is built again; the opening
// that ends the rebuild asks nothing more.
TEST_F(EmissionsOpening, AnEmptySostVidIsCompletedFromTheSourcesOfRelease) {
  threePlusOne();
  makeLayoutTable(sostVid(), "SOST_VID.DBF");
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(rowsOf(vibr()).empty());
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes);
  ASSERT_TRUE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Недостатні дані");
  EXPECT_EQ(
      boxes.boxes()[0].text,
      "Таблиця складу викидів від джерел виділення Калдор порожня. Дозаповнити її відповідно до існуючих таблиць по "
      "викидам, джерелам викидів та джерелам виділення?");
  EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "CODE_PUS"), "1\n2\n3\n4\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "ISTOCHN"), "1\n1\n1\n2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "VENT"), "1\n1\n1\n0\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "PROM_PL"), "1\n1\n1\n2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "CITY"), "48\n48\n48\n48\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "MAX_FC"), "None\nNone\nNone\nNone\n");
  ASSERT_EQ(rowsOf(vibr()).size(), 4u);
  EXPECT_EQ(saved(0, "VIBR_05"), num(0.6));
  EXPECT_EQ(page->QueryVibr.RecordCount(), 4);
  EXPECT_TRUE(page->OpenedOnce);
}

// A SOST_VID.DBF with fewer rows than SOSTAV.DBF: the other question; No
// leaves both tables alone. A source whose sources of release are unknown
// gets nothing, and the question does not come back on its own.
TEST_F(EmissionsOpening, APartialSostVidIsOfferedAndNoChangesNothing) {
  threePlusOne();
  makeLayoutTable(sostVid(), "SOST_VID.DBF", {share(2, 0, "4", 301)});
  releases({release(1, 1, "1", "Котел 1", 1)});
  ASSERT_TRUE(page->BuildTables());
  // VIBR.DB has the one row: empty it for the question.
  makeLayoutTable(vibr(), "VIBR.DB");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);
  ASSERT_TRUE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Можливо, некоректні дані");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Таблиця складу викидів від джерел виділення Калдор не повністю відповідає даним по викидам від джерел "
            "викидів. Спробувати дозаповнити її відповідно до таблиць по викидам, джерелам викидів та джерелам "
            "виділення?");
  EXPECT_EQ(rowsOf(sostVid()).size(), 1u);

  // Yes: source 1 gets its one source of release; source 2 has its row.
  boxes->answer(rt::ui::mrYes);
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "CODE_PUS"), "4\n1\n");
  EXPECT_EQ(rowsOf(vibr()).size(), 2u);
}

// The first opening warns of empty tables of sources of release and of
// substances (the answer is not used); with rows in VIBR.DB a later opening
// in the same run warns of nothing, however the tables changed.
TEST_F(EmissionsOpening, EmptyListsAreReportedOnTheFirstOpeningOnly) {
  threePlusOne();
  ASSERT_TRUE(page->BuildTables());
  releases({});
  substances({});
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo).answer(rt::ui::mrYes);
  ASSERT_TRUE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].title, kLackTitle);
  EXPECT_EQ(boxes.boxes()[0].text, kNoReleases);
  EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(boxes.boxes()[1].title, kLackTitle);
  EXPECT_EQ(boxes.boxes()[1].text, kNoSubstances);
  EXPECT_EQ(page->QueryVibr.RecordCount(), 4);
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

// An opening that fails leaves the page closed without a box.
TEST_F(EmissionsOpening, AFailedOpeningClosesThePageQuietly) {
  threePlusOne();
  ASSERT_TRUE(page->BuildTables());
  page->OpenedOnce = true;
  Table::removeFiles(folder.dozvil("SUB.DB"));
  th::ScriptedDialogs boxes;
  EXPECT_FALSE(page->OpenPage());
  EXPECT_FALSE(page->QueryVibr.Active());
  EXPECT_TRUE(boxes.boxes().empty());
}

// --- editing -----------------------------------------------------------------------------

// The grid shows the names of the rows' source of release, source and
// substance; the strip the totals of the current row's source and
// substance, following the grid while its box is ticked.
TEST_F(EmissionsEditing, TheGridShowsTheNamesAndTheStripFollowsIt) {
  threePlusOne();
  open();
  // The fields in the order a whole-row fill walks them: VIBR.DB's own to
  // K, the names, the kg/h and the release's share, what the rules read.
  std::vector<std::string> names;
  for (int i = 0; i < grid().FieldCount(); ++i) names.push_back(grid().Fields(i).FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "CITY",     "PROM_PL",  "ISTOCHN",  "VENT",     "CODE_PUS", "SUBST",   "MIN_FC",     "MAX_FC",
                       "FC_",      "FC",       "PC",       "TR_C",     "VIBR_05",  "V_05_TG", "V_F_GS",     "VIBR_GOD",
                       "V_P_GS",   "V_P_TG",   "V_R_GS",   "V_R_TG",   "V_PT_GS",  "V_PT_TG", "K",          "NAME_PUS",
                       "NAME_IST", "NAME_SUBST", "V_05_KG", "V_PUS_05", "V_PUS_KG", "_IV_1",  "_IV_C",      "EXCL",
                       "NRASHOD",  "RASHOD",   "KT",       "KP",       "KO2",      "TYPE_IST"}));
  EXPECT_EQ(field("NAME_PUS").Text(), "Котел 1");
  EXPECT_EQ(field("NAME_IST").Text(), "Котельня");
  EXPECT_EQ(field("NAME_SUBST").Text(), "Азоту діоксид");
  EXPECT_EQ(field("MAX_FC").DisplayText(), "100");
  EXPECT_EQ(field("V_05_KG").DisplayText(), "2,16");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 0), "1");
  EXPECT_EQ(page->QueryVibrs.RecordCount(), 1);
  EXPECT_EQ(page->QueryVibrs.FieldByName("ISTOCHN").AsFloat(), 1);
  EXPECT_EQ(page->QueryVibrs.FieldByName("NAME_SUBST").Text(), "Азоту діоксид");
  EXPECT_EQ(page->QueryVibrs.FieldByName("VIBR_05").DisplayText(), "0,6");
  grid().Last();
  EXPECT_EQ(page->QueryVibrs.FieldByName("ISTOCHN").AsFloat(), 2);
  th::press(page.get(), "CheckBoxTotal");
  grid().First();
  EXPECT_EQ(page->QueryVibrs.FieldByName("ISTOCHN").AsFloat(), 2);
  // Unticked at an opening: the strip shows nothing.
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->QueryVibrs.RecordCount(), 0);
  th::press(page.get(), "CheckBoxTotal");
  EXPECT_EQ(page->QueryVibrs.RecordCount(), 1);
  for (const char* name : {"Label2", "Label3", "Label4", "LabelNote1", "LabelNote4"})
    EXPECT_NE(th::findWidget(page.get(), name), nullptr) << name;
  EXPECT_EQ(th::shownText(page.get(), "LabelTitle"), "Розподіл викидів по джерелах");
}

// The checks before a post, in their order, each with its box; VENT and
// SUBST may be 0. A code of a source of release that is no number, or
// none, is refused with the same message as one of 0.
TEST_F(EmissionsEditing, ThePostIsCheckedFieldByField) {
  threePlusOne();
  open();
  struct Case {
    const char* code;
    Value vent, source, subst;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"0", num(1), num(1), num(301), "Недопустимий код джерела виділення"},
      {"-2", num(1), num(1), num(301), "Недопустимий код джерела виділення"},
      {"A1", num(1), num(1), num(301), "Недопустимий код джерела виділення"},
      {"", num(1), num(1), num(301), "Недопустимий код джерела виділення"},
      {"7", Value(), num(1), num(301), "Не введено вентсистему"},
      {"7", num(1), Value(), num(301), "Недопустимий код джерела викиду"},
      {"7", num(1), num(0), num(301), "Недопустимий код джерела викиду"},
      {"7", num(1), num(-1), num(301), "Недопустимий код джерела викиду"},
      {"7", num(1), num(1), Value(), "Недопустимий код речовини"},
      {"7", num(0), num(1), num(0), nullptr},
  };
  th::ScriptedDialogs boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    grid().First();
    grid().Edit();
    field("CODE_PUS").SetAsString(c.code);
    field("VENT").SetValue(c.vent);
    field("ISTOCHN").SetValue(c.source);
    field("SUBST").SetValue(c.subst);
    const std::size_t before = boxes.boxes().size();
    if (c.message) {
      boxes->answer(rt::ui::mrOk);
      EXPECT_THROW(grid().Post(), rt::data::Abort);
      ASSERT_EQ(boxes.boxes().size(), before + 1);
      EXPECT_EQ(boxes.boxes().back().title, "Помилка");
      EXPECT_EQ(boxes.boxes().back().text, c.message);
      EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
      EXPECT_EQ(grid().State(), rt::data::DataSetState::Edit);
      grid().Cancel();
    } else {
      grid().Post();
      EXPECT_EQ(boxes.boxes().size(), before);
    }
  }
}

// A second row with the same four keys is refused after its post and its
// change reverted; the user's filter stays.
TEST_F(EmissionsEditing, ADuplicateOfTheFourKeysIsReverted) {
  threePlusOne();
  open();
  grid().SetFilter("ISTOCHN=1");
  grid().SetFiltered(true);
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  grid().SetRecNo(2);
  grid().Edit();
  field("CODE_PUS").SetAsString("1");
  grid().Post();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Дублікат по ключовим полям");
  EXPECT_EQ(field("CODE_PUS").AsString(), "2");
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_EQ(grid().Filter(), "ISTOCHN=1");
  EXPECT_TRUE(grid().Filtered());
  EXPECT_EQ(grid().RecordCount(), 3);
  // The same release under another vent system is no duplicate.
  grid().Edit();
  field("CODE_PUS").SetAsString("1");
  field("VENT").SetAsFloat(2);
  grid().Post();
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(grid().UpdatesPending());
}

// A new row starts with the pick of its source of release: cancelled, the
// row goes; chosen, it takes the codes and names, and is posted once its
// substance is picked too (by a double click on SUBST, with the
// substance's name and exclusion marks).
TEST_F(EmissionsEditing, ANewRowTakesItsSourceOfReleaseAndSubstanceFromTheLists) {
  threePlusOne();
  open();
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelect", rt::ui::mrCancel);
  grid().Append();
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(grid().RecordCount(), 4);

  std::string shown;
  boxes->answerModal("FormSelect", [&](QWidget&) {
    shown = page->QueryIstIst.FieldByName("CODE_PUS").AsString();
    page->QueryIstIst.Locate("CODE_PUS", str("3"));
    FormSelect->SetModalResult(rt::ui::mrOk);
  });
  grid().Append();
  EXPECT_EQ(shown, "1");  // the list in its order, from its first row
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Insert);
  EXPECT_EQ(field("CODE_PUS").AsString(), "3");
  EXPECT_EQ(field("VENT").AsFloat(), 1);
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 1);
  EXPECT_EQ(field("NAME_PUS").Text(), "Котел 3");
  EXPECT_EQ(field("NAME_IST").Text(), "Котельня");
  EXPECT_EQ(page->DBGridCh->parentWidget(), page->findChild<QWidget*>("PanelBody"));
  EXPECT_FALSE(page->QueryIstIst.Active());
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(grid().Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код речовини");

  page->DBGrid1->SetSelectedIndex(ColSubst);
  boxes->answerModal("FormSelect", [&](QWidget&) {
    page->QuerySubst.Locate("CODE", num(328));
    FormSelect->SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid1DblClick();
  EXPECT_EQ(field("SUBST").AsFloat(), 328);
  EXPECT_EQ(field("NAME_SUBST").Text(), "Сажа");
  EXPECT_EQ(field("EXCL").AsString(), "8.1");
  EXPECT_FALSE(page->QuerySubst.Active());
  grid().Post();
  EXPECT_EQ(grid().RecordCount(), 5);
}

// A double click on the vent system offers the list on the row's own source
// of release; the choice takes its codes, a cancel keeps the row.
TEST_F(EmissionsEditing, ADoubleClickOnTheKeysOffersTheRowsOwnSourceOfRelease) {
  threePlusOne();
  open();
  select(1, "VENT");
  th::ScriptedDialogs boxes;
  std::string shown;
  boxes->answerModal("FormSelect", [&](QWidget&) {
    shown = page->QueryIstIst.FieldByName("CODE_PUS").AsString();
    FormSelect->SetModalResult(rt::ui::mrCancel);
  });
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Return);
  EXPECT_EQ(shown, "2");
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Browse);
  boxes->answerModal("FormSelect", [&](QWidget&) {
    page->QueryIstIst.Last();
    FormSelect->SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid1DblClick();
  EXPECT_EQ(field("CODE_PUS").AsString(), "4");
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 2);
  EXPECT_EQ(field("VENT").AsFloat(), 0);
  EXPECT_EQ(field("NAME_PUS").Text(), "Барабан");
}

// The ellipsis buttons of the kg/h columns put the g/s × 3.6 of the row.
TEST_F(EmissionsEditing, TheKgButtonsComputeFromTheGramsPerSecond) {
  threePlusOne();
  open();
  grid().Edit();
  field("VIBR_05").SetAsFloat(0.5);
  field("V_PUS_05").Clear();
  page->DBGrid1EditButtonClick(page->DBGrid1->Columns()[ColV05Kg]);
  page->DBGrid1EditButtonClick(page->DBGrid1->Columns()[ColVPusKg]);
  EXPECT_EQ(field("V_05_KG").DisplayText(), "1,8");
  EXPECT_EQ(field("V_PUS_KG").AsFloat(), 0);
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Edit);
}

// "Зберегти" (Ctrl+S): the edits applied, the empty kg/h completed from the
// g/s (an empty g/s giving 0), the totals made again and shown in the strip.
TEST_F(EmissionsEditing, SavingCompletesTheKgAndRebuildsTheTotals) {
  threePlusOne();
  open();
  grid().SetRecNo(2);
  grid().Edit();
  field("V_PUS_05").SetAsFloat(2);
  field("V_PUS_KG").Clear();
  field("VIBR_05").SetAsFloat(0.4);
  grid().Post();
  // The row still in editing is posted first; Ctrl+S in the grid saves.
  grid().SetRecNo(3);
  grid().Edit();
  field("V_PUS_05").Clear();
  field("V_PUS_KG").Clear();
  page->show();
  th::pressKey(page.get(), "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_NEAR(number(saved(1, "V_PUS_KG")), 7.2, 1e-12);
  EXPECT_NEAR(number(saved(1, "V_05_KG")), 0.4 * 3.6, 1e-12);
  EXPECT_EQ(saved(2, "V_PUS_KG"), num(0));
  EXPECT_EQ(saved(2, "V_05_KG"), num(0));     // no g/s of the source
  EXPECT_EQ(saved(0, "V_05_KG"), num(2.16));  // kept
  EXPECT_NEAR(number(total(0, "VIBR_05")), 1.0, 1e-12);
  EXPECT_TRUE(grid().Active());
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_NEAR(page->QueryVibrs.FieldByName("VIBR_05").AsFloat(), 1.0, 1e-12);
}

// A save whose apply fails shows the error and keeps the edits cached; the
// kg/h and totals are left alone.
TEST_F(EmissionsEditing, AFailedSaveKeepsTheEdits) {
  threePlusOne();
  open();
  grid().Edit();
  field("MAX_FC").SetAsFloat(5);
  grid().Post();
  // The row is gone from the table meanwhile: its update finds nothing.
  makeLayoutTable(vibr(), "VIBR.DB");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(field("MAX_FC").AsFloat(), 5);
  EXPECT_EQ(rowsOf(vibrs()).size(), 2u);
}

// --- fill by rules -------------------------------------------------------------------------

constexpr const char* kColumnQuestion = "Ви впевнені, що хочете оновити всі значення цього стовпчика?";

// The key columns are never filled: nothing happens, and nothing is asked.
TEST_F(EmissionsFill, TheKeyColumnsAreLeftAlone) {
  threePlusOne();
  open();
  th::ScriptedDialogs boxes;
  for (const char* scope : {"SpeedButtonCell", "SpeedButtonCol"}) {
    th::press(page.get(), scope);
    for (const char* key : {"CODE_PUS", "VENT", "ISTOCHN", "SUBST"}) {
      select(0, key);
      th::press(page.get(), "SpeedButtonRenew");
      EXPECT_EQ(grid().State(), rt::data::DataSetState::Browse) << key;
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(grid().UpdatesPending());
}

// A cell: EXCL takes its substance's marks and the row stays in editing;
// another field is filled by its rules for the row.
TEST_F(EmissionsFill, ACellTakesTheSubstancesMarksOrItsRule) {
  threePlusOne();
  open();
  th::press(page.get(), "SpeedButtonCell");
  select(0, "EXCL");
  grid().Edit();
  field("SUBST").SetAsFloat(328);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("EXCL").AsString(), "8.1");
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Edit);
  grid().Cancel();

  grid().Edit();
  field("V_PUS_05").Clear();
  grid().Post();
  select(0, "V_PUS_05");
  th::press(page.get(), "SpeedButtonRenew");
  // A common source: MAX_FC × RASHOD / 1000 of the release.
  EXPECT_NEAR(field("V_PUS_05").AsFloat(), 0.1, 1e-12);
}

// A column without a filter: Cancel changes nothing; answered No, the
// unsaved edits are given up when not saved first, only the empty cells of
// VIBR.DB are filled, at once, and the grid shows the result.
TEST_F(EmissionsFill, AColumnWithoutAFilterFillsTheEmptyCellsOfTheTable) {
  threePlusOne();
  open();
  editSaved([](rt::data::Table& t) {
    t.Last();
    t.Edit();
    t.FieldByName("VIBR_05").Clear();
    t.Post();
    t.First();
    t.Edit();
    t.FieldByName("VIBR_05").SetAsFloat(9);
    t.Post();
  });
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  grid().SetRecNo(2);
  grid().Edit();
  field("MAX_FC").SetAsFloat(1);
  grid().Post();
  th::press(page.get(), "SpeedButtonCol");
  select(0, "VIBR_05");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "SpeedButtonRenew");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Увага!");
  EXPECT_EQ(boxes.boxes()[0].text,
            std::string(kColumnQuestion) + "\r\nТак - оновити всі значення,\r\nНі - оновити тільки порожні клітинки");
  EXPECT_TRUE(grid().UpdatesPending());

  boxes->answer(rt::ui::mrNo).answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew");
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[2].text,
            "Зміни в таблиці ще не збережено. Зберегти їх перед цією дією?\n\nТак - зберегти зміни,\nНі - продовжити, "
            "відмовившись від змін");
  EXPECT_EQ(saved(0, "VIBR_05"), num(9));  // not empty: kept
  EXPECT_EQ(saved(3, "VIBR_05"), num(0.2));
  EXPECT_EQ(saved(1, "MAX_FC"), num(50));
  EXPECT_FALSE(grid().UpdatesPending());
  grid().Last();
  EXPECT_EQ(field("VIBR_05").AsFloat(), 0.2);
  EXPECT_FALSE(page->QueryTabVibrNfo.Active());
}

// A fill that writes VIBR.DB itself makes the totals again at once, as a
// save does: VIBRS.DB and the strip hold the sums of the rows as filled.
TEST_F(EmissionsFill, AFillOfTheStoredTableRebuildsTheTotals) {
  threePlusOne();
  open();
  editSaved([](rt::data::Table& t) {
    t.Last();
    t.Edit();
    t.FieldByName("VIBR_05").Clear();
    t.Post();
    t.First();
    t.Edit();
    t.FieldByName("VIBR_05").SetAsFloat(9);
    t.Post();
  });
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  th::press(page.get(), "SpeedButtonCol");
  select(0, "VIBR_05");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);  // the empty cells
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(saved(0, "VIBR_05"), num(9));
  const auto rows = testing::rowsOf(vibrs());
  ASSERT_EQ(rows.size(), 2u);
  for (int r = 0; r < 2; ++r) {
    double sum = 0;
    for (int v = 0; v < 4; ++v)
      if (saved(v, "ISTOCHN") == total(r, "ISTOCHN") && saved(v, "SUBST") == total(r, "SUBST"))
        sum += saved(v, "VIBR_05").isNull() ? 0 : number(saved(v, "VIBR_05"));
    EXPECT_NEAR(number(total(r, "VIBR_05")), sum, 1e-12) << r;
  }
  EXPECT_NEAR(number(total(0, "VIBR_05")), 9, 1e-12);
  grid().First();
  EXPECT_NEAR(page->QueryVibrs.FieldByName("VIBR_05").AsFloat(), number(total(0, "VIBR_05")), 1e-12);
}

// The same with the filter on: only the filtered rows change, in the
// cache, without the checks around their posts (a code the checks would
// refuse passes).
TEST_F(EmissionsFill, AColumnWithAFilterChangesTheFilteredRowsInTheCache) {
  threePlusOne();
  ASSERT_TRUE(page->BuildTables());
  editSaved([](rt::data::Table& t) {
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("V_05_KG").Clear();
      if (t.FieldByName("CODE_PUS").AsString() == "2") t.FieldByName("CODE_PUS").SetAsString("A2");
      t.Post();
    }
  });
  ASSERT_TRUE(page->OpenPage());
  grid().SetFilter("ISTOCHN=1");
  grid().SetFiltered(true);
  th::press(page.get(), "SpeedButtonCol");
  select(0, "V_05_KG");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_FALSE(page->ChecksSuspended);
  EXPECT_EQ(grid().RecordCount(), 3);
  EXPECT_EQ(grid().RecNo(), 1);
  EXPECT_NEAR(field("V_05_KG").AsFloat(), 2.16, 1e-12);
  EXPECT_TRUE(grid().UpdatesPending());
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(saved(r, "V_05_KG").isNull()) << r;
  grid().SetFiltered(false);
  grid().Last();
  EXPECT_TRUE(field("V_05_KG").IsNull());
}

// The whole table answered Yes: every row's marks from SUB.DB first, then
// every field with rules from the companion rows; a row without one gets
// only what its own fields give. Answered No, marks and values already
// there stay.
TEST_F(EmissionsFill, TheWholeTableTakesTheMarksThenEveryRule) {
  threePlusOne();
  open();
  editSaved([](rt::data::Table& t) {
    t.First();
    t.Edit();
    t.FieldByName("EXCL").SetAsString("13.1");
    t.FieldByName("VIBR_05").SetAsFloat(5);
    t.Post();
    // A row the companion does not have.
    t.Append();
    t.FieldByName("ISTOCHN").SetAsFloat(2);
    t.FieldByName("VENT").SetAsFloat(0);
    t.FieldByName("CODE_PUS").SetAsString("9");
    t.FieldByName("SUBST").SetAsFloat(328);
    t.FieldByName("MAX_FC").SetAsFloat(30);
    t.Post();
  });
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  th::press(page.get(), "SpeedButtonTab");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Ви впевнені, що хочете оновити всі значення цієї таблиці?\r\nТак - оновити всі значення,\r\nНі - оновити "
            "тільки порожні клітинки");
  EXPECT_EQ(saved(0, "EXCL"), str("13.1"));
  EXPECT_EQ(saved(0, "VIBR_05"), num(5));
  EXPECT_EQ(saved(4, "EXCL"), str("8.1"));

  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(saved(0, "EXCL"), str("6.2"));
  EXPECT_EQ(saved(0, "VIBR_05"), num(0.6));
  // The row of no companion row: its share from its own concentration.
  EXPECT_EQ(saved(4, "MAX_FC"), num(30));
  EXPECT_EQ(saved(4, "FC_"), num(30));
  EXPECT_EQ(saved(4, "FC"), num(30));
  EXPECT_EQ(saved(4, "VIBR_05"), num(0));  // FC × NRASHOD of no companion FC
  EXPECT_TRUE(saved(4, "V_05_TG").isNull());
  EXPECT_EQ(page->QueryVibr.RecordCount(), 5);
}

// A row: every field with rules, those depending on others (V_PUS_KG on
// V_PUS_05, FC on FC_) from the values computed in the same run.
TEST_F(EmissionsFill, ARowIsFilledWithTheValuesOfTheSameRun) {
  threePlusOne();
  open();
  grid().Edit();
  for (const char* f : {"V_PUS_05", "V_PUS_KG", "FC_", "FC", "EXCL"}) field(f).Clear();
  grid().Post();
  th::press(page.get(), "SpeedButtonRow");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("EXCL").AsString(), "6.2");
  EXPECT_NEAR(field("V_PUS_05").AsFloat(), 0.1, 1e-12);
  EXPECT_NEAR(field("V_PUS_KG").AsFloat(), 0.36, 1e-12);
  EXPECT_NEAR(field("FC_").AsFloat(), 300, 1e-9);
  EXPECT_NEAR(field("FC").AsFloat(), 450, 1e-9);
}

// The toolbar on this page: entering it gives the filter dialog the 17
// captions with three preset rows, a caption's field filters the grid; a
// pasted row and a cleared row or table keep the six leading identity
// fields (CITY, PROM_PL, ISTOCHN, VENT, CODE_PUS, SUBST).
TEST_F(EmissionsFill, TheToolbarFiltersByCaptionAndKeepsTheIdentityFields) {
  threePlusOne();
  open();
  page->SetupFilterFields();
  ASSERT_EQ(FormFilterAdv->fieldCaptions().size(), 17u);
  EXPECT_EQ(FormFilterAdv->fieldCaptions().front(), "№ Джерела виділення");
  EXPECT_EQ(FormFilterAdv->fieldCaptions()[8], "мг/м3, перераховані на кисень");
  EXPECT_EQ(FormFilterAdv->fieldCaptions().back(), "Виключення речовин");
  auto& ds = FormFilterAdv->DS;
  std::vector<std::string> preset;
  for (ds.First(); !ds.Eof(); ds.Next()) preset.push_back(ds.FieldByName("FieldName").AsString());
  EXPECT_EQ(preset, (std::vector<std::string>{"№ Джерела виділення", "№ Джерела викиду", "Код речовини"}));
  ds.First();
  ds.Next();
  ds.Edit();
  ds.FieldByName("Constraint").SetAsString("=1");
  ds.Post();
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(grid().Filter(), "(ISTOCHN=1)");
  EXPECT_EQ(grid().RecordCount(), 3);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(grid().RecordCount(), 4);

  // The row of source 2 copied onto the first row.
  select(3, "MAX_FC");
  th::press(page.get(), "SpeedButtonRow");
  th::press(page.get(), "SpeedButtonCopy");
  select(0, "MAX_FC");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете заповнити цей рядок значеннями з іншого рядка?");
  EXPECT_EQ(field("CODE_PUS").AsString(), "1");
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 1);
  EXPECT_EQ(field("VENT").AsFloat(), 1);
  EXPECT_EQ(field("MAX_FC").AsFloat(), 80);
  EXPECT_EQ(field("VIBR_05").AsFloat(), 0.2);
  grid().Post();

  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(field("CODE_PUS").AsString(), "1");
  EXPECT_EQ(field("VENT").AsFloat(), 1);
  EXPECT_EQ(field("SUBST").AsFloat(), 301);
  EXPECT_TRUE(field("MAX_FC").IsNull());
  EXPECT_TRUE(field("EXCL").IsNull());

  th::press(page.get(), "SpeedButtonTab");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonClear");
  ASSERT_EQ(rowsOf(vibr()).size(), 4u);
  for (int r = 0; r < 4; ++r) {
    EXPECT_FALSE(saved(r, "CODE_PUS").isNull()) << r;
    EXPECT_FALSE(saved(r, "SUBST").isNull()) << r;
    for (const char* f : {"MAX_FC", "VIBR_05", "V_PUS_05", "EXCL", "K"}) EXPECT_TRUE(saved(r, f).isNull()) << r << f;
  }
}

// --- the export ----------------------------------------------------------------------------

constexpr const char* kSostavTitle = "1.Експортувати дані по викидам джерел викидів в Калдор?";
constexpr const char* kSostVidTitle = "2.Експортувати дані по викидам джерел виділення в Калдор?";

// Step 1 replaces every row of SOSTAV.DBF by the totals, with the city,
// KOEF 1, the source's site and the emissions by the rules; step 2 every
// row of SOST_VID.DBF by the rows of VIBR.DB with their concentration.
TEST_F(EmissionsExport, BothStepsReplaceTheCompanionRows) {
  threePlusOne();
  open();
  // Earlier rows of the companion, with values the export does not write.
  makeLayoutTable(sostav(), "SOSTAV.DBF",
                  {{{"ISTOCHN", num(7)}, {"SUBST", num(1)}, {"VIBR_1", num(3)}, {"CODE_METOD", str("розр")}},
                   {{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"VIBR_05", num(9)}, {"VIBR_16", num(1)}}});
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  ASSERT_EQ(boxes.boxes().size(), 4u);
  EXPECT_EQ(boxes.boxes()[0].title, kSostavTitle);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Ви впевнені, що хочете експортувати дані по викидам джерел викидів у відповідну таблицю Калдор? Попередні "
            "дані Калдор будуть замінені!");
  EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(boxes.boxes()[1].title, "Експорт");
  EXPECT_EQ(boxes.boxes()[1].text, "Експорт завершено");
  EXPECT_EQ(boxes.boxes()[1].buttons, (std::vector<int>{rt::ui::mrOk}));
  EXPECT_EQ(boxes.boxes()[2].title, kSostVidTitle);
  EXPECT_EQ(boxes.boxes()[2].text,
            "Ви впевнені, що хочете експортувати дані по викидам джерел виділення у відповідну таблицю Калдор? "
            "Попередні дані Калдор будуть замінені!");
  EXPECT_EQ(boxes.boxes()[3].text, "Експорт завершено");

  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "ISTOCHN"), "1\n2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "SUBST"), "301\n301\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "CITY"), "48\n48\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "PROM_PL"), "1\n2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "KOEF"), "1.0\n1.0\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "VIBR_05"), "0.6\n0.2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "V_05_TG"), "2.4\n1.2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "V_F_GS"), "0.5\n0.2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "VIBR_GOD"), "2.0\n1.2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "VIBR_1"), "None\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "VIBR_16"), "None\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "CODE_METOD"), "\n\n");

  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "CODE_PUS"), "1\n2\n3\n4\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "VENT"), "1\n1\n1\n0\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "PROM_PL"), "1\n1\n1\n2\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "MAX_FC"), "100.0\n50.0\n20.0\n80.0\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "TR_C"), "None\nNone\nNone\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "CITY"), "48\n48\n48\n48\n");
  // The page is as it was.
  EXPECT_TRUE(grid().Active());
}

// No to step 1 and Yes to step 2: SOST_VID.DBF only, one message. Values
// typed and not saved are not exported; after "Зберегти" they are. A
// source without a site takes that of its first source of release.
TEST_F(EmissionsExport, OnlyTheSavedRowsOfTheAnsweredStepAreWritten) {
  threePlusOne();
  sources({{{"ISTOCHN", num(1)}, {"NRASHOD", num(2)}}, {{"ISTOCHN", num(2)}, {"NRASHOD", num(4)}}});
  releases({release(1, 2, "7", "Котел 7", 1, 5), release(1, 1, "1", "Котел 1", 1, 3),
            release(1, 1, "2", "Котел 2", 2, 4), release(1, 1, "3", "Котел 3", 0.5, 4),
            release(2, 0, "4", "Барабан", 4, 2)});
  open();
  grid().Edit();
  field("MAX_FC").SetAsFloat(11);
  grid().Post();
  const auto before = rowsOf(sostav());
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[1].title, kSostVidTitle);
  EXPECT_EQ(boxes.boxes()[2].text, "Експорт завершено");
  EXPECT_EQ(rowsOf(sostav()), before);
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "MAX_FC"), "100.0\n50.0\n20.0\n80.0\n");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "PROM_PL"), "3\n4\n4\n2\n");

  th::press(page.get(), "BitBtnApply");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(testing::pythonDbfColumn(sostVid(), "MAX_FC"), "11.0\n50.0\n20.0\n80.0\n");
  // Source 1 has no site: the first of its sources of release by code.
  EXPECT_EQ(testing::pythonDbfColumn(sostav(), "PROM_PL"), "3\n2\n");
}

// An empty VIBR.DB empties SOST_VID.DBF.
TEST_F(EmissionsExport, AnEmptyTableEmptiesTheCompanionTable) {
  threePlusOne();
  ASSERT_TRUE(page->BuildTables());
  emissions({});
  page->OpenedOnce = true;
  ASSERT_TRUE(page->OpenPage());
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(rowsOf(sostVid()).empty());
  EXPECT_EQ(Table::readFields(sostVid()).size(), common::GetLayout("SOST_VID.DBF").fields.size());
}

// Without readable rules the export writes nothing: the companion table
// stays as it was, and the failure is said instead of "Експорт завершено".
TEST_F(EmissionsExport, AnExportWithoutRulesKeepsTheCompanionTable) {
  threePlusOne();
  open();
  const auto before = rowsOf(sostav());
  Table::removeFiles(inst.program + "FILL.DB");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[1].text,
            "Таблицю SOSTAV.DBF не замінено, вона залишилась як була.\nНе вдалося прочитати правила заповнення даних");
  EXPECT_EQ(rowsOf(sostav()), before);
}

}  // namespace
}  // namespace prep
