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

using rt::data::DataSetState;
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

using SourcesPage = testing::SourcesPageTest;

constexpr const char* kRebuildText =
    "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
    "Ні - заново сформувати таблицю";

// "Сформувати заново": Yes keeps what was entered in the sources still in
// the companion table, No builds afresh; both keep the table as it was in
// IST.DB0, and a new companion source comes in either way.
TEST_F(SourcesPage, RebuildKeepsTheEnteredValuesOrStartsAfresh) {
  threeSources();
  open();
  field("ISTOCHN");
  select(0, "SAMPL");
  grid().Edit();
  field("SAMPL").SetText("Патрубок і люк");
  field("BASE_IST").SetAsString("О");
  grid().Post();
  page->SaveChanges();
  AppendRow(kaldor(), companionSource(4, "Нова труба", 444));
  {
    // The companion no longer has source 3.
    auto t = Table::open(rt::os::resolvePath(kaldor()), rt::tables::OpenMode::ReadWrite);
    t->removeRow(2);
  }
  struct Case {
    int answer;
    Value sampl, base;
  };
  for (const Case& c : {Case{rt::ui::mrYes, str("Патрубок ў люк"), str("О")}, Case{rt::ui::mrNo, Value(), str("Н")}}) {
    th::ScriptedDialogs boxes;
    if (c.answer == rt::ui::mrNo) {
      // Entered again, to see the afresh build lose it.
      grid().First();
      grid().Edit();
      field("SAMPL").SetText("Патрубок і люк");
      grid().Post();
      page->SaveChanges();
    }
    const auto before = rowsOf(ist());
    boxes->answer(c.answer);
    th::press(page.get(), "BitBtn2");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Таблиця буде переформована!");
    EXPECT_EQ(boxes.boxes()[0].text, kRebuildText);
    EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
    const auto rows = rowsOf(ist());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(saved(0, "SAMPL"), c.sampl);
    EXPECT_EQ(saved(0, "BASE_IST"), c.base);
    EXPECT_EQ(saved(2, "ISTOCHN"), num(4));
    EXPECT_EQ(saved(2, "NAME_IST"), str("Нова труба"));
    EXPECT_EQ(rowsOf(rt::os::resolvePath(ist()) + "0"), before);
    EXPECT_TRUE(grid().Active());
  }
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrCancel);
  const auto before = rowsOf(ist());
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(rowsOf(ist()), before);
}

// A rebuild that cannot be made leaves the table, and what was entered, as
// it was.
TEST_F(SourcesPage, AFailedRebuildLeavesTheTable) {
  threeSources();
  open();
  grid().Edit();
  field("SAMPL").SetText("Патрубок");
  grid().Post();
  page->SaveChanges();
  testing::writeRules(inst.program, {{"NI_ND", "1", "", "", "A_MAX_FC", ""}});
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  EXPECT_TRUE(page->RebuildKeepingData(true));
  EXPECT_EQ(boxes.boxes().back().title, "");
  EXPECT_EQ(saved(0, "SAMPL"), str("Патрубок"));
  EXPECT_EQ(rowsOf(ist()).size(), 3u);
  EXPECT_TRUE(grid().Active());
}

