// The salvo-emissions page: the durations in hours and minutes and the salvo
// formulas, the build of IST_Z_V.DBF and ISTZV.DB, the grid over both saved
// together (a row without its ISTZV row given one, a failed save leaving
// both tables as they were), the checks around a post, the pickers, the add
// from a source's emission totals with its parameters dialog, the
// recalculation and "Сформувати заново". The tables are read back by
// Python's dbf module and by pxlib.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/storedtext.h"
#include "prep/emissions/f_zalp.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_small.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

using rt::data::DataSetState;
using rt::tables::Value;
using testing::num;
using testing::rowsOf;
using testing::str;
namespace th = rt::ui::testing;

// --- the durations and the formulas ----------------------------------------------------

TEST(SalvoDuration, HoursAndMinutesGiveMinutes) {
  // The two digits after the point are minutes, also where the duration as
  // a double lies just under them (0.29, 0.57).
  const struct {
    double duration;
    long long minutes;
  } cases[] = {{0, 0},     {0.29, 29}, {0.57, 57},  {1.30, 90}, {2.00, 120},
               {0.5, 50},  {1.25, 85}, {0.01, 1},   {10.59, 659}, {4.07, 247}};
  for (const auto& c : cases) EXPECT_EQ(SalvoMinutes(c.duration), c.minutes) << c.duration;
}

TEST(SalvoDuration, TheFormulas) {
  // Multiplicity 2, ten salvos of half an hour, 1.5 g/s at 40 mg/m3.
  SalvoValues v = SalvoFormulas(1.5, 40, 2, 10, 0.5, false);
  EXPECT_DOUBLE_EQ(v.V_ZALP, 3);
  EXPECT_NEAR(v.V_Z_GOD, 3.0 * 10 * 50 * 60 / 1000000, 1e-15);
  EXPECT_NEAR(v.V_Z_GOD, 0.09, 1e-15);
  EXPECT_DOUBLE_EQ(v.V_Z_MG, 40);
  v = SalvoFormulas(1.5, 40, 2, 10, 0.5, true);
  EXPECT_DOUBLE_EQ(v.V_Z_MG, 80);
  // No multiplicity: nothing emitted, the concentration as it is unless
  // multiplied.
  v = SalvoFormulas(1.5, 40, 0, 10, 0.5, false);
  EXPECT_EQ(v.V_ZALP, 0);
  EXPECT_EQ(v.V_Z_GOD, 0);
  EXPECT_EQ(v.V_Z_MG, 40);
  EXPECT_EQ(SalvoFormulas(1.5, 40, 0, 10, 0.5, true).V_Z_MG, 0);
  // 0.29 h.mm is 29 minutes of 1 g/s once a year.
  EXPECT_NEAR(SalvoFormulas(1, 0, 1, 1, 0.29, false).V_Z_GOD, 29.0 * 60 / 1000000, 1e-15);
}

// --- the page ------------------------------------------------------------------------------

// A salvo emission as the companion product keeps it.
NamedValues salvo(double source, double subst, double period, double time, double zalp) {
  return {{"CITY", num(1)},        {"PROM_PL", num(1)},  {"Z_IST", num(source)}, {"SUBST", num(subst)},
          {"V_ZALP", num(zalp)},   {"PERIOD", num(period)}, {"TIME", num(time)},  {"V_Z_GOD", num(0.01)}};
}
NamedValues own(double source, double subst, double mg, double krat) {
  return {{"Z_IST", num(source)}, {"SUBST", num(subst)}, {"V_Z_MG", num(mg)}, {"KRAT", num(krat)}};
}

class SalvoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    rt::text::setFormatSettings({});
    testing::makeDirs(inst.program + "EmptyDbf");
    testing::makeLayoutTable(inst.program + "EmptyDbf/IST_Z_V.DBF", "IST_Z_V.DBF");
    testing::makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB",
                             {{{"ISTOCHN", num(1)}, {"NAME_IST", str(stored("Димова труба"))}},
                              {{"ISTOCHN", num(2)}, {"NAME_IST", str(stored("Зварювальний пост"))}}});
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB",
                             {{{"SUBST", num(301)}, {"NAME_SUBST", str(stored("Азоту діоксид"))}},
                              {{"SUBST", num(337)}, {"NAME_SUBST", str(stored("Вуглецю оксид"))}},
                              {{"SUBST", num(123)}, {"NAME_SUBST", str(stored("Заліза оксид"))}}});
    // The emission totals of the emissions page.
    const auto totals = [](double source, double subst, double vibr, double fc) {
      return NamedValues{{"ISTOCHN", num(source)}, {"SUBST", num(subst)}, {"VIBR_05", num(vibr)}, {"FC", num(fc)}};
    };
    testing::makeLayoutTable(folder.dozvil("VIBRS.DB"), "VIBRS.DB",
                             {totals(1, 301, 1.5, 40), totals(1, 337, 0.25, 12), totals(2, 123, 0.02, 3)});
    FormSelect = new TFormSelect();
    FormZalpInput = new TFormZalpInput();
    page = std::make_unique<TFormZalp>();
    FormZalp = page.get();
  }
  void TearDown() override {
    FormZalp = nullptr;
    page.reset();
    delete FormZalpInput;
    delete FormSelect;
    FormZalpInput = nullptr;
    FormSelect = nullptr;
  }

  static std::string stored(const std::string& text) { return common::EncodeStoredText(text); }
  std::string companion() const { return folder.path("IST_Z_V.DBF"); }
  std::string istzv() const { return folder.dozvil("ISTZV.DB"); }
  void companionRows(const std::vector<NamedValues>& rows) {
    testing::makeLayoutTable(companion(), "IST_Z_V.DBF", rows);
  }
  void ownRows(const std::vector<NamedValues>& rows) { testing::makeLayoutTable(istzv(), "ISTZV.DB", rows); }
  void open() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  rt::data::Query& grid() { return page->QueryZV; }
  rt::data::Field& field(const char* name) { return page->QueryZV.FieldByName(name); }
  // The rows of both tables as pxlib and Python's dbf module read them.
  std::string ownAsRead() const { return testing::pxlibRows(istzv()); }
  std::string companionColumn(const char* name) const { return testing::pythonDbfColumn(companion(), name); }
  void select(int row, const std::string& fieldName) { testing::selectCell(*page->DBGrid1, grid(), row, fieldName); }
  // The page open on the chimney's salvo of 337 (periodicity 20, its ISTZV
  // row beside it), the periodicity changed to 21 in the grid and not saved.
  void oneSalvoWithAnEdit() {
    companionRows({salvo(1, 337, 20, 0.3, 0.45)});
    ownRows({own(1, 337, 12, 1)});
    open();
    grid().Edit();
    field("PERIOD").SetAsFloat(21);
    grid().Post();
  }
  // The parameters dialog answered with these texts and "Прийняти".
  void parameters(th::ScriptedDialogs& boxes, const char* krat, const char* time, const char* period) {
    boxes->answerModal("FormZalpInput", [=](QWidget&) {
      FormZalpInput->EditKrat->setText(QString::fromUtf8(krat));
      FormZalpInput->EditTime->setText(QString::fromUtf8(time));
      FormZalpInput->EditPeriod->setText(QString::fromUtf8(period));
      th::press(FormZalpInput, "Button1");
    });
  }
  // The source picker answered with the source.
  void chooseSource(th::ScriptedDialogs& boxes, double source) {
    boxes->answerModal("FormSelect", [=, this](QWidget&) {
      EXPECT_TRUE(page->QueryIst.Locate("CODE", rt::data::Variant::real(source)));
      FormSelect->SetModalResult(rt::ui::mrOk);
    });
  }

  testing::TempDir dir;
  testing::Installation inst{dir};
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormZalp> page;
};

constexpr const char* kOwnHeader = "Z_IST:6:8,SUBST:6:8,V_Z_MG:6:8,KRAT:6:8,FL1:6:8,FL2:6:8,ST1:1:255,ST2:1:255";

TEST_F(SalvoPage, TheBuildSuppliesTheCompanionTableAndMakesISTZVOnce) {
  // No IST_Z_V.DBF: the empty template, and an empty ISTZV.DB.
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rt::tables::Table::readFields(companion()),
            rt::tables::Table::readFields(inst.program + "EmptyDbf/IST_Z_V.DBF"));
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n");
  // A missing ISTZV.DB gets the source and substance of each salvo emission.
  std::remove(istzv().c_str());
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(2, 123, 4, 1.3, 0.1)});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n1|301|0|0|0|0|NULL|NULL\n2|123|0|0|0|0|NULL|NULL\n");
  // An existing one stays as it is, whatever IST_Z_V.DBF holds.
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(2, 123, 4, 1.3, 0.1), salvo(2, 337, 1, 1, 1)});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(istzv()).size(), 2u);
}

