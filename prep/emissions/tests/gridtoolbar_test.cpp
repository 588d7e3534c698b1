// The grid-editing toolbar, on the emission-sources page: the filter text
// of the filter dialog's rows, the scope and its copy and paste commands,
// paste and clear in every scope, the fill by rules in every scope, the
// row commands; and the differences of the sources-of-release and
// gas-cleaning grids (labels by column position, the flag raised by a
// column paste, key fields never cleared, the refused filter's box).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

#include "prep/emissions/tests/fillfixture.h"
#include "prep/emissions/tests/istfixture.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"

namespace prep {
namespace {

using rt::data::DataSetState;
using rt::tables::Value;
using testing::companionSource;
using testing::num;
using testing::rowsOf;
using testing::str;
namespace th = rt::ui::testing;

// --- the filter text ---------------------------------------------------------------

TEST(FilterText, TheDialogsRowsBecomeTheGridsFilter) {
  const std::vector<std::string> labels = {"Тип", "Висота", "X1", "Температура", "Діаметр", "Вентсистема", "Кількість"};
  const std::vector<std::string> fields = {"MODEL", "L", "X_1", "T", "ND", "VENT", "QUON_PUS"};
  struct Case {
    std::vector<FilterCondition> rows;
    const char* filter;
  };
  const Case cases[] = {
      {{{"Тип", "$=444 | $=666"}, {"Висота", ">10"}}, "(MODEL=444 OR MODEL=666) AND (L>10)"},
      {{{"Температура", "($>5) | ($<2)"}, {"Діаметр", ">0.5"}}, "((T>5)OR(T<2)) AND (ND>0.5)"},
      {{{"X1", "$ > 5"}}, "(X_1 > 5)"},
      {{{"X1", "> 5"}}, "(X_1> 5)"},
      {{{"Кількість", "<10"}}, "(QUON_PUS<10)"},
      // A constraint that names its field gets it put in front all the same.
      {{{"Вентсистема", "(VENT=0) | (VENT=1)"}}, "(VENT(VENT=0)OR(VENT=1))"},
      {{{"Вентсистема", "($=0) | ($=1)"}}, "((VENT=0)OR(VENT=1))"},
      // Blanks around brackets go, however many; "&" is AND.
      {{{"Висота", "($>1)   &   ($<9)"}}, "((L>1)AND(L<9))"},
      // Labels in other letter case count; unknown labels and empty
      // constraints are left out.
      {{{"висота", "=3"}, {"Глибина", "=1"}, {"Тип", ""}}, "(L=3)"},
      {{{"Тип", ""}, {"", ">1"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildFilterText(c.rows, labels, fields), c.filter);
}

// --- the toolbar on the sources page ------------------------------------------------------

class Toolbar : public testing::SourcesPageTest {
 protected:
  void SetUp() override {
    SourcesPageTest::SetUp();
    threeSources();
    open();
    page->SetupFilterFields();
    page->show();
    th::processEvents();
  }
  GridToolbar& tools() { return *page->Tools; }
  void scope(const char* button) { th::press(page.get(), button); }
  // Every value of one field in the grid, as text.
  std::vector<std::string> column(const char* name) {
    std::vector<std::string> out;
    auto& f = field(name);
    for (int r = 0; r < grid().RecordCount(); ++r) {
      const Value v = grid().RowValue(r, f);
      out.push_back(v.isNull() ? "-" : v.kind() == rt::tables::ValueKind::String ? v.asString() : std::to_string(v.asFloat()));
    }
    return out;
  }
  void filterBy(const std::string& text) {
    grid().SetFilter(text);
    grid().SetFiltered(true);
  }
};

TEST_F(Toolbar, EnteringThePageSetsUpTheFilterDialog) {
  EXPECT_EQ(FormFilterAdv->fieldCaptions().size(), 18u);
  EXPECT_EQ(FormFilterAdv->fieldCaptions().front(), "№ Джерела");
  EXPECT_EQ(FormFilterAdv->fieldCaptions()[3], "Клас небезпеки");
  EXPECT_EQ(FormFilterAdv->fieldCaptions().back(), "Температура");
  std::vector<std::string> rows;
  for (FormFilterAdv->DS.First(); !FormFilterAdv->DS.Eof(); FormFilterAdv->DS.Next()) {
    rows.push_back(FormFilterAdv->DS.FieldByName("FieldName").AsString());
    EXPECT_TRUE(FormFilterAdv->DS.FieldByName("Constraint").IsNull());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"№ Джерела", "Організоване", "Основне"}));
  // The coordinates set shows; the flow parameters are hidden, the
  // diameter is in both.
  const auto& cols = page->DBGrid1->Columns();
  EXPECT_TRUE(cols[12].Visible);
  EXPECT_TRUE(cols[13].Visible);
  EXPECT_FALSE(cols[14].Visible);
  EXPECT_FALSE(cols[25].Visible);
  // The user's choice stays on entering again.
  th::press(page.get(), "SpeedButtonParams");
  page->resize(1100, 300);
  th::screenshot(page.get(), "sources-page-flow.png");
  EXPECT_FALSE(cols[2].Visible);
  EXPECT_TRUE(cols[25].Visible);
  page->SetupFilterFields();
  EXPECT_FALSE(cols[12].Visible);
  EXPECT_TRUE(page->SpeedButtonParams->isChecked());
  th::press(page.get(), "PPColsDimensions");
  EXPECT_TRUE(cols[2].Visible);
  EXPECT_TRUE(page->SpeedButtonDimensions->isChecked());
  page->resize(1100, 420);
  th::screenshot(page.get(), "sources-page.png");
}

TEST_F(Toolbar, TheTableScopeDisablesCopyAndPaste) {
  EXPECT_TRUE(tools().SpeedButtonCell->isChecked());
  for (const char* b : {"SpeedButtonTab", "SpeedButtonRow", "PPObjectTab", "PPObjectCol"}) {
    scope(b);
    const bool table = std::string(b).find("Tab") != std::string::npos;
    EXPECT_EQ(tools().SpeedButtonCopy->isEnabled(), !table) << b;
    EXPECT_EQ(tools().SpeedButtonPaste->isEnabled(), !table) << b;
    EXPECT_EQ(tools().PPCopy->isEnabled(), !table) << b;
    EXPECT_EQ(tools().PPPaste->isEnabled(), !table) << b;
  }
  EXPECT_EQ(tools().Scope(), EditScope::Column);
  EXPECT_TRUE(tools().SpeedButtonCol->isChecked());
  EXPECT_EQ(rt::ui::us(tools().PPObject->menuAction()->text()), "Стовпчик");
  // Opening the popup shows the scope and the filter as they are.
  tools().SpeedButtonFilter->setChecked(true);
  tools().PopupMenuCtrlsPopup();
  EXPECT_TRUE(tools().PPObjectCol->isChecked());
  EXPECT_TRUE(tools().PPFilter->isChecked());
  EXPECT_TRUE(page->PPColsDimensions->isChecked());
  tools().SpeedButtonFilter->setChecked(false);
}

// The filter built from the dialog's rows; a text the data set refuses is
// reported and leaves the grid unfiltered; a dialog not accepted puts the
// button up.
TEST_F(Toolbar, TheFilterOfTheDialogsRows) {
  th::ScriptedDialogs boxes;
  auto& ds = FormFilterAdv->DS;
  const auto constraint = [&](const char* label, const char* text) {
    ds.Append();
    ds.FieldByName("FieldName").SetAsString(label);
    ds.FieldByName("Constraint").SetAsString(text);
    ds.Post();
  };
  constraint("тип", "$=444 | $=555");
  constraint("Висота", ">6");
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(grid().Filter(), "(MODEL=444 OR MODEL=555) AND (L>6)");
  EXPECT_TRUE(grid().Filtered());
  EXPECT_EQ(grid().RecordCount(), 1);
  EXPECT_TRUE(tools().FilterOn());

  th::press(page.get(), "SpeedButtonFilter");  // up
  EXPECT_FALSE(grid().Filtered());
  EXPECT_EQ(grid().Filter(), "");
  EXPECT_EQ(grid().RecordCount(), 3);

  constraint("Назва", "= 'Естакада");
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk).answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(boxes.boxes().back().text, "Помилка у фільтрі");
  EXPECT_EQ(boxes.boxes().back().title, "Не вдалося встановити фільтр");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_FALSE(grid().Filtered());
  EXPECT_EQ(grid().Filter(), "");
  EXPECT_FALSE(tools().SpeedButtonFilter->isChecked());

  // Only empty constraints: the filter is on with no text, every row passes.
  page->SetupFilterFields();
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_TRUE(grid().Filtered());
  EXPECT_EQ(grid().Filter(), "");
  EXPECT_EQ(grid().RecordCount(), 3);
  th::press(page.get(), "SpeedButtonFilter");

  // The popup item turns the button over; a dialog closed otherwise leaves
  // the grid as it was.
  filterBy("ISTOCHN = 1");
  boxes->answerModal("FormFilterAdv", rt::ui::mrCancel);
  th::press(page.get(), "PPFilter");
  EXPECT_FALSE(tools().SpeedButtonFilter->isChecked());
  EXPECT_EQ(grid().Filter(), "ISTOCHN = 1");
}

// Copy of a cell puts its stored value on the clipboard: a number in its
// general form, a name in its stored form; pasting gives the same value.
TEST_F(Toolbar, ACellCopiedAndPastedKeepsItsValue) {
  th::ScriptedDialogs boxes;
  th::press(page.get(), "SpeedButtonParams");
  select(0, "NSPEED");
  th::press(page.get(), "SpeedButtonCopy");
  const double speed = field("NSPEED").AsFloat();
  EXPECT_EQ(rt::ui::clipboardText(), rt::text::floatToStr(speed));
  EXPECT_NE(rt::ui::clipboardText().find(','), std::string::npos);
  EXPECT_EQ(tools().CopyMode, CopyCell);
  select(1, "ND");
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(grid().State(), DataSetState::Edit);
  EXPECT_NEAR(field("ND").AsFloat(), speed, std::abs(speed) * 1e-14);
  grid().Post();
  th::press(page.get(), "SpeedButtonDimensions");

  select(2, "NAME_IST");
  th::press(page.get(), "SpeedButtonCopy");
  EXPECT_EQ(rt::ui::clipboardText(), "Склад вугўлля");
  select(0, "NAME_IST");
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(field("NAME_IST").AsString(), "Склад вугўлля");
  EXPECT_EQ(field("NAME_IST").Text(), "Склад вугілля");
  grid().Post();

  // Text that is no number, into a number.
  rt::ui::setClipboardText("шість");
  select(0, "L");
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Помилка при вставці");
  EXPECT_EQ(boxes.boxes().back().title, "Невірна операція");
  EXPECT_EQ(field("L").AsFloat(), 6);
  grid().Cancel();
  // A clipboard without text pastes nothing.
  QGuiApplication::clipboard()->clear();
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(grid().State(), DataSetState::Browse);
}

// A copied column pastes into a cell (its value in the same row) and into a
// column (row by row); a copied row into a row, leaving the number alone.
TEST_F(Toolbar, ColumnsAndRowsPastedFromWhatWasCopied) {
  th::ScriptedDialogs boxes;
  select(0, "X_1");
  scope("SpeedButtonCol");
  th::press(page.get(), "SpeedButtonCopy");
  EXPECT_EQ(tools().CopyMode, CopyColumn);
  EXPECT_EQ(tools().CopiedFieldName, "X_1");
  select(1, "Y_1");
  scope("SpeedButtonCell");
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(field("Y_1").AsFloat(), 20);
  grid().Cancel();

  scope("SpeedButtonCol");
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете заповнити цей стовпчик значеннями з іншого стовпчика?");
  EXPECT_EQ(boxes.boxes().back().title, "Увага!");
  EXPECT_EQ(column("Y_1"), (std::vector<std::string>{"20.000000", "40.000000", "60.000000"}));
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(column("Y_1"), (std::vector<std::string>{"10.000000", "20.000000", "30.000000"}));
  EXPECT_EQ(grid().RecNo(), 1);
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_FALSE(FormProgress->Visible());

  // A row: refused while a cell or a column was copied last.
  scope("SpeedButtonRow");
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Не допускається заповнити рядок значеннями зі стовпчика");
  EXPECT_EQ(boxes.boxes().back().title, "Невірна операція");
  tools().CopyMode = CopyCell;
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Не допускається заповнити рядок одним значенням");

  select(2, "NAME_IST");
  th::press(page.get(), "SpeedButtonCopy");
  EXPECT_EQ(tools().CopyMode, CopyRow);
  select(0, "L");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете заповнити цей рядок значеннями з іншого рядка?");
  EXPECT_EQ(grid().RecNo(), 1);
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 1);
  EXPECT_EQ(field("NAME_IST").AsString(), "Склад вугўлля");
  EXPECT_EQ(field("MODEL").AsFloat(), 30);
  EXPECT_TRUE(field("ND").IsNull());  // empty values too
  EXPECT_EQ(field("TYPE_IST").AsString(), "Н");
  grid().Post();

