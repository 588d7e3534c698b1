// The introductory page on a database folder built in code: two production
// sites in PROM_PL.DBF, an object in OBJECT.DBF, the city in CITY.DBF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "prep/pages/f_intro.h"
#include "prep/kit/dat.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::FieldDef;
using tb::FieldType;
using tb::OpenMode;
using tb::Record;
using tb::Table;
using tb::Value;
using testing::TempDir;

using testing::fieldOf;
using testing::makeTable;
using testing::num;
using testing::rowsOf;
using testing::str;

// Forwards to the fixture helper. The tests compare its result as one string with a newline after
// each row's value, the last one included, so the site numbers 1 and 3 read "1\n3\n".
std::string pythonColumn(const std::string& path, const std::string& field) {
  return testing::pythonDbfColumn(path, field);
}

// Each test gets a fresh folder, fresh source tables and a page that is constructed but not yet
// built or opened. The member order matters: folder is made from dir and db is taken from folder,
// so dir has to be declared first.
class IntroPage : public ::testing::Test {
 protected:
  TempDir dir;
  // The same 7 is the city number in the CITY.DBF and PROM_PL.DBF rows of SetUp, and a site added
  // on the page is expected to reach PROM_PL.DBF with it. Change all of them together.
  testing::DatabaseFolder folder{dir, 7};
  std::string db = folder.db;
  std::unique_ptr<TFormIntro> page;

  // The order counts: Qt needs its application object before any widget exists, and the source
  // tables are in place before the page is constructed.
  void SetUp() override {
    th::app();
    // The city name goes in through EncodeStoredText because the tables hold Ukrainian letters in
    // a stored form. "Запоріжжя" becomes "Запорўжжя", which is what the tests read back from the
    // raw tables.
    makeTable(db + "/CITY.DBF", {{"CITY", FieldType::Float, 4, 0}, {"NAME_CITY", FieldType::String, 40, 0}},
              {{num(7), str(TData::EncodeStoredText("Запоріжжя"))}});
    // Two objects, of which the page has to take the second. The first has no name, and its
    // director "skip" would show up in OBJ.DB if the page took the first row regardless. The
    // columns are also fewer than those of OBJ.DB, so the rest start without a source value.
    makeTable(db + "/OBJECT.DBF",
              {{"NAME_OBJ", FieldType::String, 100, 0}, {"P_INDEX", FieldType::Float, 6, 0},
               {"DIRECTOR", FieldType::String, 60, 0}, {"STATUS_R", FieldType::String, 60, 0},
               {"TEL", FieldType::String, 20, 0}, {"REG_N_R", FieldType::Float, 8, 0},
               {"DATE_R", FieldType::Date, 8, 0}, {"DATE_R_END", FieldType::Date, 8, 0}},
              {{str(""), num(1), str("skip"), Value(), Value(), Value(), Value(), Value()},
               {str("ТОВ Мотор"), num(69000), str("Коваль"), str("директор"), str("123"), num(44), Value(),
                Value()}});
    // The source table knows a site by city, number and name and has no address columns. Whatever
    // address a site has must therefore come from the page's own PRPL.DB, which the rebuild tests
    // rely on.
    makeTable(db + "/PROM_PL.DBF",
              {{"CITY", FieldType::Float, 4, 0}, {"PROM_PL", FieldType::Float, 4, 0},
               {"NAME_PR_PL", FieldType::String, 100, 0}},
              {{num(7), num(1), str("Основний")}, {num(7), num(2), str("Склад")}});
    page = std::make_unique<TFormIntro>();
  }
  // The page is released here, while the database folder is still on disk; dir and folder go
  // later, with the fixture itself.
  void TearDown() override { page.reset(); }
  // Path of one of the page's own tables, which live in the DOZVIL subfolder. The companion .DBF
  // tables lie directly in db.
  std::string dz(const char* name) const { return db + "/DOZVIL/" + name; }
  // Building comes first because opening reads the tables the build leaves. A failed ASSERT
  // returns from this helper and not from the calling test, so the test body still runs on after a
  // failed build.
  void buildAndOpen() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
};

TEST_F(IntroPage, BuildTablesSeedsTheEntityAndTheSitesFromTheCompanionTables) {
  // Takes over the message boxes for the test: answer() queues the button for a coming box and
  // boxes() keeps the boxes shown, in order. Answers have to be queued before the action that
  // asks, since the box is answered while that action runs.
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  auto obj = rowsOf(dz("OBJ.DB"));
  ASSERT_EQ(obj.size(), 1u);
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "NAME_OBJ"), str("ТОВ Мотор"));
  // Read raw from the table, so the letter "і" of the city name appears as "ў".
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "NAME_CITY"), str("Запорўжжя"));
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "P_INDEX"), num(69000));
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "DIRECTOR"), str("Коваль"));
  auto sites = rowsOf(dz("PRPL.DB"));
  ASSERT_EQ(sites.size(), 2u);
  // The site number is the field PROMPL in the page's table and PROM_PL in the companion, so the
  // build has to map one to the other.
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 1, "PROMPL"), num(2));
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 1, "NAME_PR_PL"), str("Склад"));
  EXPECT_TRUE(rowsOf(dz("OTH.DB")).empty());
  // The developer table and INV.DB start with one row each, while the list of other entities
  // starts empty. Later tests edit QueryDev straight after opening and depend on that row.
  EXPECT_EQ(rowsOf(dz("DEV.DB")).size(), 1u);
  EXPECT_EQ(rowsOf(dz("INV.DB")).size(), 1u);
  EXPECT_EQ(Table::readFields(dz("OBJ.DB")).size(), 36u);
  EXPECT_TRUE(boxes.boxes().empty());

  // Without an object with a name the entity is "Новий об'єкт".
  Table::removeFiles(dz("OBJ.DB"));
  // An object table with no rows and just the name column. OBJ.DB was removed first so that the
  // entity is seeded again instead of being kept from the first build.
  makeTable(db + "/OBJECT.DBF", {{"NAME_OBJ", FieldType::String, 100, 0}}, {});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "NAME_OBJ"), str(TData::EncodeStoredText("Новий об'єкт")));
  ASSERT_TRUE(page->OpenPage());
  // The same name read through the page's field comes back decoded, unlike the raw value checked
  // above.
  EXPECT_EQ(page->QueryObj.FieldByName("NAME_OBJ").Text(), "Новий об'єкт");
  EXPECT_TRUE(page->QueryObj.FieldByName("DIRECTOR").IsNull());
}

