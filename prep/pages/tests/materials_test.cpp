// The materials and information-sources pages on a database folder built in
// code: the seed of the materials from the companion tables, the numbered
// sources with their checks, the copy from another object and "Сформувати
// заново" of both.
#include <gtest/gtest.h>

#include <memory>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_mat.h"
#include "prep/pages/f_ref.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::FieldType;
using tb::Table;
using tb::Value;
using testing::fieldOf;
using testing::makeLayoutTable;
using testing::num;
using testing::pxlibRows;
using testing::rowsOf;
using testing::str;

// The rows of a pxlib listing, without its line of fields.
std::string rowsText(const std::string& listing) { return listing.substr(listing.find('\n') + 1); }

class SourcesPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormRef> page;

  void SetUp() override {
    th::app();
    page = std::make_unique<TFormRef>();
  }
  std::string ref() const { return folder.dozvil("REF.DB"); }
  void buildWith(const std::vector<NamedValues>& rows) {
    makeLayoutTable(ref(), "REF.DB", rows);
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  void append(double id, const std::string& name) {
    page->QueryRef.Append();
    page->QueryRef.FieldByName("ID").SetAsFloat(id);
    page->QueryRef.FieldByName("NAME").SetText(name);
    page->QueryRef.Post();
  }
};

TEST_F(SourcesPage, ANewSourceTakesTheNumberAfterTheLargestOne) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(rowsOf(ref()).empty());
  ASSERT_TRUE(page->OpenPage());
  // The first source of an empty list is 1, unless a number is typed into
  // its "№".
  page->QueryRef.Append();
  EXPECT_EQ(page->QueryRef.FieldByName("ID").AsInteger(), 1);
  page->QueryRef.Cancel();
  page->DBGrid1->SetSelectedIndex(0);
  page->DBGrid1KeyPress();
  page->QueryRef.Append();
  EXPECT_TRUE(page->QueryRef.FieldByName("ID").IsNull());
  page->QueryRef.FieldByName("ID").SetAsInteger(3);
  page->QueryRef.FieldByName("NAME").SetText("ДСТУ 17.2.3.02");
  page->QueryRef.Post();
  append(1, "Закон України «Про охорону атмосферного повітря»");
  // After 3 and 1 the next is 4; with 1, 3 and 4, and 3 deleted, it is 5:
  // the number after the largest, never one still in use.
  page->QueryRef.Append();
  EXPECT_EQ(page->QueryRef.FieldByName("ID").AsInteger(), 4);
  page->QueryRef.FieldByName("NAME").SetText("Інструкція");
  page->QueryRef.Post();
  ASSERT_TRUE(page->QueryRef.Locate("ID", num(3)));
  page->QueryRef.Delete();
  page->QueryRef.Append();
  EXPECT_EQ(page->QueryRef.FieldByName("ID").AsInteger(), 5);
  page->QueryRef.Cancel();
  page->show();
  th::pressKey(page.get(), "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(page->QueryRef.UpdatesPending());
  EXPECT_EQ(rowsText(pxlibRows(ref())),
            "1|Закон Укра#ни \"Про охорону атмосферного повўтря\"\n4|Ўнструкцўя\n");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SourcesPage, AnEmptyOrNonPositiveNumberAndADuplicateAreRefused) {
  th::ScriptedDialogs boxes;
  buildWith({{{"ID", num(1)}, {"NAME", str("Перше")}}, {{"ID", num(2)}, {"NAME", str("Друге")}}});
  for (const Value& id : {Value(), num(0), num(-3)}) {
    page->QueryRef.Append();
    page->QueryRef.FieldByName("ID").SetValue(id);
    boxes->answer(rt::ui::mrOk);
    EXPECT_THROW(page->QueryRef.Post(), rt::data::Abort);
    EXPECT_EQ(boxes.boxes().back().title, "Помилка");
    EXPECT_EQ(boxes.boxes().back().text, "Номер джерела інформації має бути більшим за 0");
    EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
    EXPECT_EQ(page->QueryRef.State(), rt::data::DataSetState::Insert);
    page->QueryRef.Cancel();
  }
  // A number taken: reported and the change reverted.
  ASSERT_TRUE(page->QueryRef.Locate("ID", num(2)));
  page->QueryRef.Edit();
  page->QueryRef.FieldByName("ID").SetAsInteger(1);
  boxes->answer(rt::ui::mrOk);
  page->QueryRef.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  page->SaveChanges();
  EXPECT_EQ(rowsText(pxlibRows(ref())), "1|Перше\n2|Друге\n");
}

