// The fuel-use page over DOZVIL\VikPal.DB: the eleven kinds of a new table,
// cells written as rows are left, "Зберегти", and "Сформувати заново".
#include <gtest/gtest.h>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_vikpal.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::Record;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::outputOf;
using testing::pxcheckOutput;
using testing::rowsOf;
using testing::str;

const std::vector<std::string> kFuels = {"Мазут(т)",   "Газойль(л)", "Природний газ(тис.м3)", "Стиснутий газ(тис.м3)",
                                         "Вугілля(т)", "Дизельне паливо(л)", "Бензин(л)", "Відходи деревини(т)",
                                         "Дрова(т)",   "Торф(т)",    "Інше (зазначити)"};

// The kinds of fuel a table holds, decoded.
std::vector<std::string> fuelsOf(const std::string& path) {
  std::vector<std::string> out;
  for (const Record& r : rowsOf(path)) out.push_back(TData::DecodeStoredText(r.at(0).asString()));
  return out;
}

class FuelPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormVikPal> page;
  void SetUp() override {
    th::app();
    page = std::make_unique<TFormVikPal>();
    page->resize(1100, 420);
  }
  std::string table() const { return folder.dozvil("VikPal.DB"); }
};

TEST_F(FuelPage, ANewDatabaseHasTheElevenKindsInOrderWithNoNumbers) {
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(fuelsOf(table()), kFuels);
  for (const Record& r : rowsOf(table())) {
    ASSERT_EQ(r.size(), 13u);
    for (std::size_t i = 1; i < r.size(); ++i) EXPECT_TRUE(r[i].isNull());
  }
  // pxlib reads the same thirteen fields and eleven rows ("і" stored as "ў";
  // it shows blank numbers as 0).
  const std::string lines = pxcheckOutput(table(), true);
  EXPECT_EQ(lines.substr(0, lines.find('\n')),
            "TypePal:1:40,YearVik:6:8,VmistSir:6:8,VmistZol:6:8,Kalor:6:8,NVTechPot:6:8,NVTran:6:8,NVVirElAll:6:8,"
            "NVVirElNVP:6:8,NVVirElOther:6:8,NVVirPTAll:6:8,NVVirPTNVP:6:8,NVVirPTOther:6:8");
  EXPECT_NE(lines.find("\nВугўлля(т)|0|0|0|0|0|0|0|0|0|0|0|0\n"), std::string::npos) << lines;
  int rows = 0;
  for (char c : lines) rows += c == '\n';
  EXPECT_EQ(rows, 12);

  // An existing table is kept as it is.
  AppendRow(table(), {{"TypePal", str("Пропан(т)")}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(table()).size(), 12u);
}

TEST_F(FuelPage, ARowIsWrittenWhenItIsLeftOrSavedAndAnEditLeftOpenIsDropped) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 2, 0), "Природний газ(тис.м3)");
  // Leaving the row writes it, without "Зберегти".
  th::typeIntoCell(page.get(), "DBGrid1", 2, 1, "1250,5");
  th::clickCell(page.get(), "DBGrid1", 3, 1);
  EXPECT_EQ(fieldOf(table(), 2, "YearVik"), num(1250.5));
  // Ctrl+S posts the row being edited.
  th::typeIntoCell(page.get(), "DBGrid1", 3, 4, "8500");
  th::pressKey(page.get(), "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fieldOf(table(), 3, "Kalor"), num(8500));
  // A kind typed in the grid is stored in the stored text form.
  th::typeIntoCell(page.get(), "DBGrid1", 10, 0, "Пелети із лушпиння(т)");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(table(), 10, "TypePal"), str("Пелети ўз лушпиння(т)"));
  // An edit still open when the page is left is not written.
  th::typeIntoCell(page.get(), "DBGrid1", 4, 1, "77");
  ASSERT_TRUE(page->ClosePage());
  EXPECT_TRUE(fieldOf(table(), 4, "YearVik").isNull());
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FuelPage, MadeAfreshOnlyWhenTheQuestionIsAnsweredYes) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->TableVikPal.Edit();
  page->TableVikPal.FieldByName("YearVik").SetAsFloat(40);
  page->TableVikPal.Post();
  page->TableVikPal.Append();
  page->TableVikPal.FieldByName("TypePal").SetText("Пропан(т)");
  page->TableVikPal.Post();

  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  const rt::ui::BoxRequest& asked = boxes.boxes().back();
  EXPECT_EQ(asked.title, "Таблиця буде очищена!");
  EXPECT_EQ(asked.text, "Ви впевнені, що хочете переформувати цю таблицю?");
  EXPECT_EQ(asked.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(rowsOf(table()).size(), 12u);
  EXPECT_EQ(fieldOf(table(), 0, "YearVik"), num(40));

  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(fuelsOf(table()), kFuels);
  EXPECT_TRUE(fieldOf(table(), 0, "YearVik").isNull());
  EXPECT_TRUE(page->TableVikPal.Active());
  EXPECT_EQ(page->TableVikPal.RecordCount(), 11);
}

TEST_F(FuelPage, TheGridShowsItsDirectionsOfUseUnderOneBand) {
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->DBGrid1->columnCount(), 13);
  EXPECT_EQ(page->DBGrid1->bandSpan(4), std::make_pair(-1, -1));
  EXPECT_EQ(page->DBGrid1->bandSpan(5), std::make_pair(5, 12));
  EXPECT_EQ(page->DBGrid1->column(5).Band, "Направлення використання");
  EXPECT_EQ(page->DBGrid1->column(7).Title, "вироблення\nелектроенергії,\nКвт.год/рік:\nвсього");
  th::screenshot(page.get(), "fuel-page.png");
  // A table that cannot be opened leaves the page closed without a box.
  ASSERT_TRUE(page->ClosePage());
  folder.data.DozvilPath = dir.path() + "\\none";
  th::ScriptedDialogs boxes;
  EXPECT_FALSE(page->OpenPage());
  EXPECT_FALSE(page->TableVikPal.Active());
}

}  // namespace
}  // namespace prep