TEST_F(IntroPage, AFailedBuildShowsItsErrorAndTheOpeningFailureItsCaption) {
  th::ScriptedDialogs boxes;
  Table::removeFiles(db + "/PROM_PL.DBF");
  // Queued ahead of the build, because the error box opens inside BuildTables.
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка при створенні \"Вступна частина\"");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  // The entity table is written before the sites are read from PROM_PL.DBF, so it survives the
  // failure that stops the sites.
  EXPECT_TRUE(Table::exists(dz("OBJ.DB")));  // what was built before the failure stays

  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 2u);
  // The title is compared exactly: the closing quote stands before the folder path, and a space
  // follows the path.
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка при відкритті \"Вступна частина: \"" + db + " ");
  // OBJ.DB itself exists, yet its query is not left open when the page as a whole fails to open.
  EXPECT_FALSE(page->QueryObj.Active());
}

TEST_F(IntroPage, EditsOfTheEntityAndASiteAreSavedIntoBothTablesInTheStoredForm) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->show();
  // The entity and the second site, typed into the page's edits.
  th::typeInto(page.get(), "DBEditObjNAME_OBJ", "ТОВ \"Мотор Січ\" і з'єднання");
  // The page opens on site 1, so one step reaches site 2, which is row index 1 in both tables
  // checked below.
  page->QueryPrPl.Next();
  th::typeInto(page.get(), "DBEditPrPlNAME_PR_PL", "Київський склад є");
  th::typeInto(page.get(), "DBEditPrPlSTREET", "Шевченка");
  // The last edit is still being typed when Ctrl+S arrives, so the shortcut has to take in the
  // unfinished edit as well as save. Neither query may have updates waiting afterwards.
  th::pressKey(page.get(), "DBEditPrPlSTREET", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(page->QueryPrPl.UpdatesPending());
  EXPECT_FALSE(page->QueryObj.UpdatesPending());

  // A new site numbered after the rows present.
  page->QueryPrPl.Append();
  // The number is the row count plus one: two sites present, so the new one is 3.
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 3);
  page->QueryPrPl.FieldByName("NAME_PR_PL").SetText("Ділянка ї");
  page->QueryPrPl.Post();
  th::press(page.get(), "BitBtnApply");
  EXPECT_TRUE(boxes.boxes().empty());

  // The stored form by example: "і" becomes "ў", "є" becomes "ї", "ї" becomes "#" and the
  // apostrophe becomes "$27", while double quotes stay. So "з'єднання" is stored as "з$27їднання".
  // Because "ї" is both an input letter and an output letter, encoding a text twice would change
  // it again.
  EXPECT_EQ(fieldOf(dz("OBJ.DB"), 0, "NAME_OBJ"), str("ТОВ \"Мотор Сўч\" ў з$27їднання"));
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 1, "NAME_PR_PL"), str("Ки#вський склад ї"));
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 1, "STREET"), str("Шевченка"));
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 2, "PROMPL"), num(3));
  // The site name goes to the companion table in the same stored form, but its street does not,
  // since PROM_PL.DBF has no column for it.
  EXPECT_EQ(fieldOf(db + "/PROM_PL.DBF", 1, "NAME_PR_PL"), str("Ки#вський склад ї"));
  EXPECT_EQ(fieldOf(db + "/PROM_PL.DBF", 2, "PROM_PL"), num(3));
  // The city was not entered on the page; the save fills it in for the row it adds to the
  // companion table.
  EXPECT_EQ(fieldOf(db + "/PROM_PL.DBF", 2, "CITY"), num(7));
  // The whole column is compared, so the untouched first site and the row order are checked along
  // with the two changed names.
  EXPECT_EQ(pythonColumn(db + "/PROM_PL.DBF", "NAME_PR_PL"), "Основний\nКи#вський склад ї\nДўлянка #\n");

  // Reopened (and rebuilt from PROM_PL.DBF, as at every open) the page shows
  // the texts as typed and keeps the address.
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(th::shownText(page.get(), "DBEditObjNAME_OBJ"), "ТОВ \"Мотор Січ\" і з'єднання");
  // Found by number instead of relying on where the reopened query stands; the edits then show
  // this site.
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(2)));
  EXPECT_EQ(th::shownText(page.get(), "DBEditPrPlNAME_PR_PL"), "Київський склад є");
  EXPECT_EQ(th::shownText(page.get(), "DBEditPrPlSTREET"), "Шевченка");
  // The site added earlier came back from PROM_PL.DBF once, and the rebuild did not double the
  // rows that PRPL.DB already had.
  EXPECT_EQ(page->QueryPrPl.RecordCount(), 3);

  // Deleting a site removes it from both tables.
  page->QueryPrPl.Delete();
  // The deletion is held in the query until the save, which then carries it to PRPL.DB and
  // PROM_PL.DBF together. Remaining sites keep their numbers: removing 2 from 1, 2, 3 leaves 1 and
  // 3.
  page->SaveChanges();
  EXPECT_EQ(rowsOf(dz("PRPL.DB")).size(), 2u);
  EXPECT_EQ(pythonColumn(db + "/PROM_PL.DBF", "PROM_PL"), "1\n3\n");
}