TEST_F(SourcesPage, TheListOfAnotherObjectReplacesThisOne) {
  th::ScriptedDialogs boxes;
  buildWith({{{"ID", num(1)}, {"NAME", str("Своє")}}});
  // The other object's table, of an older layout with a field of its own.
  testing::TempDir other;
  testing::makeDirs(other / "DOZVIL");
  testing::makeTable(other / "DOZVIL/REF.DB",
                     {{"ID", FieldType::Float, 0, 0}, {"NAME", FieldType::String, 120, 0},
                      {"YEAR", FieldType::Float, 0, 0}},
                     {{num(2), str("Чуже ўнше"), num(2020)}, {num(7), str("Ще одне"), Value()}});
  page->CopySourcesFrom(other.path());
  EXPECT_EQ(rowsText(pxlibRows(ref())), "2|Чуже ўнше\n7|Ще одне\n");
  EXPECT_EQ(Table::readFields(ref()).size(), 2u);
  ASSERT_TRUE(page->QueryRef.Active());
  EXPECT_EQ(page->QueryRef.RecordCount(), 2);
  EXPECT_EQ(page->QueryRef.FieldByName("NAME").Text(), "Чуже інше");

  // The open database itself: the list stays as it is.
  page->CopySourcesFrom(folder.db);
  EXPECT_EQ(rowsText(pxlibRows(ref())), "2|Чуже ўнше\n7|Ще одне\n");

  // A folder without the table: the box, nothing else.
  boxes->answer(rt::ui::mrOk);
  page->CopySourcesFrom(dir.path() + "/none");
  EXPECT_EQ(boxes.boxes().back().text, "Таблиця не знайдена");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(rowsOf(ref()).size(), 2u);
}

TEST_F(SourcesPage, RebuildingKeepsTheSourcesOrEmptiesTheList) {
  th::ScriptedDialogs boxes;
  buildWith({{{"ID", num(1)}, {"NAME", str("Перше")}}, {{"ID", num(2)}, {"NAME", str("Друге")}}});
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(rowsText(pxlibRows(ref())), "1|Перше\n2|Друге\n");
  EXPECT_TRUE(page->QueryRef.Active());
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn2");
  EXPECT_TRUE(rowsOf(ref()).empty());
  EXPECT_TRUE(page->QueryRef.IsEmpty());
}

class MaterialsPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormMat> page;

  void SetUp() override {
    th::app();
    // Production 1 with two products, production 2 with one; production 9
    // is not in PRO.DBF.
    makeLayoutTable(folder.path("PRO.DBF"), "PRO.DBF",
                    {{{"CODE_PRO", str("1")}, {"NAME_PROD", str("Теплова енергўя")}},
                     {{"CODE_PRO", str("1")}, {"NAME_PROD", str("Гаряча вода")}},
                     {{"CODE_PRO", str("2")}, {"NAME_PROD", str("Ремонт")}}});
    makeLayoutTable(folder.path("MATERIAL.DBF"), "MATERIAL.DBF",
                    {{{"CODE_PRO", str("1")}, {"NAME_SM", str("Газ природний")}, {"SI_SM", str("тис.м3")},
                      {"QUON_SM", num(1420)}},
                     {{"CODE_PRO", str("2")}, {"NAME_SM", str("Електроди")}, {"SI_SM", str("т")},
                      {"QUON_SM", num(0.5)}},
                     {{"CODE_PRO", str("1")}, {"NAME_SM", str("Електроди")}, {"SI_SM", str("т")},
                      {"QUON_SM", num(0.25)}},
                     {{"CODE_PRO", str("9")}, {"NAME_SM", str("Фарба")}, {"SI_SM", str("т")},
                      {"QUON_SM", num(3)}}});
    page = std::make_unique<TFormMat>();
  }
  std::string mater() const { return folder.dozvil("MATER.DB"); }
};

