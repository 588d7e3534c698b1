// The quarter-range and cash-flow pages on a database folder built in code:
// the range checked, the money table made with one column per quarter, the
// quarter columns bound year by year, and "Сформувати заново".
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <memory>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_analizpk.h"
#include "prep/pages/f_kvart.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::Table;
using tb::Value;
using testing::fieldOf;
using testing::num;
using testing::pxlibRows;
using testing::rowsOf;
using testing::str;

class CashFlow : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormKvart> kvart;

  void SetUp() override {
    th::app();
    kvart = std::make_unique<TFormKvart>();
    FormKvart = kvart.get();
    CreateCashFlowForms(nullptr);
    ASSERT_TRUE(kvart->BuildTables());
    ASSERT_TRUE(kvart->OpenPage());
  }
  void TearDown() override {
    DestroyCashFlowForms();
    FormKvart = nullptr;
  }
  std::string apk() const { return folder.dozvil("APK.DB"); }
  // The range typed into the quarter-range page and saved.
  void setRange(const char* first, const char* year1, const char* last, const char* year2) {
    kvart->show();
    th::pick(kvart.get(), "DBComboBox1", first);
    th::typeInto(kvart.get(), "DBEdit2", year1);
    th::pick(kvart.get(), "DBComboBox2", last);
    th::typeInto(kvart.get(), "DBEdit4", year2);
    th::press(kvart.get(), "BitBtnApply");
  }
  // The fields of the four quarter columns as shown.
  std::vector<std::string> quarters() const {
    std::vector<std::string> out;
    for (int q = 1; q <= 4; ++q) out.push_back(FormAnalizPK->QuarterField(q));
    return out;
  }
  std::vector<bool> red() const {
    std::vector<bool> out;
    for (int q = 0; q < 4; ++q) {
      const QColor quarter = FormAnalizPK->LabelQuarter[static_cast<std::size_t>(q)]->palette().color(QPalette::WindowText);
      const QColor year = FormAnalizPK->LabelYear[static_cast<std::size_t>(q)]->palette().color(QPalette::WindowText);
      EXPECT_EQ(quarter, year);
      out.push_back(quarter == QColor(Qt::red));
    }
    return out;
  }
};