TEST_F(IntroPage, ADuplicateKeyIsRevertedWithTheBoxOfItsKind) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  // A site with a number taken.
  page->QueryPrPl.Last();
  // The last row is site 2; giving it number 1 collides with the first site.
  page->QueryPrPl.Edit();
  page->QueryPrPl.FieldByName("PROMPL").SetAsInteger(1);
  boxes->answer(rt::ui::mrOk);
  // A duplicate is handled inside Post: the box is shown, the row returns to its earlier values
  // and no exception reaches the caller. Number 1 goes back to 2 and nothing stays pending.
  page->QueryPrPl.Post();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Дублікат по ключовим полям (проммайданчик)");
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 2);
  EXPECT_FALSE(page->QueryPrPl.UpdatesPending());

  // A site without a number is refused before the post.
  page->QueryPrPl.Edit();
  page->QueryPrPl.FieldByName("PROMPL").Clear();
  boxes->answer(rt::ui::mrOk);
  // An invalid value is handled differently from a duplicate: Post throws Abort after the box and
  // the row stays in editing, so the user can correct it. The test has to cancel it before going
  // on.
  EXPECT_THROW(page->QueryPrPl.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код проммайданчика");
  EXPECT_EQ(page->QueryPrPl.State(), rt::data::DataSetState::Edit);
  page->QueryPrPl.Cancel();

  // Objects: the same name twice within a type is refused; across types not.
  for (auto* q : {&page->QueryOth, &page->QueryNei}) {
    // QueryOth and QueryNei hold rows of different types, so "Котельня" is accepted once in each.
    // No answer is queued here, as no box is expected.
    q->Append();
    q->FieldByName("NAME").SetText("Котельня");
    q->Post();
  }
  page->QueryOth.Append();
  page->QueryOth.FieldByName("NAME").SetText("Котельня");
  boxes->answer(rt::ui::mrOk);
  page->QueryOth.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям (об'єкт на території)");
  // The refused row was a new one, so reverting it removes it altogether instead of restoring
  // earlier values.
  EXPECT_EQ(page->QueryOth.RecordCount(), 1);
  page->QueryNei.Append();
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(page->QueryNei.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустима назва об'єкта, що межує");
  page->QueryNei.Cancel();
  // The neighbours' region, city and street take 50 characters at most.
  page->QueryNei.Edit();
  page->QueryNei.FieldByName("TOWN").SetText(std::string(60, 'x'));
  page->QueryNei.Post();
  // Post shortens the text instead of refusing it: 60 letters go in and 50 come back. The letter
  // is plain ASCII, so bytes and characters give the same count.
  EXPECT_EQ(page->QueryNei.FieldByName("TOWN").AsString(), std::string(50, 'x'));
  // Ctrl+S in a grid saves.
  page->show();
  // The key is pressed in the neighbours' grid, but the save covers the other list too, as the two
  // pending checks below show.
  th::pressKey(page.get(), "DBGridNei", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(page->QueryOth.UpdatesPending());
  EXPECT_FALSE(page->QueryNei.UpdatesPending());
  auto oth = rowsOf(dz("OTH.DB"));
  // Both lists are stored in one table and told apart by TYPE: "O" for objects on the territory,
  // "N" for neighbours.
  ASSERT_EQ(oth.size(), 2u);
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 0, "TYPE"), str("O"));
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 1, "TYPE"), str("N"));
}

TEST_F(IntroPage, OtherEntitiesComeBackByNameAndTypeFromAnUpgradeAndARebuild) {
  th::ScriptedDialogs boxes;
  // An old layout: NAME 120 characters wide; the same name in two types and
  // a technological link.
  makeTable(dz("OTH.DB"),
            {{"NAME", FieldType::String, 120, 0}, {"ZIP", FieldType::Float, 0, 0}, {"TYPE", FieldType::String, 20, 0}},
            {{str("Котельня"), num(1), str("O")}, {str("Котельня"), num(2), str("N")}, {str("Зв'язок"), num(3), str("T")}});
  // The build meets an existing table with a narrower layout, recreates it and puts the rows back.
  // OpenPage is not called in this test, so the buttons below also have to work on a page not yet
  // opened.
  ASSERT_TRUE(page->BuildTables());
  auto defs = Table::readFields(dz("OTH.DB"));
  // NAME is the first field and grows from 120 to 255 characters.
  EXPECT_EQ(defs[0].size, 255);
  EXPECT_EQ(rowsOf(dz("OTH.DB")).size(), 3u);
  // This is where matching by name alone would fail: both "Котельня" rows would be given the
  // values of one of them. With the type in the key, the "N" row keeps its own ZIP of 2.
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 1, "ZIP"), num(2));
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 1, "TYPE"), str("N"));

  // Yes means rebuild and keep the data, No means rebuild empty, Cancel means leave things as they
  // are.
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиці інших суб'єктів будуть переформовані!");
  EXPECT_EQ(rowsOf(dz("OTH.DB")).size(), 3u);
  EXPECT_TRUE(page->QueryOth.Active());
  // Of the three rows kept, one has type "N", and the neighbours' query shows that one.
  EXPECT_EQ(page->QueryNei.RecordCount(), 1);

  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn2");
  // No drops all three rows; unlike the entity and the sites, this list has no companion table to
  // be filled from again.
  EXPECT_TRUE(rowsOf(dz("OTH.DB")).empty());
}

