// The meteorological-conditions page over the companion CITY.DBF: the
// upgrade of an older file from EmptyDbf keeping its row, the cases that
// leave the file alone, editing and saving, and the city code.
#include <gtest/gtest.h>

#include "common/layouts.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_meteo.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::rowsOf;
using testing::str;

// Shared set-up: each test gets a fresh folder tree and a new page. Neither CITY.DBF nor its
// template exists until the test makes it, so a test picks its case by which of `city` and `empty`
// it writes before calling BuildTables or OpenPage.
class MeteoPage : public ::testing::Test {
 protected:
  // Must stay the first member: the initializers of `folder`, `program` and `empty` read it, and
  // members are initialized in the order of declaration.
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::string program = dir / "prog/";
  std::string city = folder.path("CITY.DBF");
  std::string empty = dir / "prog/EmptyDbf/CITY.DBF";
  std::unique_ptr<TFormMeteo> page;
  void SetUp() override {
    th::app();
    testing::makeDirs(program + "EmptyDbf");
    // Set to the folder above EmptyDbf, so that the template a test writes to `empty` is the one
    // BuildTables finds.
    rt::os::setProgramFolder(program);
    page = std::make_unique<TFormMeteo>();
    page->resize(760, 420);
  }
  // The program folder is set outside the fixture object, so it is cleared here; otherwise it
  // would still name this test's folder after the test.
  void TearDown() override { rt::os::setProgramFolder({}); }
  // The settlement as the companion product wrote it before RELIEF.
  void makeOldCity() {
    std::vector<FieldDef> fields = {{"CITY", FieldType::Float, 10, 0},   {"NAME_CITY", FieldType::String, 40, 0},
                                    {"KOEF", FieldType::Float, 8, 2},    {"T_MAX", FieldType::Float, 6, 1},
                                    {"T_MIN", FieldType::Float, 6, 1},   {"V", FieldType::Float, 6, 1}};
    // The values stand in the order of `fields`; a field added to one list needs its value at the
    // same place in the other.
    Record row = {num(7), str(TData::EncodeStoredText("м. Бердичів")), num(200), num(24.9), num(-5.8), num(5)};
    for (const char* rose : {"ROZA_S", "ROZA_SV", "ROZA_V", "ROZA_UV", "ROZA_U", "ROZA_UZ", "ROZA_Z", "ROZA_SZ"}) {
      fields.push_back({rose, FieldType::Float, 6, 1});
      // The size is taken after the push, so each rose value is its field's position counted from
      // 1: ROZA_S is the seventh field and gets 7, ROZA_SZ the fourteenth and gets 14. Distinct
      // values would reveal columns swapped by the upgrade.
      row.push_back(num(static_cast<double>(fields.size())));
    }
    testing::makeTable(city, fields, {row});
  }
};

TEST_F(MeteoPage, ACityWithoutReliefTakesTheTemplatesLayoutKeepingItsRow) {
  makeOldCity();
  testing::makeLayoutTable(empty, "CITY.DBF");
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(Table::readFields(city), common::GetLayout("CITY.DBF").fieldDefs());
  ASSERT_EQ(rowsOf(city).size(), 1u);
  EXPECT_EQ(fieldOf(city, 0, "CITY"), num(7));
  EXPECT_EQ(TData::DecodeStoredText(fieldOf(city, 0, "NAME_CITY").asString()), "м. Бердичів");
  EXPECT_EQ(fieldOf(city, 0, "T_MIN"), num(-5.8));
  EXPECT_EQ(fieldOf(city, 0, "ROZA_SZ"), num(14));
  // The old row had no value for the new field, so it comes out null, not 0.
  EXPECT_TRUE(fieldOf(city, 0, "RELIEF").isNull());
  EXPECT_TRUE(rowsOf(empty).empty());  // the template stays empty
  // Python's dbf reads the new file: the name in the stored form, the values.
  EXPECT_EQ(testing::pythonDbfColumn(city, "NAME_CITY"), "м. Бердичўв\n");
  EXPECT_EQ(testing::pythonDbfColumn(city, "T_MAX"), "24.9\n");
  EXPECT_EQ(testing::pythonDbfColumn(city, "RELIEF"), "None\n");
}