TEST_F(CashFlow, ANewDatabaseHasAnEmptyRangeShownInWords) {
  th::ScriptedDialogs boxes;
  ASSERT_EQ(rowsOf(folder.dozvil("Kvart.DB")).size(), 1u);
  EXPECT_FALSE(Table::exists(apk()));
  setRange("Другий", "2007", "Третій", "2009");
  EXPECT_EQ(fieldOf(folder.dozvil("Kvart.DB"), 0, "Number1"), str("2"));
  EXPECT_EQ(fieldOf(folder.dozvil("Kvart.DB"), 0, "Year1"), Value::integer(2007));
  EXPECT_EQ(fieldOf(folder.dozvil("Kvart.DB"), 0, "Number2"), str("3"));
  ASSERT_TRUE(kvart->ReopenTable());
  EXPECT_EQ(th::shownText(kvart.get(), "DBComboBox1"), "Другий");
  EXPECT_EQ(th::shownText(kvart.get(), "DBComboBox2"), "Третій");
  EXPECT_EQ(th::shownText(kvart.get(), "DBEdit2"), "2007");

  // Words in and digits out; any other text leaves the digit, any other
  // digit shows nothing.
  rt::data::Field& n1 = kvart->TableKvart.FieldByName("Number1");
  kvart->TableKvart.Edit();
  for (std::size_t i = 0; i < kQuarterWords.size(); ++i) {
    n1.SetText(kQuarterWords[i]);
    EXPECT_EQ(n1.AsString(), std::to_string(i + 1));
    EXPECT_EQ(n1.Text(), kQuarterWords[i]);
  }
  n1.SetText("П'ятий");
  EXPECT_EQ(n1.AsString(), "4");
  n1.SetAsString("5");
  EXPECT_EQ(n1.Text(), "");
  kvart->TableKvart.Cancel();
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CashFlow, TheQuarterColumnsAreBoundYearByYear) {
  th::ScriptedDialogs boxes;
  setRange("Другий", "2007", "Третій", "2009");
  th::press(kvart.get(), "ButtonZap");
  // APK.DB: the label, the start and ten quarters; the sixteen rows.
  const std::string listing = pxlibRows(apk());
  EXPECT_EQ(listing.substr(0, listing.find('\n')),
            "DodPK:1:80,Poch:6:8,kvartal1:6:8,kvartal2:6:8,kvartal3:6:8,kvartal4:6:8,kvartal5:6:8,kvartal6:6:8,"
            "kvartal7:6:8,kvartal8:6:8,kvartal9:6:8,kvartal10:6:8");
  const auto rows = rowsOf(apk());
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0][0], str("Витрати (вўдтўк):"));
  EXPECT_EQ(rows[6][0], str(TData::EncodeStoredText("Економія матеріалів (коагулянт), енергії і транспортних витрат")));
  EXPECT_EQ(rows[15][0], str("Усього виплат за позикою"));
  EXPECT_TRUE(rows[15][1].isNull());
  ASSERT_TRUE(FormAnalizPK->TableAPK.Active());
  EXPECT_EQ(FormAnalizPK->TableAPK.FieldByName("DodPK").Text(), "Витрати (відтік):");

  FormAnalizPK->show();
  EXPECT_EQ(FormAnalizPK->YearShown(), 2007);
  EXPECT_EQ(quarters(), (std::vector<std::string>{"", "Kvartal1", "Kvartal2", "Kvartal3"}));
  EXPECT_EQ(red(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(th::shownText(FormAnalizPK, "Label9"), "2007 рік");
  EXPECT_EQ(th::shownText(FormAnalizPK, "Label5"), "Квартал 1");
  EXPECT_FALSE(FormAnalizPK->Button1->isVisible());
  EXPECT_TRUE(FormAnalizPK->Button2->isVisible());

  th::press(FormAnalizPK, "Button2");
  EXPECT_EQ(quarters(), (std::vector<std::string>{"Kvartal4", "Kvartal5", "Kvartal6", "Kvartal7"}));
  EXPECT_EQ(red(), (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(FormAnalizPK->Button1->isVisible());
  EXPECT_TRUE(FormAnalizPK->Button2->isVisible());
  th::press(FormAnalizPK, "Button2");
  EXPECT_EQ(th::shownText(FormAnalizPK, "Label12"), "2009 рік");
  EXPECT_EQ(quarters(), (std::vector<std::string>{"Kvartal8", "Kvartal9", "Kvartal10", ""}));
  EXPECT_EQ(red(), (std::vector<bool>{false, false, false, true}));
  EXPECT_TRUE(FormAnalizPK->Button1->isVisible());
  EXPECT_FALSE(FormAnalizPK->Button2->isVisible());
  th::press(FormAnalizPK, "Button1");
  EXPECT_EQ(FormAnalizPK->YearShown(), 2008);
  EXPECT_EQ(quarters(), (std::vector<std::string>{"Kvartal4", "Kvartal5", "Kvartal6", "Kvartal7"}));

  // An amount typed under the second quarter of 2008 lands in kvartal5, the
  // empty column of a quarter outside the range takes nothing.
  th::typeIntoCell(FormAnalizPK, "DBGrid1", 1, 3, "1250,5");
  th::pressKey(FormAnalizPK, "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fieldOf(apk(), 1, "kvartal5"), num(1250.5));
  EXPECT_EQ(th::cellText(FormAnalizPK, "DBGrid1", 1, 3), "1250,5");
  th::press(FormAnalizPK, "Button2");
  EXPECT_EQ(th::cellText(FormAnalizPK, "DBGrid1", 1, 5), "");
  EXPECT_TRUE(boxes.boxes().empty());
}

// Every column is as wide as its titles: a page too narrow for the year
// scrolls sideways with its titles, a wide one gives the label column the
// room left.
TEST_F(CashFlow, EveryColumnIsAsWideAsItsTitles) {
  th::ScriptedDialogs boxes;
  setRange("Другий", "2007", "Третій", "2009");
  kvart->FillQuarters();
  rt::ui::DBGrid* grid = FormAnalizPK->DBGrid1;
  QScrollBar* scroll = grid->horizontalScrollBar();
  // Column by column: its titles, their rows of the titles.
  const std::vector<std::vector<const char*>> titles = {
      {"Label1", "Label2"}, {"Label4"}, {"Label5", "Label9"}, {"Label6", "Label10"}, {"Label7", "Label11"},
      {"Label8", "Label12"}};
  for (int width : {420, 1000}) {
    SCOPED_TRACE(width);
    FormAnalizPK->resize(width, 480);
    FormAnalizPK->show();
    th::processEvents();
    EXPECT_EQ(scroll->maximum() > 0, width == 420);
    scroll->setValue(scroll->maximum());  // the last quarter in view
    th::processEvents();
    for (std::size_t c = 0; c < titles.size(); ++c)
      for (const char* name : titles[c]) {
        SCOPED_TRACE(name);
        const QLabel* title = FormAnalizPK->findChild<QLabel*>(name);
        EXPECT_GE(title->width(), title->sizeHint().width());
        EXPECT_GE(grid->columnWidth(static_cast<int>(c)), title->sizeHint().width());
        if (c == titles.size() - 1) {
          EXPECT_TRUE(title->parentWidget()->rect().contains(title->geometry()));
        }
      }
    if (width == 1000) {
      EXPECT_EQ(grid->columnWidth(0), grid->viewport()->width() - 5 * grid->columnWidth(5));
    }
  }
  th::screenshot(FormAnalizPK, "cashflow-wide.png");
}

TEST_F(CashFlow, ARangeWithinOneYearHidesBothYearButtons) {
  th::ScriptedDialogs boxes;
  setRange("Перший", "2024", "Четвертий", "2024");
  kvart->FillQuarters();
  EXPECT_EQ(Table::readFields(apk()).size(), 6u);
  FormAnalizPK->show();
  EXPECT_EQ(quarters(), (std::vector<std::string>{"Kvartal1", "Kvartal2", "Kvartal3", "Kvartal4"}));
  EXPECT_FALSE(FormAnalizPK->Button1->isVisible());
  EXPECT_FALSE(FormAnalizPK->Button2->isVisible());
}

TEST_F(CashFlow, ARangeThatIsNoneIsRefused) {
  th::ScriptedDialogs boxes;
  struct Case {
    const char* first;
    Value year1;
    const char* last;
    Value year2;
  };
  const Case cases[] = {
      {"3", Value::integer(2010), "2", Value::integer(2010)},  // the last quarter before the first
      {"1", Value::integer(2008), "4", Value::integer(2007)},  // no quarter at all
      {"1", Value(), "4", Value::integer(2007)},                // a year not given
      {"", Value::integer(2007), "4", Value::integer(2007)},    // a quarter not given
      {"1", Value::integer(1900), "4", Value::integer(1963)},   // 256 quarters: more than the table can hold
      {"1", Value::integer(-2000000000), "4", Value::integer(2000000000)},
  };
  for (const Case& c : cases) {
    kvart->TableKvart.Edit();
    kvart->TableKvart.FieldByName("Number1").SetAsString(c.first);
    kvart->TableKvart.FieldByName("Year1").SetValue(c.year1);
    kvart->TableKvart.FieldByName("Number2").SetAsString(c.last);
    kvart->TableKvart.FieldByName("Year2").SetValue(c.year2);
    kvart->TableKvart.Post();
    boxes->answer(rt::ui::mrOk);
    kvart->FillQuarters();
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes().back().text, "Введені некоректні значення");
    EXPECT_EQ(boxes.boxes().back().title, "Помилка");
    EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
    EXPECT_FALSE(Table::exists(apk()));
  }
  // The largest range the table holds: 253 quarters, 255 fields.
  kvart->TableKvart.Edit();
  kvart->TableKvart.FieldByName("Year1").SetAsInteger(1900);
  kvart->TableKvart.FieldByName("Year2").SetAsInteger(1963);
  kvart->TableKvart.FieldByName("Number2").SetAsString("1");
  kvart->TableKvart.Post();
  kvart->FillQuarters();
  EXPECT_EQ(Table::readFields(apk()).size(), 255u);
  EXPECT_EQ(boxes.boxes().size(), std::size(cases));
}

// An older Kvart.DB holding the years as text: a year that is no whole
// number is refused, digits are read.
TEST_F(CashFlow, YearsHeldAsTextAreReadOrRefused) {
  th::ScriptedDialogs boxes;
  kvart->ClosePage();
  Table::removeFiles(folder.dozvil("Kvart.DB"));
  testing::makeTable(folder.dozvil("Kvart.DB"),
                     {{"Number1", tb::FieldType::String, 20, 0}, {"Year1", tb::FieldType::String, 20, 0},
                      {"Number2", tb::FieldType::String, 20, 0}, {"Year2", tb::FieldType::String, 20, 0}},
                     {{str("4"), str("MMXX"), str("1"), str("2021")}});
  ASSERT_TRUE(kvart->OpenPage());
  boxes->answer(rt::ui::mrOk);
  kvart->FillQuarters();
  EXPECT_EQ(boxes.boxes().back().text, "Введені некоректні значення");
  EXPECT_FALSE(Table::exists(apk()));
  rt::tables::Record row = rowsOf(folder.dozvil("Kvart.DB"))[0];
  row[1] = str(" 2020 ");
  Table::open(folder.dozvil("Kvart.DB"), tb::OpenMode::ReadWrite)->update(0, row);
  ASSERT_TRUE(kvart->ReopenTable());
  kvart->FillQuarters();
  EXPECT_EQ(Table::readFields(apk()).size(), 4u);  // the last quarter of 2020, the first of 2021
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(CashFlow, AnExistingTableKeepsItsRowsAndColumns) {
  th::ScriptedDialogs boxes;
  setRange("Перший", "2020", "Четвертий", "2021");
  kvart->FillQuarters();
  FormAnalizPK->TableAPK.Edit();
  FormAnalizPK->TableAPK.FieldByName("kvartal8").SetAsFloat(42);
  FormAnalizPK->SaveChanges();
  // A later visit with a shorter range shows the same table.
  setRange("Перший", "2020", "Другий", "2020");
  kvart->FillQuarters();
  EXPECT_EQ(Table::readFields(apk()).size(), 10u);
  EXPECT_EQ(fieldOf(apk(), 0, "kvartal8"), num(42));
  EXPECT_EQ(rowsOf(apk()).size(), 16u);
  EXPECT_EQ(quarters(), (std::vector<std::string>{"Kvartal1", "Kvartal2", "", ""}));
  EXPECT_TRUE(boxes.boxes().empty());

  // A range longer than the table's columns (Kvart.DB changed outside the
  // program) is reported; its missing quarters show empty.
  kvart->TableKvart.Edit();
  kvart->TableKvart.FieldByName("Year2").SetAsInteger(2022);
  kvart->TableKvart.FieldByName("Number2").SetAsString("2");
  kvart->TableKvart.Post();
  boxes->answer(rt::ui::mrOk);
  kvart->FillQuarters();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Таблиця APK.DB має 8 кварт. замість 10 за вказаним діапазоном. Щоб змінити діапазон, сформуйте таблицю "
            "заново.");
  FormAnalizPK->ShowYear(2022);
  EXPECT_EQ(quarters(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(red(), (std::vector<bool>{false, false, true, true}));
  EXPECT_TRUE(FormAnalizPK->TableAPK.Active());
}

TEST_F(CashFlow, RebuildingDeletesTheTableForANewRange) {
  th::ScriptedDialogs boxes;
  setRange("Перший", "2020", "Четвертий", "2020");
  kvart->FillQuarters();
  boxes->answer(rt::ui::mrNo);
  th::press(FormAnalizPK, "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде очищена!");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете переформувати цю таблицю?");
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_TRUE(Table::exists(apk()));
  boxes->answer(rt::ui::mrYes);
  th::press(FormAnalizPK, "BitBtn1");
  EXPECT_FALSE(Table::exists(apk()));
  EXPECT_FALSE(FormAnalizPK->TableAPK.Active());
  EXPECT_TRUE(kvart->TableKvart.Active());
  // A new range makes it again with its own columns.
  setRange("Третій", "2020", "Другий", "2021");
  th::press(kvart.get(), "ButtonZap");
  EXPECT_EQ(Table::readFields(apk()).size(), 6u);
  EXPECT_EQ(rowsOf(apk()).size(), 16u);
}

}  // namespace
}  // namespace prep
