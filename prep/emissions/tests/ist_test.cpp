// The emission-sources page: IST.DB built from the companion sources by the
// default rules, its upgrades and rebuilds, the checks around a post, the
// grid's text of the model, the picker of the production site, and the
// export back into ISTOCHN.DBF read by Python's dbf module.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "prep/emissions/tests/fillfixture.h"
#include "prep/emissions/tests/istfixture.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"

namespace prep {
namespace {

using rt::tables::FieldType;
using rt::tables::Table;
using rt::tables::Value;
using testing::companionSource;
using testing::num;
using testing::rowsOf;
using testing::str;
namespace th = rt::ui::testing;

using SourcesBuild = testing::SourcesPageTest;

double number(const Value& v) { return v.isNull() ? NAN : v.asFloat(); }

// The default rules give the own fields from the companion's: the diameter
// and flow as given, the speed from the flow and the round section, the
// temperature ratio at standard conditions; the companion-copied fields as
// they are, and every source not main.
TEST_F(SourcesBuild, IstDbComesFromTheCompanionSourcesByTheDefaultRules) {
  threeSources();
  ASSERT_TRUE(page->BuildTables());
  const auto rows = rowsOf(ist());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(saved(0, "ISTOCHN"), num(1));
  EXPECT_EQ(saved(0, "NAME_IST"), str("Димова труба"));
  EXPECT_EQ(saved(2, "NAME_IST"), str("Склад вугўлля"));
  EXPECT_EQ(saved(0, "TYPE_IST"), str("О"));
  EXPECT_EQ(saved(2, "TYPE_IST"), str("Н"));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(saved(r, "BASE_IST"), str("Н"));
  EXPECT_EQ(saved(1, "MODEL"), num(555));
  EXPECT_EQ(saved(0, "X_1"), num(10));
  EXPECT_EQ(saved(1, "L"), num(7));
  EXPECT_EQ(saved(0, "KLASS"), num(2));
  EXPECT_EQ(saved(0, "ND"), num(0.8));
  EXPECT_EQ(saved(0, "NRASHOD"), num(4.2));
  EXPECT_EQ(saved(0, "T"), num(140));
  EXPECT_NEAR(number(saved(0, "KT")), 273.0 / 413.0, 1e-12);
  EXPECT_EQ(saved(0, "PNORM"), num(101325));
  EXPECT_EQ(saved(0, "KP"), num(1));
  EXPECT_EQ(saved(0, "KO2"), num(1));
  // The speed is worked out in the last pass, before the ratios of its row
  // are written: 4.2 m3/s through a round section of 0.8 m.
  EXPECT_NEAR(number(saved(0, "NSPEED")), 4.2 * 4 / (std::numbers::pi * 0.64), 1e-9);
  // A linear source has no diameter; its speed is its companion D.
  EXPECT_EQ(saved(1, "ND"), num(0));
  EXPECT_EQ(saved(1, "NSPEED"), num(1.5));
  // The angle's first rule takes the model, which has no rules of its own:
  // a whole-row fill leaves it waiting, so no source gets an angle here.
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(saved(r, "ANGLE").isNull());
}

// With ISTOCHNX.DBF beside it, the diameter and speed of a source come from
// there (matched by city, site and number), and the flow from the speed and
// the section.
TEST_F(SourcesBuild, TheDiameterAndSpeedOfISTOCHNXGiveTheFlow) {
  companion({companionSource(1, "Труба", 444, {{"D", num(0.8)}}), companionSource(2, "Труба 2", 444, {{"D", num(0.5)}})});
  testing::makeLayoutTable(folder.path("istochnx.dbf"), "ISTOCHNX.DBF",
                           {{{"ISTOCHN", num(1)}, {"CITY", num(1)}, {"PROM_PL", num(1)}, {"D", num(1.2)}, {"S", num(5)}},
                            {{"ISTOCHN", num(2)}, {"CITY", num(1)}, {"PROM_PL", num(9)}, {"D", num(3)}, {"S", num(9)}}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(saved(0, "ND"), num(1.2));
  EXPECT_EQ(saved(0, "NSPEED"), num(5));
  EXPECT_NEAR(number(saved(0, "NRASHOD")), 5 * std::numbers::pi * 1.44 / 4, 1e-9);
  // Another site: no match, so the companion's diameter, and no flow to
  // give a speed.
  EXPECT_EQ(saved(1, "ND"), num(0.5));
  EXPECT_FALSE(page->QueryX.Active());
}

TEST_F(SourcesBuild, AMissingCompanionTableComesFromEmptyDbfAndGivesAnEmptyTable) {
  th::ScriptedDialogs boxes;
  ASSERT_FALSE(testing::exists(kaldor()));
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(Table::exists(rt::os::resolvePath(kaldor())));
  EXPECT_TRUE(rowsOf(ist()).empty());
  EXPECT_EQ(Table::readFields(ist()).size(), 26u);
}

// A table with KO2 belongs to the user: a source added to the companion
// later reaches it only by "Сформувати заново".
TEST_F(SourcesBuild, ATableWithKO2IsLeftAsItIs) {
  threeSources();
  ASSERT_TRUE(page->BuildTables());
  AppendRow(kaldor(), companionSource(4, "Нове", 444));
  Table::open(ist(), rt::tables::OpenMode::ReadWrite)->update(0, [&] {
    auto r = rowsOf(ist())[0];
    r[21] = str("Патрубок");  // SAMPL
    return r;
  }());
  ASSERT_TRUE(page->BuildTables());
  ASSERT_EQ(rowsOf(ist()).size(), 3u);
  EXPECT_EQ(saved(0, "SAMPL"), str("Патрубок"));
}

// An older table without KO2 keeps its sources and what was entered in them,
// refreshed from their companion rows and refilled by the rules; it gains
// no new sources. The old table goes only when the new one is whole.
TEST_F(SourcesBuild, AnOlderTableWithoutKO2KeepsItsSources) {
  threeSources();
  std::vector<rt::tables::FieldDef> old;
  for (const auto& f : common::GetLayout("IST.DB").fields)
    if (f.name != "KO2") old.push_back(f.def());
  testing::makeTable(ist(), old);
  AppendRow(ist(), {{"ISTOCHN", num(1)}, {"NAME_IST", str("стара назва")}, {"BASE_IST", str("О")},
                    {"SAMPL", str("Патрубок")}, {"ND", num(9)}});
  AppendRow(ist(), {{"ISTOCHN", num(7)}, {"NAME_IST", str("Зникле")}});
  ASSERT_TRUE(page->BuildTables());
  const auto rows = rowsOf(ist());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Table::readFields(ist()).size(), 26u);
  EXPECT_EQ(saved(0, "NAME_IST"), str("Димова труба"));
  EXPECT_EQ(saved(0, "BASE_IST"), str("О"));  // not reset by an upgrade
  EXPECT_EQ(saved(0, "SAMPL"), str("Патрубок"));
  EXPECT_EQ(saved(0, "ND"), num(0.8));  // the rules write over the old value
  EXPECT_EQ(saved(0, "KO2"), num(1));
  EXPECT_EQ(saved(1, "ISTOCHN"), num(7));  // kept, though the companion lacks it
  EXPECT_EQ(saved(1, "NAME_IST"), str("Зникле"));
}

// An older companion table without TYPE_IST takes the template's layout
// with every row it held; Python's dbf reads it back.
TEST_F(SourcesBuild, AnOlderCompanionTableTakesTheTemplatesLayout) {
  testing::makeTable(kaldor(),
                     {{"CITY", FieldType::Float, 10, 0}, {"ISTOCHN", FieldType::Float, 10, 0},
                      {"NAME_IST", FieldType::String, 20, 0}, {"D", FieldType::Float, 8, 3}},
                     {{num(1), num(1), str("Труба"), num(0.5)}, {num(1), num(2), str("Витяжка"), Value()}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(Table::readFields(kaldor()).size(), common::GetLayout("ISTOCHN.DBF").fields.size());
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Труба\nВитяжка\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "D"), "0.5\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "TYPE_IST"), "\n\n");
  EXPECT_EQ(rowsOf(ist()).size(), 2u);
  EXPECT_EQ(saved(0, "ND"), num(0.5));
}

// A build that fails shows the error's own text under an empty title and
// leaves the tables as they were.
TEST_F(SourcesBuild, AFailedBuildIsReportedAndLeavesTheOldTable) {
  th::ScriptedDialogs boxes;
  threeSources();
  std::vector<rt::tables::FieldDef> old;
  for (const auto& f : common::GetLayout("IST.DB").fields)
    if (f.name != "KO2") old.push_back(f.def());
  testing::makeTable(ist(), old);
  AppendRow(ist(), {{"ISTOCHN", num(1)}, {"SAMPL", str("Патрубок")}});
  // A rule that reads a field the companion sources lack.
  testing::writeRules(inst.program, {{"NI_ND", "1", "", "", "A_MAX_FC", ""}});
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "");
  EXPECT_NE(boxes.boxes()[0].text.find("MAX_FC"), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_EQ(Table::readFields(ist()).size(), 25u);
  EXPECT_EQ(saved(0, "SAMPL"), str("Патрубок"));
  EXPECT_FALSE(page->QueryIstochn.Active());
}

}  // namespace
}  // namespace prep