TEST_F(MeteoPage, ACurrentMissingOrTemplatelessCityIsLeftAsItIs) {
  // No CITY.DBF: nothing is made.
  testing::makeLayoutTable(empty, "CITY.DBF");
  ASSERT_TRUE(page->BuildTables());
  EXPECT_FALSE(testing::exists(city));
  // A current one: not touched, though the template differs.
  testing::makeLayoutTable(city, "CITY.DBF", {{{"CITY", num(3)}, {"RELIEF", num(1)}}});
  // The whole file is compared, so even a rewrite that kept the same rows could show up.
  const std::string current = testing::readFile(city);
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(testing::readFile(city), current);
  // An older one with no template to take: kept whole.
  Table::removeFiles(city);
  Table::removeFiles(empty);
  makeOldCity();
  const std::string old = testing::readFile(city);
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(testing::readFile(city), old);
}

TEST_F(MeteoPage, EditsAreWrittenIntoCityByCtrlSAndDroppedWhenLeft) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(city, "CITY.DBF", {{{"CITY", num(7)}, {"T_MAX", num(24.9)}}});
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::typeInto(page.get(), "DBEdit1", "Біла Церква");
  // Typed with a decimal comma; the table must get the number 31.2.
  th::typeInto(page.get(), "DBEdit4", "31,2");
  th::typeInto(page.get(), "DBEdit13", "18");  // west
  // The key goes to DBEdit4 although DBEdit13 was typed into last; the save must still take the
  // value 18 from there.
  th::pressKey(page.get(), "DBEdit4", Qt::Key_S, Qt::ControlModifier);
  // The stored form differs from the typed text: "і" is held as "ў".
  EXPECT_EQ(fieldOf(city, 0, "NAME_CITY"), str("Бўла Церква"));
  EXPECT_EQ(fieldOf(city, 0, "T_MAX"), num(31.2));
  EXPECT_EQ(fieldOf(city, 0, "ROZA_Z"), num(18));
  EXPECT_EQ(fieldOf(city, 0, "CITY"), num(7));
  EXPECT_TRUE(page->QueryMeteo.Active());  // the page stays open
  th::screenshot(page.get(), "meteo-page.png");
  // Typed after the save and never applied: ClosePage succeeds, the file keeps 31.2 and no box
  // asks about the loss.
  th::typeInto(page.get(), "DBEdit4", "40");
  ASSERT_TRUE(page->ClosePage());
  EXPECT_EQ(fieldOf(city, 0, "T_MAX"), num(31.2));
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MeteoPage, AnEmptyCityGetsItsRowWithTheCode1) {
  testing::makeLayoutTable(city, "CITY.DBF");
  ASSERT_TRUE(page->OpenPage());
  EXPECT_TRUE(page->CityOfFirstRow().isNull());
  page->show();
  // Only this field is typed, so the code 1 expected below comes from the page, not from the
  // input.
  th::typeInto(page.get(), "DBEdit2", "200");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(rowsOf(city).size(), 1u);
  EXPECT_EQ(fieldOf(city, 0, "CITY"), num(1));
  EXPECT_EQ(fieldOf(city, 0, "KOEF"), num(200));
}

TEST_F(MeteoPage, TheCityCodeIsTheFirstRowsCity) {
  // The larger code comes first, so taking the smallest code or the last row would fail.
  testing::makeLayoutTable(city, "CITY.DBF", {{{"CITY", num(12)}}, {{"CITY", num(5)}}});
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->CityOfFirstRow(), num(12));
  Table::removeFiles(city);
  // A row without a code gives null, just as a table without rows does.
  testing::makeLayoutTable(city, "CITY.DBF", {{{"NAME_CITY", str("Ки#в")}}});
  ASSERT_TRUE(page->OpenPage());
  EXPECT_TRUE(page->CityOfFirstRow().isNull());
  // No CITY.DBF: the page does not open, without a box.
  Table::removeFiles(city);
  th::ScriptedDialogs boxes;
  EXPECT_FALSE(page->OpenPage());
  // The earlier opens had succeeded, so the failed one must also leave the query closed.
  EXPECT_FALSE(page->QueryMeteo.Active());
}

}  // namespace
}  // namespace prep