TEST_F(SalvoPage, TheGridJoinsBothTablesWithTheNames) {
  companionRows({salvo(2, 123, 4, 1.3, 0.1), salvo(1, 337, 20, 0.3, 0.45), salvo(1, 301, 10, 0.5, 3), salvo(7, 999, 1, 1, 1)});
  ownRows({own(1, 301, 80, 2), own(2, 123, 3, 5)});
  open();
  ASSERT_EQ(grid().RecordCount(), 4);
  const struct {
    const char* source;
    const char* subst;
    const char* nameIst;
    const char* nameSubst;
    const char* mg;
    const char* time;
  } rows[] = {{"1", "301", "Димова труба", "Азоту діоксид", "80", "0,5"},
              {"1", "337", "Димова труба", "Вуглецю оксид", "", "0,3"},
              {"2", "123", "Зварювальний пост", "Заліза оксид", "3", "1,3"},
              {"7", "999", "", "", "", "1"}};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 0), rows[r].source);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 1), rows[r].nameIst);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 2), rows[r].subst);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 3), rows[r].nameSubst);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 5), rows[r].time);
    EXPECT_EQ(th::cellText(page.get(), "DBGrid1", r, 6), rows[r].mg);
  }
  const auto& cols = page->DBGrid1->Columns();
  std::vector<std::string> titles;
  for (const auto& c : cols) titles.push_back(c.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Код дж.", "Назва джерела", "Код р.", "Назва речовини", "Періодичн.",
                                              "Тривалість", "мг/м3", "Залп.вик.", "За рік", "(Кратність)^"}));
  for (int c = 0; c < 10; ++c) EXPECT_EQ(cols[static_cast<std::size_t>(c)].ReadOnly, c < 4) << c;
  EXPECT_EQ(cols[5].Band, "год,хв");
}

TEST_F(SalvoPage, ASaveWritesBothTablesAndGivesARowWithoutPartnerItsISTZVRow) {
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(1, 337, 20, 0.3, 0.45), salvo(2, 123, 4, 1.3, 0.1)});
  ownRows({own(1, 301, 80, 2)});  // 337 and 123 have no row here
  open();
  // A row without its ISTZV row deleted, another changed.
  grid().SetRecNo(3);
  grid().Delete();
  grid().SetRecNo(2);
  grid().Edit();
  field("KRAT").SetAsFloat(4);
  field("V_Z_MG").SetAsFloat(48);
  field("PERIOD").SetAsFloat(12);
  grid().Post();
  grid().SetRecNo(1);
  grid().Edit();
  field("TME").SetAsFloat(0.45);
  grid().Post();
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n1|301|80|2|0|0|NULL|NULL\n1|337|48|4|0|0|NULL|NULL\n");
  EXPECT_EQ(companionColumn("PERIOD"), "10\n12\n");
  EXPECT_EQ(companionColumn("TIME"), "0.45\n0.3\n");
  EXPECT_EQ(companionColumn("SUBST"), "301\n337\n");
  // The page opened again on what was saved.
  EXPECT_FALSE(grid().UpdatesPending());
  grid().SetRecNo(2);
  EXPECT_EQ(field("KRAT").AsFloat(), 4);
  // A deletion removes the row from both tables; Ctrl+S in the grid saves.
  page->show();
  grid().Delete();
  th::pressKey(page.get(), "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n1|301|80|2|0|0|NULL|NULL\n");
  EXPECT_EQ(companionColumn("SUBST"), "301\n");
}

TEST_F(SalvoPage, AFailedSaveLeavesBothTablesAsTheyWereAndTheEditsPending) {
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(1, 337, 20, 0.3, 0.45)});
  ownRows({own(1, 301, 80, 2), own(1, 337, 12, 1)});
  open();
  const std::string ownBefore = ownAsRead();
  // The first row's change is written first; the second row went from
  // IST_Z_V.DBF behind the page, so its change names no row.
  grid().SetRecNo(1);
  grid().Edit();
  field("KRAT").SetAsFloat(3);
  field("PERIOD").SetAsFloat(11);
  grid().Post();
  grid().SetRecNo(2);
  grid().Edit();
  field("KRAT").SetAsFloat(5);
  grid().Post();
  companionRows({salvo(1, 301, 10, 0.5, 3)});
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].text, "Update failed");
  EXPECT_EQ(ownAsRead(), ownBefore);
  EXPECT_EQ(companionColumn("PERIOD"), "10\n");
  EXPECT_EQ(companionColumn("SUBST"), "301\n");
  // Nothing of the edits is lost.
  EXPECT_TRUE(grid().UpdatesPending());
  grid().SetRecNo(1);
  EXPECT_EQ(field("KRAT").AsFloat(), 3);
  grid().SetRecNo(2);
  EXPECT_EQ(field("KRAT").AsFloat(), 5);
}