  // A copied row pastes one field into a cell, and into a column.
  scope("SpeedButtonCell");
  select(1, "KLASS");
  grid().Edit();
  field("KLASS").SetAsFloat(4);
  grid().Post();
  scope("SpeedButtonRow");
  th::press(page.get(), "SpeedButtonCopy");
  scope("SpeedButtonCol");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете заповнити цей стовпчик значеннями з відповідного стовпчика іншого рядка?");
  EXPECT_EQ(column("KLASS"), (std::vector<std::string>{"4.000000", "4.000000", "4.000000"}));

  // Saving reopens the grid: the remembered row is gone.
  page->SaveChanges();
  scope("SpeedButtonCell");
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes().back().text, "Помилка при вставці");
  EXPECT_EQ(grid().State(), DataSetState::Browse);
}

// A column paste passes every row through the page's checks: a refused row
// says so and stays as it was, the others take the value.
TEST_F(Toolbar, AColumnPasteKeepsThePagesChecks) {
  th::ScriptedDialogs boxes;
  rt::ui::setClipboardText("0");
  select(0, "ISTOCHN");
  scope("SpeedButtonCol");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk).answer(rt::ui::mrOk).answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете заповнити цей стовпчик одним значенням з буферу?");
  for (std::size_t b = 1; b < 4; ++b) EXPECT_EQ(boxes.boxes()[b].text, "Недопустимий код джерела викиду");
  EXPECT_EQ(column("ISTOCHN"), (std::vector<std::string>{"1.000000", "2.000000", "3.000000"}));
  EXPECT_FALSE(page->ChecksSuspended);
  rt::ui::setClipboardText("12,5");
  select(0, "L");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(column("L"), (std::vector<std::string>{"12.500000", "12.500000", "12.500000"}));
}