// The number of a source: refused when empty or not above 0, unique, the
// largest so far plus one for a new row; the model shown as its kind.
TEST_F(SourcesPage, ChecksAroundAPost) {
  threeSources();
  open();
  th::ScriptedDialogs boxes;
  for (const Value& bad : {Value(), num(0), num(-2)}) {
    grid().First();
    grid().Edit();
    field("ISTOCHN").SetValue(bad);
    boxes->answer(rt::ui::mrOk);
    EXPECT_THROW(grid().Post(), rt::data::Abort);
    EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код джерела викиду");
    EXPECT_EQ(boxes.boxes().back().title, "Помилка");
    EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
    EXPECT_EQ(grid().State(), DataSetState::Edit);
    grid().Cancel();
  }
  // A filter that is on stays on after a duplicate is reverted.
  grid().SetFilter("ISTOCHN < 3");
  grid().SetFiltered(true);
  grid().Last();
  grid().Edit();
  field("ISTOCHN").SetAsFloat(1);
  boxes->answer(rt::ui::mrOk);
  grid().Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 2);
  EXPECT_TRUE(grid().Filtered());
  EXPECT_EQ(grid().Filter(), "ISTOCHN < 3");
  // A new row: the largest number plus one, also when the filter hides it,
  // and the defaults of a new source.
  grid().Append();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 4);
  EXPECT_EQ(field("MODEL").AsFloat(), 444);
  EXPECT_EQ(field("TYPE_IST").AsString(), "О");
  EXPECT_EQ(field("BASE_IST").AsString(), "Н");
  EXPECT_EQ(field("ANGLE").AsFloat(), 0);
  grid().Post();
  grid().SetFiltered(false);
  grid().Append();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 5);
  grid().Cancel();
}

TEST_F(SourcesPage, TheFirstNumberTypedIntoTheEmptyGridStays) {
  open();
  page->show();
  // A stray key that types nothing, then the navigator: numbered.
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Escape);
  grid().Append();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 1);
  grid().Cancel();
  th::pressKey(page.get(), "DBGrid1", Qt::Key_7);
  EXPECT_EQ(grid().State(), DataSetState::Insert);
  EXPECT_TRUE(field("ISTOCHN").IsNull());
  EXPECT_FALSE(page->NumberTyped);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Return);
  grid().Post();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 7);
  grid().Append();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 8);
  grid().Cancel();
}

TEST_F(SourcesPage, TheModelIsShownAndEnteredAsItsKind) {
  threeSources();
  open();
  struct Shown {
    Value model;
    const char* text;
  };
  for (const Shown& s : {Shown{num(444), "Кругл. точк."}, Shown{num(666), "Прям. точк."}, Shown{num(555), "Лінійний"},
                         Shown{num(400), "Площинний"}, Shown{num(30), "Площинний"}, Shown{Value(), ""}}) {
    grid().Edit();
    field("MODEL").SetValue(s.model);
    EXPECT_EQ(field("MODEL").DisplayText(), s.text);
    EXPECT_EQ(field("MODEL").Text(), s.text);
    grid().Cancel();
  }
  struct Entered {
    const char* text;
    Value angle, model;
  };
  for (const Entered& e : {Entered{"Прям. точк.", Value(), num(666)}, Entered{"Лінійний", Value(), num(555)},
                           Entered{"Кругл. точк.", Value(), num(444)}, Entered{"Площинний", num(45), num(45)},
                           Entered{"Площинний", Value(), num(0)}, Entered{"щось інше", Value(), num(444)}}) {
    grid().Edit();
    field("MODEL").SetAsFloat(444);
    field("ANGLE").SetValue(e.angle);
    field("MODEL").SetText(e.text);
    EXPECT_EQ(field("MODEL").Value(), e.model) << e.text;
    grid().Cancel();
  }
}