TEST_F(MaterialsPage, ANewTableIsSeededFromTheMaterialsOfTheProductions) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  // One row per name and unit, the use summed once per material row, the
  // material of a production PRO.DBF lacks left out.
  EXPECT_EQ(rowsText(pxlibRows(mater())),
            "Газ природний|NULL|NULL|NULL|1420|тис.м3|NULL\n"
            "Електроди|NULL|NULL|NULL|0.75|т|NULL\n");
  // An existing table is never seeded again.
  testing::makeTable(folder.path("MATERIAL.DBF"), {{"NAME_SM", FieldType::String, 60, 0}}, {});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(mater()).size(), 2u);

  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->DBGrid1->column(1).PickList, kMaterialKinds);
  EXPECT_EQ(kMaterialKinds.size(), 12u);
  EXPECT_EQ(kMaterialKinds[8], "Продукти рослинного  та тваринного погодження");
  EXPECT_EQ(page->DBGrid1->column(0).Band, "унікальне ключове поле");
  // A kind picked and a use typed are written at once, in the stored form.
  page->show();
  th::typeIntoCell(page.get(), "DBGrid1", 0, 1, "Інші");
  th::typeIntoCell(page.get(), "DBGrid1", 0, 4, "1500");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(mater(), 0, "MATKIND"), str("Ўншў"));
  EXPECT_EQ(fieldOf(mater(), 0, "QUON_SM"), num(1500));
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MaterialsPage, TheOlderAttributeTableSeedsAndGoesWithTheRebuild) {
  th::ScriptedDialogs boxes;
  makeLayoutTable(folder.dozvil("MAT.DB"), "MAT.DB",
                  {{{"MATNAME", str("Електроди")}, {"MATKIND", str("Метал")}, {"STORAGE", str("Склад")}},
                   {{"MATNAME", str("Газ природний")}, {"MATKIND", str("Кориснў копалини")}}});
  ASSERT_TRUE(page->BuildTables());
  // MATERIAL.DBF joined with MAT.DB: every production's use counted.
  EXPECT_EQ(rowsText(pxlibRows(mater())),
            "Газ природний|Кориснў копалини|NULL|NULL|1420|тис.м3|NULL\n"
            "Електроди|Метал|Склад|NULL|0.75|т|NULL\n");

  // A material added by hand is lost by a rebuild keeping the data when the
  // fresh seed has rows; the others get back what was entered.
  ASSERT_TRUE(page->OpenPage());
  page->TabMat.Append();
  page->TabMat.FieldByName("MATNAME").SetText("Пісок");
  page->TabMat.Post();
  ASSERT_TRUE(page->TabMat.Locate("MATNAME", str("Електроди")));
  page->TabMat.Edit();
  page->TabMat.FieldByName("QUON_SM").SetAsFloat(2);
  page->TabMat.FieldByName("DOC").SetText("ТУ 14-4-1059");
  page->TabMat.Post();
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_FALSE(Table::exists(folder.dozvil("MAT.DB")));
  EXPECT_EQ(rowsText(pxlibRows(mater())),
            "Газ природний|Кориснў копалини|NULL|NULL|1420|тис.м3|NULL\n"
            "Електроди|Метал|Склад|NULL|2|т|ТУ 14-4-1059\n");
  EXPECT_TRUE(page->TabMat.Active());

  // Afresh: the seed of the productions alone.
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(rowsText(pxlibRows(mater())),
            "Газ природний|NULL|NULL|NULL|1420|тис.м3|NULL\n"
            "Електроди|NULL|NULL|NULL|0.75|т|NULL\n");
}

TEST_F(MaterialsPage, AFirstMaterialWithoutUseLeavesTheTableEmptyAndARebuildBringsTheRowsBack) {
  th::ScriptedDialogs boxes;
  makeLayoutTable(folder.path("MATERIAL.DBF"), "MATERIAL.DBF",
                  {{{"CODE_PRO", str("1")}, {"NAME_SM", str("Азот")}, {"QUON_SM", num(0)}},
                   {{"CODE_PRO", str("1")}, {"NAME_SM", str("Бензин")}, {"QUON_SM", num(5)}}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(rowsOf(mater()).empty());
  ASSERT_TRUE(page->OpenPage());
  page->TabMat.Append();
  page->TabMat.FieldByName("MATNAME").SetText("Пісок");
  page->TabMat.FieldByName("QUON_SM").SetAsFloat(12);
  page->TabMat.Post();
  // The seed stays empty, so every saved row comes back.
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(rowsText(pxlibRows(mater())), "Пўсок|NULL|NULL|NULL|12|NULL|NULL\n");
}

}  // namespace
}  // namespace prep