TEST_F(IntroPage, RebuildingTheEntityKeepsTypedValuesOrStartsAfresh) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  // Neither this edit nor the site's below is posted by the test, yet both values have to survive
  // the save and the rebuild.
  page->QueryObj.Edit();
  page->QueryObj.FieldByName("EDRPOU").SetAsString("12345678");
  page->QueryPrPl.Edit();
  page->QueryPrPl.FieldByName("TOWN").SetText("Київ");
  page->SaveChanges();
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиці об'єкта та проммайданчиків будуть переформовані!");
  // EDRPOU is not a column of OBJECT.DBF, so after a rebuild the value can have come from the old
  // OBJ.DB and nowhere else. That makes it a good probe for kept data.
  EXPECT_EQ(page->QueryObj.FieldByName("EDRPOU").AsString(), "12345678");
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(1)));
  EXPECT_EQ(page->QueryPrPl.FieldByName("TOWN").Text(), "Київ");
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  // After No the typed value is gone, while the name is back because it is seeded from OBJECT.DBF.
  EXPECT_TRUE(page->QueryObj.FieldByName("EDRPOU").IsNull());
  EXPECT_EQ(page->QueryObj.FieldByName("NAME_OBJ").AsString(), "ТОВ Мотор");
  // Cancel is enough here, since the check is just which question this button asks.
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn3");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
}

TEST_F(IntroPage, KeepingOneSiteReportsSuccessOrWhyItDidNotStart) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  // A source table without its site field: refused before anything is
  // deleted, with the table named.
  const FieldDef fIst{"ISTOCHN", FieldType::Float, 6, 0};
  const FieldDef fSite{"PROM_PL", FieldType::Float, 4, 0};
  // A source that cannot be assigned to a site: without PROM_PL there is no telling whether row 5
  // belongs to the site being kept.
  makeTable(db + "/ISTOCHN.DBF", {fIst}, {{num(5)}});
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(2)));
  // One answer for each box in order: the first question, the second question and the error that
  // follows them.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1PrPl");
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].title, "Увага! Запит про видалення даних");
  // The number in the question is that of the current row, which is why site 2 is located first.
  EXPECT_NE(boxes.boxes()[0].text.find("крім обраного (№ 2)?\n\nТак - залишити"), std::string::npos);
  EXPECT_EQ(boxes.boxes()[1].title, "Увага! Дані будуть видалені!");
  EXPECT_EQ(boxes.boxes()[2].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[2].text,
            "Видалення не розпочато, дані не змінено. Ці таблиці не можна змінити:\nISTOCHN.DBF: немає поля PROM_PL");
  EXPECT_EQ(boxes.boxes()[2].icon, rt::ui::BoxIcon::Error);
  // The tables are checked before the first deletion, so a refusal leaves the site list and its
  // companion whole.
  EXPECT_EQ(page->QueryPrPl.RecordCount(), 2);
  EXPECT_EQ(pythonColumn(db + "/PROM_PL.DBF", "PROM_PL"), "1\n2\n");

  // The sources in order, and no emission, gas-cleaning or proposals
  // tables yet: those are passed over, the rest is pruned.
  makeTable(db + "/ISTOCHN.DBF", {fSite, fIst}, {{num(1), num(4)}, {num(2), num(5)}});
  // This table has no site column. Its rows are tied to a site through the source number: 4 goes
  // along with site 1's source, and 5 stays.
  makeTable(db + "/SOSTAV.DBF", {fIst}, {{num(4)}, {num(5)}});
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(2)));
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1PrPl");
  // Three boxes from the refused attempt and three from this one; the new result box is therefore
  // index 5.
  ASSERT_EQ(boxes.boxes().size(), 6u);
  EXPECT_EQ(boxes.boxes()[5].title, "В об'єкті залишено один проммайданчик");
  EXPECT_EQ(boxes.boxes()[5].text, "Дані по решті проммайданчиків були видалені");
  EXPECT_EQ(boxes.boxes()[5].icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(page->QueryPrPl.RecordCount(), 1);
  EXPECT_EQ(pythonColumn(db + "/PROM_PL.DBF", "PROM_PL"), "2\n");
  EXPECT_EQ(pythonColumn(db + "/ISTOCHN.DBF", "ISTOCHN"), "5\n");
  EXPECT_EQ(pythonColumn(db + "/SOSTAV.DBF", "ISTOCHN"), "5\n");

  // No at the second question leaves everything.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1PrPl");
  // Two more questions and no result box, which shows that the operation ended at the No.
  EXPECT_EQ(boxes.boxes().size(), 8u);
}

TEST_F(IntroPage, TheDeveloperCopiedFromTheOpenDatabaseItselfIsKept) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->QueryDev.Edit();
  page->QueryDev.FieldByName("NAME").SetText("Інститут");
  page->SaveChanges();
  // Source and target are the same table here. Emptying the target before reading the source would
  // lose the developer, so the row count and the name are both checked.
  page->CopyDeveloperFrom(db);
  EXPECT_EQ(rowsOf(dz("DEV.DB")).size(), 1u);
  EXPECT_EQ(page->QueryDev.FieldByName("NAME").Text(), "Інститут");

  // From another database: its rows by field name.
  TempDir other;
  testing::makeDirs(other.path() + "/DOZVIL");
  // Two rows and a layout unlike that of the page's table, with a narrower NAME and an additional
  // column.
  makeTable(other.path() + "/DOZVIL/DEV.DB", {{"NAME", FieldType::String, 120, 0}, {"EXTRA", FieldType::String, 5, 0}},
            {{str("Друга"), str("x")}, {str("Третя"), str("y")}});
  page->CopyDeveloperFrom(other.path());
  // The copied rows replace the one that was there; had they been added to it, there would be
  // three.
  EXPECT_EQ(rowsOf(dz("DEV.DB")).size(), 2u);
  EXPECT_EQ(fieldOf(dz("DEV.DB"), 1, "NAME"), str("Третя"));
  // A change of the developer is set in every row.
  page->QueryDev.Edit();
  // Edited in the current row alone. The save repeats the change in the other row, so both read
  // "Ки#в" in stored form.
  page->QueryDev.FieldByName("TOWN").SetText("Київ");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(dz("DEV.DB"), 0, "TOWN"), str(TData::EncodeStoredText("Київ")));
  EXPECT_EQ(fieldOf(dz("DEV.DB"), 1, "TOWN"), str(TData::EncodeStoredText("Київ")));
  EXPECT_TRUE(boxes.boxes().empty());

  boxes->answer(rt::ui::mrOk);
  page->CopyDeveloperFrom(dir.path() + "/none");
  EXPECT_EQ(boxes.boxes().back().text, "Таблиця не знайдена");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  // This box carries no icon, unlike the error boxes for duplicate keys and failed builds.
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
}