// The production site picked from DOZVIL\PRPL.DB, the list placed on the
// row's site; a cancelled pick changes nothing.
TEST_F(SourcesPage, TheProductionSiteIsPickedFromTheList) {
  threeSources();
  open();
  page->show();
  select(1, "PROM_PL");
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelect", [&](QWidget&) {
    EXPECT_EQ(page->QueryIstPrPl.FieldByName("CODE").AsFloat(), 1);
    EXPECT_EQ(th::cellText(FormSelect, "DBGridSelect", 1, 1), "Майстерня");
    page->QueryIstPrPl.Next();
    FormSelect->SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid1DblClick();
  EXPECT_EQ(field("PROM_PL").AsFloat(), 2);
  EXPECT_EQ(grid().State(), DataSetState::Edit);
  EXPECT_FALSE(page->QueryIstPrPl.Active());
  boxes->answerModal("FormSelect", rt::ui::mrCancel);
  page->DBGrid1DblClick();
  EXPECT_EQ(field("PROM_PL").AsFloat(), 2);
  // Another column: no list.
  select(1, "NAME_IST");
  page->DBGrid1DblClick();
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

constexpr const char* kExportTitle = "Експортувати дані по джерелам викидів в Калдор?";
constexpr const char* kExportText =
    "Ви впевнені, що хочете експортувати дані по джерелам викидів у відповідну таблицю Калдор? Попередні дані Калдор "
    "будуть замінені!";

// The export writes every saved source into a new ISTOCHN.DBF, whatever the
// grid's filter: the number, site, name cut to 20 characters, type,
// geometry and class as saved, the city of the database, D1 the diameter,
// and the companion's fields by the rules of the companion source fields.
TEST_F(SourcesPage, TheExportWritesEverySavedSourceIntoANewCompanionTable) {
  folder.data.CityCode = 48;
  threeSources();
  open();
  grid().First();
  grid().Edit();
  field("NAME_IST").SetText("Димова труба котельні №1 з двома котлами");
  grid().Post();
  page->SaveChanges();
  grid().SetFilter("ISTOCHN = 2");
  grid().SetFiltered(true);
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, kExportTitle);
  EXPECT_EQ(boxes.boxes().back().text, kExportText);
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Димова труба\nЕстакада\nСклад вугўлля\n");

  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Експорт");
  EXPECT_EQ(boxes.boxes().back().text, "Експорт завершено");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "ISTOCHN"), "1\n2\n3\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Димова труба котельн\nЕстакада\nСклад вугўлля\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "CITY"), "48\n48\n48\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "TYPE_IST"), "О\nО\nН\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "D1"), "0.8\n0.0\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "L"), "6.0\n7.0\n8.0\n");
  // By the rules: the diameter (a linear source: its speed), the flow, the
  // temperature, the speed and the model (an area source without an angle:
  // its model).
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "D"), "0.8\n1.5\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "RASHOD"), "4.2\n0.0\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "T"), "140.0\nNone\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "MODEL"), "444\n555\n30\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "SKOR"), "8.356\n1.5\nNone\n");
  EXPECT_TRUE(grid().Filtered());
}

// Unsaved edits: saved first on Yes, left in the grid (and out of the
// export) on No, nothing at all on Cancel.
TEST_F(SourcesPage, TheExportOffersToSaveUnsavedEdits) {
  threeSources();
  open();
  const auto edit = [&](const char* name) {
    grid().First();
    grid().Edit();
    field("NAME_IST").SetText(name);
    grid().Post();
  };
  th::ScriptedDialogs boxes;
  edit("Перша");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Увага!");
  EXPECT_EQ(boxes.boxes().back().text,
            "Зміни в таблиці ще не збережено. Зберегти їх перед цією дією?\n\nТак - зберегти зміни,\n"
            "Ні - експортувати збережені дані");
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Димова труба\nЕстакада\nСклад вугўлля\n");

  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(field("NAME_IST").Text(), "Перша");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Димова труба\nЕстакада\nСклад вугўлля\n");

  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_EQ(saved(0, "NAME_IST"), str("Перша"));
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Перша\nЕстакада\nСклад вугўлля\n");
}

// An export that fails says why, not "Експорт завершено", and leaves the
// companion table as it was.
TEST_F(SourcesPage, AFailedExportIsReportedAndLeavesTheCompanionTable) {
  threeSources();
  open();
  testing::writeRules(inst.program, {{"AI_T", "1", "", "", "A_MAX_FC", ""}});
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_NE(boxes.boxes().back().text.find("MAX_FC"), std::string::npos);
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "NAME_IST"), "Димова труба\nЕстакада\nСклад вугўлля\n");
  EXPECT_EQ(testing::pythonDbfColumn(kaldor(), "T"), "140.0\nNone\nNone\n");
  EXPECT_FALSE(FormProgress->Visible());
}

}  // namespace
}  // namespace prep