// Clearing: a cell; a row and the table but for the number; a column of
// the filtered rows in the grid; a column of the table itself, after the
// offer to save what was not saved yet.
TEST_F(Toolbar, ClearingInEveryScope) {
  th::ScriptedDialogs boxes;
  select(0, "X_1");
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_TRUE(field("X_1").IsNull());
  EXPECT_EQ(grid().State(), DataSetState::Edit);
  grid().Cancel();

  scope("SpeedButtonRow");
  select(1, "X_1");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете ОЧИСТИТИ цей рядок? Усі дані у ньому будуть видалені!");
  EXPECT_EQ(grid().State(), DataSetState::Browse);
  for (int i = 1; i < grid().FieldCount(); ++i) EXPECT_TRUE(grid().Fields(i).IsNull()) << grid().Fields(i).FieldName();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 2);

  // The filtered rows, in the grid's cache.
  filterBy("ISTOCHN <> 2");
  scope("SpeedButtonCol");
  select(0, "L");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете ОЧИСТИТИ цей стовпчик? Усі дані у ньому будуть видалені!");
  EXPECT_EQ(column("L"), (std::vector<std::string>{"-", "-"}));
  EXPECT_TRUE(grid().Filtered());
  EXPECT_FALSE(page->ChecksSuspended);
  EXPECT_EQ(saved(0, "L"), num(6));
  grid().SetFiltered(false);
  EXPECT_EQ(column("L"), (std::vector<std::string>{"-", "-", "-"}));

  // The table itself: what is not saved is saved first on Yes...
  select(0, "X_1");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(boxes.boxes().back().title, "Увага!");
  EXPECT_EQ(boxes.boxes().back().text,
            "Зміни в таблиці ще не збережено. Зберегти їх перед цією дією?\n\nТак - зберегти зміни,\n"
            "Ні - продовжити, відмовившись від змін");
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  EXPECT_TRUE(saved(0, "L").isNull());
  EXPECT_TRUE(saved(1, "NAME_IST").isNull());
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(saved(r, "X_1").isNull());
  EXPECT_TRUE(grid().Active());
  EXPECT_FALSE(page->TabIstochn.Active());
  // ... dropped on No, and Cancel changes nothing.
  select(0, "Y_1");
  grid().Edit();
  field("NAME_IST").SetText("Не збережено");
  grid().Post();
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrCancel);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(saved(0, "Y_1"), num(20));
  EXPECT_TRUE(grid().UpdatesPending());
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(column("Y_1"), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_EQ(saved(0, "NAME_IST"), str("Димова труба"));
  EXPECT_FALSE(grid().UpdatesPending());

  // The whole table keeps only the numbers.
  scope("SpeedButtonTab");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете ОЧИСТИТИ значення з усієї таблиці? Усі дані крім ключових полів будуть видалені!");
  for (const auto& row : rowsOf(ist())) {
    EXPECT_FALSE(row[0].isNull());
    for (std::size_t i = 1; i < row.size(); ++i) EXPECT_TRUE(row[i].isNull());
  }
}