TEST_F(IntroPage, SiteCountAndObjectClassGoToT6Ini) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  const std::string ini = db + "/T6.INI";
  // With no count stored the edit is blank instead of showing 0.
  EXPECT_EQ(th::shownText(page.get(), "EditPPC"), "");
  th::typeInto(page.get(), "EditPPC", "3");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(ini::ReadInteger(ini, "PRPL", "prpl_total", 0), 3);
  // The class is written as soon as it is picked, with no save in between, and also goes to the
  // shared Data object. The site count, by contrast, waits for the save button.
  th::pick(page.get(), "ComboBoxHaz", "2");
  EXPECT_EQ(ini::ReadInteger(ini, "OBJ_HAZARD_CLASS", "class", 0), 2);
  EXPECT_EQ(Data->ObjHazardClass, 2);
  // Opening again reads both values back from the INI file, so this checks the stored values and
  // not what the controls still held.
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(th::shownText(page.get(), "EditPPC"), "3");
  EXPECT_EQ(th::shownText(page.get(), "ComboBoxHaz"), "2");

  th::typeInto(page.get(), "EditPPC", "три");
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().text, "Введені некоректні значення");
  // Text that is not a number is refused with a box, and the earlier count of 3 is left in the
  // file.
  EXPECT_EQ(ini::ReadInteger(ini, "PRPL", "prpl_total", 0), 3);

  // Cleared, or 0: the stored count is cleared too.
  for (const char* cleared : {"", "0"}) {
    // Each pass first stores 4, so the clearing that follows has a real value to remove.
    th::typeInto(page.get(), "EditPPC", "4");
    th::press(page.get(), "BitBtnApply");
    EXPECT_EQ(ini::ReadInteger(ini, "PRPL", "prpl_total", 0), 4);
    th::typeInto(page.get(), "EditPPC", cleared);
    th::press(page.get(), "BitBtnApply");
    // Read as a string with the default "none" to tell a stored 0 from a missing key; ReadInteger
    // with default 0 would give 0 for both.
    EXPECT_EQ(ini::ReadString(ini, "PRPL", "prpl_total", "none"), "0") << cleared;
    ASSERT_TRUE(page->OpenPage());
    EXPECT_EQ(th::shownText(page.get(), "EditPPC"), "");
  }
  // The one box is for "три"; clearing the count or entering 0 asks and reports nothing.
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(IntroPage, AnEmptySiteCountWritesNothingWhenNoneIsStored) {
  buildAndOpen();
  const std::string ini = db + "/T6.INI";
  // Removed after opening, so that if the file exists at the end, the save made it. The result is
  // ignored because there may be no file to remove.
  std::remove(ini.c_str());
  th::press(page.get(), "BitBtnApply");
  EXPECT_FALSE(testing::exists(ini));
}

TEST_F(IntroPage, TabsAndCaptions) {
  // Captions are fixed when the page is constructed, so this test neither builds nor opens it.
  auto* tabs = th::find<QTabWidget>(page.get(), "PageControl1");
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(rt::ui::us(tabs->tabText(0)), "Суб'єкт господарювання");
  // This caption has a typographic apostrophe where the first tab has a straight one, and the
  // fourth has two spaces after "з". The comparison is exact, so both count.
  EXPECT_EQ(rt::ui::us(tabs->tabText(1)), "Інші суб’єкти на території");
  EXPECT_EQ(rt::ui::us(tabs->tabText(2)), "Розробник документів");
  EXPECT_EQ(rt::ui::us(tabs->tabText(3)), "Організація з  інвентаризації *");
  // The tab exists and is counted, but it is hidden; code that walks the visible tabs stops at
  // index 2.
  EXPECT_FALSE(tabs->isTabVisible(3));
  EXPECT_EQ(th::shownText(page.get(), "BitBtnApply"), "Зберегти");
  EXPECT_EQ(th::shownText(page.get(), "BitBtn1PrPl"), "Залишити дані лише по обраному проммайданчику ...");
  EXPECT_EQ(th::shownText(page.get(), "BitBtn4"), "Копіювати адресу з пр.майд.");
  EXPECT_EQ(th::shownText(page.get(), "Button1"), "Копіювати з іншого об'єкта...");
  EXPECT_EQ(page->DBGridPrPl->Columns()[0].Title, "№");
  EXPECT_EQ(page->DBGridPrPl->Columns()[1].Title, "Назва");
  auto* region = th::find<QComboBox>(page.get(), "DBComboBoxObjREGION");
  ASSERT_TRUE(region);
  EXPECT_EQ(region->count(), 27);
  EXPECT_EQ(rt::ui::us(region->itemText(0)), "Автономна Республіка Крим");
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

TEST_F(IntroPage, AFailedSaveKeepsTheEditsAndASecondSaveWritesThemOnce) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->QueryPrPl.Append();
  page->QueryPrPl.FieldByName("NAME_PR_PL").SetText("Нова");
  page->QueryPrPl.Post();
  // The companion table is away: the save fails with its message.
  std::filesystem::rename(db + "/PROM_PL.DBF", db + "/PROM_PL.BAK");
  // The first save is expected to show one box. No answer is queued for the second save, which
  // should pass quietly.
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  // After a failure the new row must still count as unsaved, or the second save would have nothing
  // to write.
  EXPECT_TRUE(page->QueryPrPl.UpdatesPending());
  std::filesystem::rename(db + "/PROM_PL.BAK", db + "/PROM_PL.DBF");
  th::press(page.get(), "BitBtnApply");
  EXPECT_FALSE(page->QueryPrPl.UpdatesPending());
  // Two sites and one new row. A fourth row would mean that the failed attempt had already written
  // the new site and the retry added it again.
  EXPECT_EQ(rowsOf(dz("PRPL.DB")).size(), 3u);
  EXPECT_EQ(pythonColumn(db + "/PROM_PL.DBF", "PROM_PL"), "1\n2\n3\n");
}