TEST_F(SalvoPage, TheChecksAroundAPost) {
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(1, 337, 20, 0.3, 0.45)});
  open();
  const struct {
    double source, subst;
    const char* message;
  } refused[] = {{0, 301, "Недопустимий код джерела викидиу"},
                 {-1, 301, "Недопустимий код джерела викидиу"},
                 {2, 0, "Недопустимий код речовини"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrOk);
    grid().Append();
    field("Z_IST").SetAsFloat(c.source);
    if (c.subst != 0) field("SUBST").SetAsFloat(c.subst);
    EXPECT_THROW(grid().Post(), rt::data::Abort);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
    EXPECT_EQ(boxes.boxes()[0].text, c.message);
    EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
    grid().Cancel();
  }
  // The same source and substance as another row: refused after the post.
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  grid().SetRecNo(2);
  grid().Edit();
  field("SUBST").SetAsFloat(301);
  grid().Post();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Дублікат по ключовим полям");
  EXPECT_FALSE(grid().UpdatesPending());
  grid().SetRecNo(2);
  EXPECT_EQ(field("SUBST").AsFloat(), 337);
}

TEST_F(SalvoPage, ThePickersSetTheCodeAndName) {
  open();
  page->show();
  // An empty grid: a pick starts a new row.
  select(0, "NAME_IST");
  th::ScriptedDialogs boxes;
  chooseSource(boxes, 2);
  page->DBGrid1DblClick();
  EXPECT_EQ(grid().State(), DataSetState::Insert);
  EXPECT_EQ(field("Z_IST").AsFloat(), 2);
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 1), "Зварювальний пост");
  EXPECT_FALSE(page->QueryIst.Active());
  select(0, "SUBST");
  boxes->answerModal("FormSelect", [&](QWidget&) {
    EXPECT_EQ(page->QuerySubst.RecordCount(), 3);
    page->QuerySubst.Last();
    FormSelect->SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid1DblClick();
  EXPECT_EQ(field("SUBST").AsFloat(), 337);
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 3), "Вуглецю оксид");
  // A cancelled pick changes nothing; another column shows no list.
  boxes->answerModal("FormSelect", rt::ui::mrCancel);
  page->DBGrid1DblClick();
  EXPECT_EQ(field("SUBST").AsFloat(), 337);
  select(0, "PERIOD");
  page->DBGrid1DblClick();
  EXPECT_EQ(boxes.boxes().size(), 3u);
  // The picked row saves into both tables.
  grid().Post();
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n2|337|0|0|0|0|NULL|NULL\n");
  EXPECT_EQ(companionColumn("Z_IST"), "2\n");
}

TEST_F(SalvoPage, AddingASourcesEmissions) {
  // The grid's edit is saved before the add.
  oneSalvoWithAnEdit();
  {
    th::ScriptedDialogs boxes;
    chooseSource(boxes, 1);
    parameters(boxes, "2", "0,5", "10");
    th::press(page.get(), "ButtonAddIst");
    EXPECT_EQ(boxes.boxes().size(), 2u);
  }
  // 337 was there and stays as it was; 301 is added with the formulas.
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n1|337|12|1|0|0|NULL|NULL\n1|301|40|2|0|0|NULL|NULL\n");
  EXPECT_EQ(companionColumn("SUBST"), "337\n301\n");
  EXPECT_EQ(companionColumn("PERIOD"), "21\n10\n");
  EXPECT_EQ(companionColumn("TIME"), "0.3\n0.5\n");
  EXPECT_EQ(companionColumn("V_ZALP"), "0.45\n3.0\n");
  EXPECT_EQ(companionColumn("V_Z_GOD"), "0.01\n0.09\n");
  EXPECT_EQ(companionColumn("CITY"), "1\nNone\n");
  EXPECT_TRUE(grid().Active());
  EXPECT_EQ(grid().RecordCount(), 2);
  // Ticked, with an empty multiplicity, on the other source: the
  // concentration times nothing.
  page->CheckBoxMg->setChecked(true);
  {
    th::ScriptedDialogs boxes;
    chooseSource(boxes, 2);
    parameters(boxes, "", "1,3", "4");
    th::press(page.get(), "ButtonAddIst");
  }
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) +
                             "\n1|337|12|1|0|0|NULL|NULL\n1|301|40|2|0|0|NULL|NULL\n2|123|0|0|0|0|NULL|NULL\n");
  EXPECT_EQ(companionColumn("V_ZALP"), "0.45\n3.0\n0.0\n");
}