constexpr const char* kColumnQuestion =
    "Ви впевнені, що хочете оновити всі значення цього стовпчика?\r\nТак - оновити всі значення,\r\nНі - оновити тільки "
    "порожні клітинки";

// The fill by rules: the number is never filled; the companion-copied
// fields come from the companion source, BASE_IST is "Н", the others come
// from the rules; No fills only empty cells, Cancel nothing.
TEST_F(Toolbar, FillByRulesInTheCellAndColumnScope) {
  th::ScriptedDialogs boxes;
  // The companion's name and site changed since the build.
  {
    auto t = rt::tables::Table::open(rt::os::resolvePath(kaldor()), rt::tables::OpenMode::ReadWrite);
    auto r = t->read(0);
    r[static_cast<std::size_t>(t->fieldIndex("NAME_IST"))] = str("Нова назва");
    t->update(0, r);
  }
  select(0, "ISTOCHN");
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(grid().State(), DataSetState::Browse);
  scope("SpeedButtonCol");
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_TRUE(boxes.boxes().empty());

  scope("SpeedButtonCell");
  select(0, "NAME_IST");
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("NAME_IST").AsString(), "Нова назва");
  grid().Post();
  // A source the companion does not have keeps its name.
  grid().Append();
  field("NAME_IST").SetText("Без пари");
  grid().Post();
  select(3, "NAME_IST");
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("NAME_IST").Text(), "Без пари");
  grid().Delete();
  // BASE_IST without the rules.
  select(1, "BASE_IST");
  grid().Edit();
  field("BASE_IST").SetAsString("О");
  grid().Post();
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("BASE_IST").AsString(), "Н");
  grid().Post();
  // A field of the rules, by its own rules: the angle of the area source
  // (the whole-row build leaves it waiting for the model).
  select(2, "ANGLE");
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(field("ANGLE").AsFloat(), 30);
  EXPECT_FALSE(page->QueryTabIstochn.Active());

  // The column of the flow, with some cells empty: No fills those only.
  grid().First();
  grid().Edit();
  field("NRASHOD").SetAsFloat(99);
  grid().Post();
  grid().Next();
  grid().Edit();
  field("NRASHOD").Clear();
  grid().Post();
  filterBy("ISTOCHN < 3");  // the grid's rows, in its cache
  th::press(page.get(), "SpeedButtonParams");
  scope("SpeedButtonCol");
  select(0, "NRASHOD");
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes().back().text, kColumnQuestion);
  EXPECT_EQ(boxes.boxes().back().title, "Увага!");
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  EXPECT_EQ(column("NRASHOD"), (std::vector<std::string>{"99.000000", "-"}));
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(column("NRASHOD"), (std::vector<std::string>{"99.000000", "0.000000"}));
  EXPECT_FALSE(page->ChecksSuspended);
  EXPECT_TRUE(grid().Filtered());
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(column("NRASHOD"), (std::vector<std::string>{"4.200000", "0.000000"}));
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_FALSE(FormProgress->Visible());
}