TEST_F(IntroPage, AddressesAreCopiedIntoTheSiteAndFromIt) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->QueryObj.Edit();
  page->QueryObj.FieldByName("STREET").SetText("Соборний");
  // The names differ between the two tables: RP of the entity is copied to CP of the site.
  page->QueryObj.FieldByName("RP").SetText("Іваненко");
  page->QueryObj.Post();
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(2)));
  th::press(page.get(), "BitBtnAddrCpy");
  // The index began as P_INDEX 69000 in OBJECT.DBF, was seeded into OBJ.DB and arrives in the
  // site's ZIP.
  EXPECT_EQ(page->QueryPrPl.FieldByName("ZIP").AsInteger(), 69000);
  EXPECT_EQ(page->QueryPrPl.FieldByName("TOWN").Text(), "Запоріжжя");
  EXPECT_EQ(page->QueryPrPl.FieldByName("STREET").Text(), "Соборний");
  EXPECT_EQ(page->QueryPrPl.FieldByName("CP").Text(), "Іваненко");
  EXPECT_EQ(page->QueryPrPl.FieldByName("TEL").AsString(), "123");
  // The site already has a number, so the copied row can be posted at once and is not left in
  // editing.
  EXPECT_EQ(page->QueryPrPl.State(), rt::data::DataSetState::Browse);

  // Into the empty list of objects on the territory: a new row, refused
  // without a name and left in editing.
  boxes->answer(rt::ui::mrOk);
  // This button copies from the current site to the list of objects on the territory. The address
  // is filled in before the post is refused, so the user has just the name left to enter.
  th::press(page.get(), "BitBtn4");
  EXPECT_EQ(boxes.boxes().back().text, "Недопустима назва об'єкта на території");
  EXPECT_EQ(page->QueryOth.State(), rt::data::DataSetState::Insert);
  EXPECT_EQ(page->QueryOth.FieldByName("STREET").Text(), "Соборний");
  page->QueryOth.FieldByName("NAME").SetText("Склад ПММ");
  page->QueryOth.Post();
  page->SaveChanges();
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 0, "TOWN"), str("Запорўжжя"));
  // TYPE was not set by the test; the query supplies "O" for a row added to its list.
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 0, "TYPE"), str("O"));

  // Into an empty list of sites: a new site, numbered 1, posted.
  while (!page->QueryPrPl.IsEmpty()) page->QueryPrPl.Delete();
  th::press(page.get(), "BitBtnAddrCpy");
  EXPECT_EQ(page->QueryPrPl.State(), rt::data::DataSetState::Browse);
  ASSERT_EQ(page->QueryPrPl.RecordCount(), 1);
  // No rows plus one gives 1, so the new site is valid without typing and posts straight away,
  // though it still has no name.
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 1);
  EXPECT_EQ(page->QueryPrPl.FieldByName("STREET").Text(), "Соборний");
  EXPECT_EQ(page->QueryPrPl.FieldByName("ZIP").AsInteger(), 69000);
}