TEST_F(SalvoPage, TheParametersDialogCancelledOrWrongLeavesThePageAsItWas) {
  oneSalvoWithAnEdit();
  {
    th::ScriptedDialogs boxes;
    chooseSource(boxes, 1);
    boxes->answerModal("FormZalpInput", rt::ui::mrCancel);
    th::press(page.get(), "ButtonAddIst");
  }
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(field("PERIOD").AsFloat(), 21);
  {
    th::ScriptedDialogs boxes;
    chooseSource(boxes, 1);
    parameters(boxes, "2", "півгодини", "10");
    boxes->answer(rt::ui::mrOk);
    th::press(page.get(), "ButtonAddIst");
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[2].title, "Помилка");
    EXPECT_EQ(boxes.boxes()[2].text, "Невірний формат даних");
    EXPECT_EQ(boxes.boxes()[2].icon, rt::ui::BoxIcon::None);
  }
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(companionColumn("PERIOD"), "20\n");
  EXPECT_EQ(rowsOf(istzv()).size(), 1u);
  // The dialog keeps its last texts.
  EXPECT_EQ(FormZalpInput->EditTime->text().toStdString(), "півгодини");
}

TEST_F(SalvoPage, RecalculatingARowFromItsTotals) {
  // 0.29 h.mm is 29 minutes; a row without totals gets nothing.
  companionRows({salvo(1, 301, 10, 0.29, 0), salvo(1, 999, 10, 0.5, 7), salvo(2, 123, 0, 0.5, 5)});
  ownRows({own(1, 301, 0, 2), own(1, 999, 9, 3), own(2, 123, 1, 2)});
  open();
  page->CheckBoxMg->setChecked(true);
  grid().SetRecNo(1);
  th::press(page.get(), "ButtonRecalc");
  EXPECT_DOUBLE_EQ(field("V_ZALP").AsFloat(), 3);
  EXPECT_NEAR(field("V_Z_GOD").AsFloat(), 3.0 * 10 * 29 * 60 / 1000000, 1e-15);
  EXPECT_DOUBLE_EQ(field("V_Z_MG").AsFloat(), 80);
  grid().SetRecNo(2);
  th::press(page.get(), "ButtonRecalc");
  EXPECT_EQ(field("V_ZALP").AsFloat(), 0);
  EXPECT_EQ(field("V_Z_GOD").AsFloat(), 0);
  EXPECT_EQ(field("V_Z_MG").AsFloat(), 0);
  // No periodicity: nothing happens.
  grid().SetRecNo(3);
  th::press(page.get(), "ButtonRecalc");
  EXPECT_EQ(field("V_ZALP").AsFloat(), 5);
  EXPECT_EQ(grid().State(), DataSetState::Browse);
  // The recalculated rows are saved like hand edits.
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(companionColumn("V_ZALP"), "3.0\n0.0\n5.0\n");
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) +
                             "\n1|301|80|2|0|0|NULL|NULL\n1|999|0|3|0|0|NULL|NULL\n2|123|1|2|0|0|NULL|NULL\n");
}

TEST_F(SalvoPage, RebuildingKeepsTheRowsAndGivesEachItsISTZVRow) {
  companionRows({salvo(1, 301, 10, 0.5, 3), salvo(1, 337, 20, 0.3, 0.45), salvo(2, 123, 4, 1.3, 0.1)});
  testing::makeLayoutTable(istzv(), "ISTZV.DB",
                           {own(1, 301, 80, 2),
                            {{"Z_IST", num(1)}, {"SUBST", num(337)}, {"KRAT", num(1)}, {"FL1", num(7)},
                             {"ST1", str("запис")}},
                            own(5, 5, 5, 5)});  // 2/123 has no row, 5/5 no salvo emission
  open();
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), "BitBtn2");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Таблиця буде переформована!");
    EXPECT_EQ(boxes.boxes()[0].text,
              "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
              "Ні - заново сформувати таблицю");
    EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::None);
  }
  EXPECT_EQ(companionColumn("SUBST"), "301\n337\n123\n");
  EXPECT_EQ(companionColumn("TIME"), "0.5\n0.3\n1.3\n");
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) +
                             "\n1|301|80|2|0|0|NULL|NULL\n1|337|0|1|7|0|запис|NULL\n2|123|0|0|0|0|NULL|NULL\n");
  EXPECT_EQ(grid().RecordCount(), 3);
  // No: both tables end empty.
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrNo);
    th::press(page.get(), "BitBtn2");
  }
  EXPECT_EQ(companionColumn("SUBST"), "");
  EXPECT_EQ(ownAsRead(), std::string(kOwnHeader) + "\n");
  EXPECT_EQ(grid().RecordCount(), 0);
  EXPECT_TRUE(grid().Active());
}

}  // namespace
}  // namespace prep