// The row and the table: the companion-copied fields first, then every
// rule; the table without a filter is written at once.
TEST_F(Toolbar, FillByRulesInTheRowAndTableScope) {
  th::ScriptedDialogs boxes;
  scope("SpeedButtonRow");
  select(0, "NAME_IST");
  grid().Edit();
  field("ND").Clear();
  field("NAME_IST").Clear();
  field("KLASS").SetAsFloat(5);
  field("BASE_IST").SetAsString("О");
  grid().Post();
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете оновити всі значення цього рядка?\r\nТак - оновити всі значення,\r\nНі - оновити "
            "тільки порожні клітинки");
  grid().CheckBrowseMode();
  EXPECT_EQ(field("NAME_IST").Text(), "Димова труба");
  EXPECT_EQ(field("ND").AsFloat(), 0.8);
  EXPECT_EQ(field("KLASS").AsFloat(), 5);  // not empty: kept
  EXPECT_EQ(field("BASE_IST").AsString(), "О");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  grid().CheckBrowseMode();
  EXPECT_EQ(field("KLASS").AsFloat(), 2);
  EXPECT_EQ(field("BASE_IST").AsString(), "Н");
  page->SaveChanges();

  // The table itself, every value anew.
  {
    auto t = rt::tables::Table::open(rt::os::resolvePath(ist()), rt::tables::OpenMode::ReadWrite);
    for (int64_t i = 0; i < t->recordCount(); ++i) {
      auto r = t->read(i);
      r[static_cast<std::size_t>(t->fieldIndex("T"))] = num(1000);
      r[static_cast<std::size_t>(t->fieldIndex("X_1"))] = num(-1);
      t->update(i, r);
    }
  }
  page->OpenPage();
  scope("SpeedButtonTab");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете оновити всі значення цієї таблиці?\r\nТак - оновити всі значення,\r\nНі - оновити "
            "тільки порожні клітинки");
  EXPECT_EQ(saved(0, "T"), num(140));
  EXPECT_EQ(saved(0, "X_1"), num(10));
  EXPECT_EQ(saved(2, "X_1"), num(30));
  EXPECT_EQ(saved(2, "TYPE_IST"), str("Н"));
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_TRUE(grid().Active());
  EXPECT_FALSE(page->QueryTabIstochn.Active());
  EXPECT_FALSE(page->TabIstochn.Active());
}