TEST_F(IntroPage, SiteNumbersOfNewRows) {
  th::ScriptedDialogs boxes;
  // Replaces the two sites of SetUp before the build, so the page opens with an empty list.
  makeTable(db + "/PROM_PL.DBF",
            {{"CITY", FieldType::Float, 4, 0}, {"PROM_PL", FieldType::Float, 4, 0}, {"NAME_PR_PL", FieldType::String, 100, 0}},
            {});
  buildAndOpen();
  ASSERT_TRUE(page->QueryPrPl.IsEmpty());
  // Started with the navigator: number 1.
  page->QueryPrPl.Append();
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 1);
  // The cancelled row uses up no number: the next append below gets 1 again.
  page->QueryPrPl.Cancel();
  page->Show();
  // A stray key in the "№" column of the empty grid that types nothing,
  // then the navigator: the new row is numbered all the same.
  th::pressKey(page.get(), "DBGridPrPl", Qt::Key_Escape);
  // A key that types nothing must not start a row, nor leave behind a state that stops the next
  // append from being numbered.
  EXPECT_EQ(page->QueryPrPl.State(), rt::data::DataSetState::Browse);
  page->QueryPrPl.Append();
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 1);
  page->QueryPrPl.Cancel();
  // A number typed into the "№" column of the empty grid starts the first
  // site, and the typed number stays.
  th::pressKey(page.get(), "DBGridPrPl", Qt::Key_5);
  EXPECT_EQ(page->QueryPrPl.State(), rt::data::DataSetState::Insert);
  // Here the automatic number is held back: the typed digit is still in the grid's editor, and a 1
  // put in the field would compete with it. Return moves the 5 into the field.
  EXPECT_TRUE(page->QueryPrPl.FieldByName("PROMPL").IsNull());
  ASSERT_TRUE(page->DBGridPrPl->EditorMode());
  th::pressKey(page.get(), "DBGridPrPl", Qt::Key_Return);
  page->QueryPrPl.Post();
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 5);
  // Later rows: the row count plus 1, even when that number is taken.
  page->QueryPrPl.Append();
  // One row present, so the number is 2, although that row is site 5; highest number plus one
  // would have given 6.
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 2);
  page->QueryPrPl.Post();
  page->QueryPrPl.Append();
  // The row starts with 2 + 1 = 3 and is set to 5 on purpose, to collide with the first site.
  page->QueryPrPl.FieldByName("PROMPL").SetAsInteger(5);
  boxes->answer(rt::ui::mrOk);
  page->QueryPrPl.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям (проммайданчик)");
  EXPECT_EQ(page->QueryPrPl.RecordCount(), 2);
  page->resize(1100, 720);
  // Saves a picture of the filled page for viewing; nothing is compared with it.
  th::screenshot(page.get(), "intro-page.png");
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// Every question of the page's commands, whole, with its buttons and icon.
TEST_F(IntroPage, TheQuestionsOfTheCommandsAreAskedWithTheirTextsAndButtons) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  // The button lists are compared in order as well as content.
  const std::vector<int> yesNoCancel = {rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel};
  const std::vector<int> yesNo = {rt::ui::mrYes, rt::ui::mrNo};
  struct Case {
    const char* button;
    const char* title;
    const char* text;
  };
  const Case rebuilds[] = {
      {"BitBtn1", "Таблиці об'єкта та проммайданчиків будуть переформовані!",
       "Переформувати таблиці та зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - заново "
       "сформувати таблиці"},
      {"BitBtn2", "Таблиці інших суб'єктів будуть переформовані!",
       "Переформувати таблиці:\nІНШІ суб'єкти на території,\nСУСІДНІ суб'єкти,\nТЕХНЛОГІЧНІ зв'язки\nта зберегти "
       "введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - заново сформувати таблиці"},
      {"BitBtn3", "Таблиця буде переформована!",
       "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі - "
       "заново сформувати таблицю"},
  };
  for (const Case& c : rebuilds) {
    SCOPED_TRACE(c.button);
    // Cancel keeps the tables as they are, so the three questions can be asked one after another
    // on the same data.
    boxes->answer(rt::ui::mrCancel);
    th::press(page.get(), c.button);
    // The reference is taken anew in each pass, because the next box is added to the same list.
    const auto& box = boxes.boxes().back();
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.buttons, yesNoCancel);
    EXPECT_EQ(box.icon, rt::ui::BoxIcon::None);
  }

  // Keeping one site: both questions, the second answered No.
  ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(2)));
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1PrPl");
  // Three rebuild questions and two for keeping one site, so the latter are at indexes 3 and 4.
  ASSERT_EQ(boxes.boxes().size(), 5u);
  EXPECT_EQ(boxes.boxes()[3].title, "Увага! Запит про видалення даних");
  EXPECT_EQ(boxes.boxes()[3].text,
            "Ви впевнені, що хочете ВИДАЛИТИ з БД усю інформацію, пов'язану з іншими проммайданчиками, крім обраного "
            "(№ 2)?\n\nТак - залишити дані лише по обраному проммайданчику,\nНі - відмінити операцію.");
  EXPECT_EQ(boxes.boxes()[4].title, "Увага! Дані будуть видалені!");
  EXPECT_EQ(boxes.boxes()[4].text,
            "УВАГА. Інформація про інші проммайданчики (їх джерела, викиди тощо) буде ВИДАЛЕНА! Для запобігання втрати "
            "даних, упевніться, що Ви працюєте з копією БД. Якщо є невідповідності у заповненні даних в таблицях Калдор "
            "та Тарси, результат може відрізнятися від бажаного.\n\nТак - продовжити видалення зайвих "
            "проммайданчиків,\nНі - відмінити операцію.");
  for (int i : {3, 4}) {
    EXPECT_EQ(boxes.boxes()[static_cast<std::size_t>(i)].buttons, yesNo);
    EXPECT_EQ(boxes.boxes()[static_cast<std::size_t>(i)].icon, rt::ui::BoxIcon::None);
  }
  // The second No came before any deletion, so both sites are still there.
  EXPECT_EQ(page->QueryPrPl.RecordCount(), 2);
  EXPECT_EQ(th::find<QPushButton>(page.get(), "BitBtn1PrPl")->toolTip().toStdString(),
            "Для вилучення з комплексних об'єктів даних лише про 1 проммайданчик.");

  // The neighbour's duplicate name.
  for (int i = 0; i < 2; ++i) {
    page->QueryNei.Append();
    page->QueryNei.FieldByName("NAME").SetText("Гараж");
    // The answer is queued for the second post alone, as the first "Гараж" is accepted without a
    // box.
    if (i == 1) boxes->answer(rt::ui::mrOk);
    page->QueryNei.Post();
  }
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям (об'єкт, що межує)");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(page->QueryNei.RecordCount(), 1);
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// At the size the page gets in the main window's default size, every caption
// is shown whole and no control is squeezed below its least width.
TEST_F(IntroPage, EveryTabFitsTheDefaultWindow) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  // The size has to follow the main window's default size; if that changes, these numbers need to
  // change too.
  page->resize(818, 658);
  page->show();
  auto* tabs = th::find<QTabWidget>(page.get(), "PageControl1");
  ASSERT_TRUE(tabs);
  // Three of the four tabs are walked, since the last one is hidden.
  for (int t = 0; t < 3; ++t) {
    tabs->setCurrentIndex(t);
    // Lets Qt lay out the tab just selected; without it the widths read below could be those from
    // before the switch.
    QApplication::processEvents();
    SCOPED_TRACE(rt::ui::us(tabs->tabText(t)));
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // Controls on the other tabs are not visible and are taken in their own pass. Widgets
      // without an object name are passed over, which leaves out inner parts that Qt creates
      // itself.
      if (!w->isVisible() || w->objectName().isEmpty()) continue;
      SCOPED_TRACE(w->objectName().toStdString());
      if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width());
      }
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
        // An edit or a list may be narrower than its preferred width, but not than the larger of
        // its set minimum and Qt's own minimum hint.
        EXPECT_GE(w->width(), std::max(w->minimumWidth(), w->minimumSizeHint().width()));
      }
      // Inside the page.
      const QRect r(w->mapTo(page.get(), QPoint(0, 0)), w->size());
      // The position is converted to the page's coordinates first, because a control's own
      // geometry is relative to its direct parent.
      EXPECT_TRUE(page->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
  }
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// Every open takes the sites from PROM_PL.DBF and gives each site its saved
// values back by number.
TEST_F(IntroPage, ASecondOpenKeepsTheSitesValuesAndDropsASiteTheCompanionLost) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  for (int site : {1, 2}) {
    ASSERT_TRUE(page->QueryPrPl.Locate("PROMPL", num(site)));
    page->QueryPrPl.Edit();
    // A different street for each site, so that values given back to the wrong number would be
    // noticed.
    page->QueryPrPl.FieldByName("STREET").SetText(site == 1 ? "Соборна" : "Ювілейна");
    page->QueryPrPl.Post();
  }
  page->SaveChanges();
  // Another program removes site 1 from the companion table.
  {
    // Opened in a block of its own, so the table is closed again before the page reads it.
    auto t = Table::open(db + "/PROM_PL.DBF", OpenMode::ReadWrite);
    // Row 0 is site 1, so the site left is number 2 and no longer matches its position in the
    // table. Matching by position would give it "Соборна" instead of "Ювілейна".
    t->removeRow(0);
  }
  buildAndOpen();
  ASSERT_EQ(page->QueryPrPl.RecordCount(), 1);
  EXPECT_EQ(page->QueryPrPl.FieldByName("PROMPL").AsInteger(), 2);
  EXPECT_EQ(page->QueryPrPl.FieldByName("STREET").Text(), "Ювілейна");
  EXPECT_EQ(page->QueryPrPl.FieldByName("NAME_PR_PL").Text(), "Склад");
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// A site list that cannot be rebuilt (PROM_PL.DBF away) keeps the sites'
// saved values; an object of another entity saved and then renamed is
// written by its name and type.
TEST_F(IntroPage, AFailedRebuildOfTheSitesKeepsThemAndANewObjectCanBeRenamed) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->QueryPrPl.Edit();
  page->QueryPrPl.FieldByName("STREET").SetText("Соборна");
  page->QueryPrPl.Post();
  page->QueryOth.Append();
  page->QueryOth.FieldByName("NAME").SetText("Котельня");
  page->QueryOth.Post();
  page->SaveChanges();
  // The row was saved under the old name a moment ago, so the query must find it in the table by
  // that name while writing the new one. A stale key from before the first save would miss it.
  page->QueryOth.Edit();
  page->QueryOth.FieldByName("NAME").SetText("Котельня №2");
  page->QueryOth.Post();
  page->SaveChanges();
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 0, "NAME"), str("Котельня №2"));
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 0, "TYPE"), str("O"));

  std::filesystem::rename(db + "/PROM_PL.DBF", db + "/PROM_PL.BAK");
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при створенні \"Вступна частина\"");
  // The old site rows must not be dropped before their replacement is known to be readable;
  // otherwise the streets would be lost with the failed build.
  ASSERT_EQ(rowsOf(dz("PRPL.DB")).size(), 2u);
  EXPECT_EQ(fieldOf(dz("PRPL.DB"), 0, "STREET"), str("Соборна"));
  std::filesystem::rename(db + "/PROM_PL.BAK", db + "/PROM_PL.DBF");
  buildAndOpen();
  // With the companion back, an ordinary build and open gives the street again, so the failed
  // attempt left nothing that blocks the next one.
  EXPECT_EQ(page->QueryPrPl.FieldByName("STREET").Text(), "Соборна");
}

// Tab visits the address as it reads: the street, the house, the office.
TEST_F(IntroPage, TabGoesFromTheStreetToTheHouseThenTheOffice) {
  // Gives the name of the widget that Tab would reach next. It moves at least one step along Qt's
  // focus chain and goes on past widgets that do not take focus by Tab, such as labels, which sit
  // in the same chain.
  const auto next = [&](const char* name) {
    QWidget* w = th::findWidget(page.get(), name);
    do w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || !(w->focusPolicy() & Qt::TabFocus));
    return w->objectName().toStdString();
  };
  EXPECT_EQ(next("DBEditObjSTREET"), "DBEditObjHOUSE");
  EXPECT_EQ(next("DBEditObjHOUSE"), "DBEditObjOFFICE");
  // The two dates are neighbours in the same way, the start before the end.
  EXPECT_EQ(next("DBEditObjDATE_R"), "DBEditObjDATE_R_END");
}

}  // namespace
}  // namespace prep