TEST_F(Toolbar, RowCommandsOfThePopup) {
  th::ScriptedDialogs boxes;
  th::press(page.get(), "PPRowOpLast");
  EXPECT_EQ(grid().RecNo(), 3);
  th::press(page.get(), "PPRowOpFirst");
  EXPECT_EQ(grid().RecNo(), 1);
  th::press(page.get(), "PPRowOpAppend");
  EXPECT_EQ(grid().State(), DataSetState::Insert);
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 4);
  grid().Post();
  EXPECT_EQ(grid().RecordCount(), 4);
  th::press(page.get(), "PPRowOpInsert");
  EXPECT_EQ(grid().State(), DataSetState::Insert);
  grid().Cancel();
  th::press(page.get(), "PPRowOpDelete");  // without a question
  EXPECT_EQ(grid().RecordCount(), 3);
  EXPECT_TRUE(boxes.boxes().empty());
}

// --- the toolbar of the sources-of-release and gas-cleaning grids ------------------------------

// Their labels stand for the grid's columns by position, a column paste
// raises the page's flag, the clears never empty a key field, and a
// refused filter has the other box.
TEST_F(Toolbar, TheOtherGridsDifferInTheirSetup) {
  th::ScriptedDialogs boxes;
  bool filling = false;
  bool seenFilling = false;
  grid().BeforePost = [&](rt::data::DataSet&) { seenFilling = seenFilling || filling; };
  GridToolbar other(page.get(), {.page = page.get(),
                                 .grid = page->DBGrid1,
                                 .stored = &page->TabIstochn,
                                 .storedFolder = DataFolder::Dozvil,
                                 .leadingFields = 2,
                                 .storedLeadingFields = 2,
                                 .keyFields = {"TYPE_IST"},
                                 .checksOff = &filling,
                                 .pasteRaisesFlag = true,
                                 .filterLabels = {"№ джерела", "Назва", "Проммайданчик"},
                                 .filterFields = {},
                                 .filterRows = {"№ джерела"},
                                 .refusedText = "Не вдалося встановити фільтр",
                                 .refusedTitle = "Помилка у фільтрі",
                                 .renew = {},
                                 .storedChanged = {},
                                 .suffix = "2"});
  EXPECT_EQ(other.PanelCtrls->objectName(), "PanelCtrls2");
  EXPECT_EQ(other.SpeedButtonCell->objectName(), "SpeedButtonCell2");
  other.SetupFilterFields();
  EXPECT_EQ(FormFilterAdv->fieldCaptions(), (std::vector<std::string>{"№ джерела", "Назва", "Проммайданчик"}));
  auto& ds = FormFilterAdv->DS;
  ds.First();
  ds.Edit();
  ds.FieldByName("Constraint").SetAsString(">1");
  ds.Post();
  ds.Append();
  ds.FieldByName("FieldName").SetAsString("Проммайданчик");  // the grid's third column: PROM_PL
  ds.FieldByName("Constraint").SetAsString("=1");
  ds.Post();
  other.SpeedButtonFilter->setChecked(true);
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  other.SpeedButtonFilterClick();
  EXPECT_EQ(grid().Filter(), "(ISTOCHN>1) AND (PROM_PL=1)");
  EXPECT_EQ(grid().RecordCount(), 2);

  // A column paste with the flag raised.
  rt::ui::setClipboardText("7");
  select(0, "KLASS");
  other.PPObjectColClick();
  boxes->answer(rt::ui::mrYes);
  other.SpeedButtonPasteClick();
  EXPECT_TRUE(seenFilling);
  EXPECT_FALSE(filling);
  EXPECT_EQ(column("KLASS"), (std::vector<std::string>{"7.000000", "7.000000"}));

  // A row clear keeps the two leading fields of the data set (ISTOCHN,
  // PROM_PL) and the key.
  other.PPObjectRowClick();
  boxes->answer(rt::ui::mrYes);
  other.SpeedButtonClearClick();
  EXPECT_EQ(field("ISTOCHN").AsFloat(), 2);
  EXPECT_EQ(field("PROM_PL").AsFloat(), 1);
  EXPECT_EQ(field("TYPE_IST").AsString(), "О");
  EXPECT_TRUE(field("NAME_IST").IsNull());
  EXPECT_TRUE(field("KLASS").IsNull());

  // A refused filter.
  ds.Append();
  ds.FieldByName("FieldName").SetAsString("Назва");
  ds.FieldByName("Constraint").SetAsString("(");
  ds.Post();
  other.SpeedButtonFilter->setChecked(false);
  other.SpeedButtonFilterClick();
  other.SpeedButtonFilter->setChecked(true);
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk).answer(rt::ui::mrOk);
  other.SpeedButtonFilterClick();
  EXPECT_EQ(boxes.boxes().back().text, "Не вдалося встановити фільтр");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка у фільтрі");
  EXPECT_FALSE(grid().Filtered());
  grid().BeforePost = {};
}

}  // namespace
}  // namespace prep
