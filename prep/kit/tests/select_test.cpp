// The pick-from-list dialog with its type-ahead search, the lent grid, and
// the production-branch picker over a small classifier.
#include <gtest/gtest.h>

#include <QTest>

#include "prep/kit/dat.h"
#include "prep/kit/f_ind.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::data::DataSource;

// A list of codes and names in a dBase file, opened as a table.
void fill(rt::data::Table& ds, const std::string& folder, const std::vector<std::pair<const char*, const char*>>& rows) {
  // The file is written before the table is opened on it, because Open needs it on disk. Records
  // keep the order of the given rows, and the tests rely on that order when they expect the first
  // match.
  const std::string path = folder + "/LIST.DBF";
  std::vector<tb::Record> records;
  for (auto [code, name] : rows) records.push_back({tb::Value::string(code), tb::Value::string(name)});
  testing::makeTable(path, {{"CODE", tb::FieldType::String, 10, 0}, {"NAME", tb::FieldType::String, 60, 0}}, records);
  ds.SetDatabaseName(folder);
  ds.SetTableName("LIST.DBF");
  ds.Open();
}

// As a member, this runs its constructor in declaration order, so placing it ahead of the widgets
// starts the Qt application before the first widget is built. Qt aborts when a widget is made
// without an application.
struct AppFirst {
  AppFirst() { th::app(); }
};

// The order of the members matters. The application comes before the form, the folder before the
// table, and the table before the source that points at it. Destruction runs the other way, so the
// form goes first and the folder outlives the table.
struct SelectFixture : ::testing::Test {
  AppFirst app;
  testing::TempDir dir;
  rt::data::Table list;
  DataSource source{&list};
  TFormSelect form;
  void type(const char* keys) {
    // The keys go through QString because a Cyrillic letter takes two bytes in UTF-8, and stepping
    // over the raw bytes would split it. Each character gets its own call, as separate key presses
    // would, so the search text grows letter by letter.
    for (QChar c : QString::fromUtf8(keys)) {
      QString k(c);
      form.DBGridSelectKeyPress(*form.DBGridSelect, k);
    }
  }
  std::string current() { return list.FieldByName("NAME").AsString(); }
};

TEST_F(SelectFixture, TypeAheadFindsThePrefixInAnyCaseAndDropsAMiss) {
  // The names are deliberately unsorted and in mixed case. "вуглецю оксид" stands before "Ваналію
  // пентоксид" and "Вуглеводні", so one letter "в" finds the second row, and it takes "вуглев" to
  // reach the fourth.
  fill(list, dir.path(), {{"0301", "Азоту діоксид"}, {"0337", "вуглецю оксид"}, {"0330", "Ваналію пентоксид"},
              {"2902", "Вуглеводні"}, {"0123", "Ўнший"}});
  form.SetDataSource(&source);
  // The search works on the selected column, so NAME (index 1) is chosen before typing.
  form.DBGridSelect->SetSelectedIndex(1);
  type("ВУ");
  EXPECT_EQ(current(), "вуглецю оксид");
  EXPECT_EQ(form.Search.Text, "ВУ");
  type("гЛ");
  EXPECT_EQ(current(), "вуглецю оксид");  // "вугл" still the first match
  type("е");
  EXPECT_EQ(current(), "вуглецю оксид");
  type("в");  // "вуглев" matches the fourth row
  EXPECT_EQ(current(), "Вуглеводні");
  type("x");  // nothing: the row stays, the letter is forgotten
  EXPECT_EQ(current(), "Вуглеводні");
  // The text keeps the case as typed although matching ignores it. It holds six letters here, the
  // missed "x" not among them, so the five backspaces below leave one.
  EXPECT_EQ(form.Search.Text, "ВУгЛев");
  // Each backspace searches again with the shorter text; the last one, down
  // to nothing, leaves the row where the text "В" found it.
  type("\b\b\b\b\b");
  EXPECT_EQ(form.Search.Text, "В");
  EXPECT_EQ(current(), "вуглецю оксид");
  // The first backspace empties the text and the second meets an empty one, which must change
  // neither the text nor the row.
  type("\b\b");
  EXPECT_EQ(form.Search.Text, "");
  EXPECT_EQ(current(), "вуглецю оксид");
  // The stored text: і is stored as ў, so only ў finds it.
  type("І");
  EXPECT_EQ(current(), "вуглецю оксид");
  type("ў");
  EXPECT_EQ(current(), "Ўнший");

  // Another column starts a new text.
  form.DBGridSelect->SetSelectedIndex(0);
  // Both "0" and "03" match 0301 first. Adding "3" makes "033", which 0301 no longer fits, and
  // 0337 answers before 0330 because it stands earlier in the file, not because of its value.
  type("03");
  EXPECT_EQ(form.Search.Text, "03");
  EXPECT_EQ(list.FieldByName("CODE").AsString(), "0301");
  type("3");
  EXPECT_EQ(list.FieldByName("CODE").AsString(), "0337");

  // Enter answers 1.
  type("\r");
  EXPECT_EQ(form.ModalResult(), rt::ui::mrOk);
}

TEST_F(SelectFixture, ALentGridFillsTheDialogAndGoesBack) {
  fill(list, dir.path(), {{"1", "Перший"}, {"2", "Другий"}});
  // The page is the grid's Qt parent and so owns it. It is local to the test and is destroyed
  // before the fixture's dialog, so the grid has to be back under the page by then.
  rt::ui::Form page("FormPage");
  auto* grid = new rt::ui::DBGrid(&page, "DBGridCh");
  grid->SetDataSource(&source);
  grid->addColumn("NAME", "Назва");
  bool pageHandler = false;
  // The page's own handler is set first to show that lending replaces it: the double click below
  // must close the dialog and leave this flag false.
  grid->OnDblClick = [&](rt::ui::DBGrid&) { pageHandler = true; };

  form.AttachGrid(grid);
  EXPECT_EQ(grid->parentWidget(), &form);
  EXPECT_TRUE(form.DBGridSelect->isHidden());
  QString k("Д");
  // The handler is called through the grid rather than the form, which shows that AttachGrid has
  // connected the lent grid to the dialog's search. "Д" moves from "Перший" to "Другий".
  grid->OnKeyPress(*grid, k);
  EXPECT_EQ(current(), "Другий");
  grid->OnDblClick(*grid);
  EXPECT_EQ(form.ModalResult(), rt::ui::mrOk);
  EXPECT_FALSE(pageHandler);

  form.DetachGrid(grid);
  EXPECT_EQ(grid->parentWidget(), &page);
  EXPECT_TRUE(grid->isHidden());
  EXPECT_EQ(grid->height(), 50);
  // Both handlers come back empty, and the page's earlier double-click handler is not restored. A
  // page that wants one after lending its grid has to set it again.
  EXPECT_FALSE(grid->OnDblClick);
  EXPECT_FALSE(grid->OnKeyPress);
  EXPECT_FALSE(form.DBGridSelect->isHidden());
}

TEST_F(SelectFixture, EscapeAnswersTwoAndKeepsTheRow) {
  fill(list, dir.path(), {{"1", "Перший"}, {"2", "Другий"}});
  form.SetDataSource(&source);
  // The last row is made current so that a kept row can be told from a return to the first one.
  list.Last();
  th::ScriptedDialogs boxes;
  // The answer is scripted before ShowModal, which does not return until the dialog closes, so
  // nothing after that call could press the key.
  boxes->answerModal("FormSelect", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  EXPECT_EQ(form.ShowModal(), rt::ui::mrCancel);
  EXPECT_EQ(current(), "Другий");
  EXPECT_EQ(form.Caption(), "Виберіть зі списку");
  EXPECT_EQ(form.DBGridSelect->Columns()[0].Title, "Код");
  EXPECT_EQ(form.DBGridSelect->Columns()[1].Title, "Назва");
}

// A pick: the lookup opened on the current value, the picked row left
// current, a cancelled pick closing it; the lent grid goes back either way.
TEST_F(SelectFixture, APickOpensTheLookupOnTheCurrentValue) {
  testing::makeTable(dir.path() + "/CODES.DBF", {{"CODE", tb::FieldType::String, 10, 0}, {"NAME", tb::FieldType::String, 60, 0}},
                     {{tb::Value::string("1"), tb::Value::string("Перший")}, {tb::Value::string("2"), tb::Value::string("Другий")},
                      {tb::Value::string("3"), tb::Value::string("Третій")}});
  rt::data::Query lookup;
  lookup.SQL.SetText("SELECT CODE, NAME FROM \"CODES.DBF\" ORDER BY CODE");
  DataSource lookupSource{&lookup};
  // PickFromList is given no dialog and uses this global pointer, so it is set before the first
  // pick. It is cleared at the end because the form belongs to the fixture and dies with it.
  FormSelect = &form;
  th::ScriptedDialogs boxes;
  std::string shown;
  // This runs while the dialog is open. It notes the starting row, moves from "2" to "3" and
  // accepts, so the row at the start and the row picked differ and can be checked apart.
  boxes->answerModal("FormSelect", [&](QWidget&) {
    shown = lookup.FieldByName("NAME").AsString();
    lookup.Next();
    form.SetModalResult(rt::ui::mrOk);
  });
  ASSERT_TRUE(PickFromList(lookup, dir.path(), "CODE", {tb::Value::string("2")}, &lookupSource));
  EXPECT_EQ(shown, "Другий");
  EXPECT_EQ(lookup.FieldByName("NAME").AsString(), "Третій");
  // The source is a local of this test and dies before the form, so the dialog must have let go of
  // it once the pick is over.
  EXPECT_EQ(form.DBGridSelect->DataSource(), nullptr);

  // Cancelled, with a lent grid; a value not found starts on the first row.
  rt::ui::Form page("FormPage");
  auto* grid = new rt::ui::DBGrid(&page, "DBGridCh");
  grid->SetDataSource(&lookupSource);
  grid->hide();
  // The first pick left the lookup open on "Третій". Seeing "Перший" here therefore shows a new
  // start for the missing "9", not a leftover position. The grid's parent is checked inside the
  // callback because the grid sits in the dialog just for the length of the pick.
  boxes->answerModal("FormSelect", [&](QWidget&) {
    shown = lookup.FieldByName("NAME").AsString();
    EXPECT_EQ(grid->parentWidget(), &form);
    form.SetModalResult(rt::ui::mrCancel);
  });
  EXPECT_FALSE(PickFromList(lookup, dir.path(), "CODE", {tb::Value::string("9")}, &lookupSource, grid));
  EXPECT_EQ(shown, "Перший");
  EXPECT_FALSE(lookup.Active());
  EXPECT_EQ(grid->parentWidget(), &page);
  EXPECT_FALSE(form.DBGridSelect->isHidden());
  FormSelect = nullptr;
}

// The classifier: industry 1 with two sections, industry 2 with one,
// industry 3 without sections; productions inside the sections.
struct IndFixture : ::testing::Test {
  testing::TempDir dir;
  TData data;
  void SetUp() override {
    // The forms are made in the test bodies, which run after SetUp, so the application can start
    // here instead of in a first member.
    th::app();
    const std::string nsi = dir.path();
    const auto make = testing::makeTable;
    auto n = [](double d) { return tb::Value::real(d); };
    // Names are written in their stored encoding, as the picker expects to find them. Reading them
    // back raw needs DecodeStoredText, as rows() does for I1.
    auto s = [](const char* t) { return tb::Value::string(TData::EncodeStoredText(t)); };
    make(nsi + "/industr.db", {{"ICODE", tb::FieldType::Float}, {"INAME", tb::FieldType::String, 120}},
         {{n(1), s("Хімічна")}, {n(2), s("Харчова")}, {n(3), s("Порожня")}});
    // Sections and productions are stored out of order so that the expected lists prove the
    // sorting. A production names no section or industry; its code falls within a section's range.
    // For example, 150 lies in 100 to 199, which is "Луги" of industry 1.
    make(nsi + "/techgr.db",
         {{"TCODE1", tb::FieldType::Float}, {"TCODE2", tb::FieldType::Float}, {"TNAME", tb::FieldType::String, 120},
          {"INDUST", tb::FieldType::Float}},
         {{n(200), n(299), s("Кислоти"), n(1)}, {n(100), n(199), s("Луги"), n(1)}, {n(300), n(399), s("Хлоб"), n(2)}});
    make(nsi + "/technol.db", {{"TCODE", tb::FieldType::Float}, {"TNAME", tb::FieldType::String, 120}},
         {{n(150), s("Содовий завод")}, {n(310), s("Пекарня")}, {n(250), s("Сірчана кислота")}});
    data.NSIPath = nsi;
    // Set before a test body makes its form and cleared in TearDown, because the object it points
    // at is a member of this fixture.
    Data = &data;
  }
  void TearDown() override { Data = nullptr; }
  // Gives each row as code, name and industry name. The walk leaves the query at its end, so a
  // test that needs a current row must position it again.
  std::vector<std::string> rows(TIndForm& f) {
    std::vector<std::string> out;
    for (f.QueryPro.First(); !f.QueryPro.Eof(); f.QueryPro.Next())
      out.push_back(f.QueryPro.FieldByName("CODE").AsString() + "|" + f.QueryPro.FieldByName("NAME").Text() + "|" +
                    TData::DecodeStoredText(f.QueryPro.FieldByName("I1").AsString()));
    return out;
  }
};

TEST_F(IndFixture, IndustriesComeBeforeTheirSectionsAndProductions) {
  TIndForm form;
  EXPECT_EQ(form.Caption(), "Перелік виробництв");
  const std::pair<const char*, const char*> boxes[] = {
      {"CheckBoxInd", "Галузі"}, {"CheckBoxGr", "Розділи (не обираються)"}, {"CheckBoxPro", "Виробництва"}};
  // All three boxes start checked, and the first full list below depends on that.
  for (const auto& [name, caption] : boxes) {
    EXPECT_EQ(th::shownText(&form, name), caption);
    EXPECT_TRUE(th::find<QCheckBox>(&form, name)->isChecked());
  }
  EXPECT_EQ(form.DBGrid1->Columns()[0].Title, "Код");
  EXPECT_EQ(form.DBGrid1->Columns()[1].Title, "Назва");
  form.OpenList();
  th::screenshot(&form, "ind-form.png");
  using V = std::vector<std::string>;
  // Industry 3, "Порожня", is absent even with all boxes checked, because it has no sections.
  // Inside industry 1 the order follows the codes: section 100, production 150, section 200,
  // production 250. Section rows have an empty code.
  EXPECT_EQ(rows(form), V({"1|Хімічна|Хімічна", "|Луги|Хімічна", "150|Содовий завод|Хімічна", "|Кислоти|Хімічна",
                           "250|Сірчана кислота|Хімічна", "2|Харчова|Харчова", "|Хлоб|Харчова",
                           "310|Пекарня|Харчова"}));
  // Sections cleared: industries and productions only.
  th::press(&form, "CheckBoxGr");
  EXPECT_EQ(rows(form), V({"1|Хімічна|Хімічна", "150|Содовий завод|Хімічна", "250|Сірчана кислота|Хімічна",
                           "2|Харчова|Харчова", "310|Пекарня|Харчова"}));
  // The sections box is still cleared from the step above, so these two presses leave no box
  // checked. The result is an open query without rows, not an error.
  th::press(&form, "CheckBoxInd");
  th::press(&form, "CheckBoxPro");
  EXPECT_TRUE(form.QueryPro.IsEmpty());
  form.CloseList();
  EXPECT_FALSE(form.QueryPro.Active());
}

TEST_F(IndFixture, TitleClickCyclesTheAlignmentAndTypingSearchesNames) {
  TIndForm form;
  form.OpenList();
  auto& col = form.DBGrid1->Columns()[1];
  form.DBGrid1TitleClick(col);
  EXPECT_EQ(col.Alignment, rt::ui::ColumnAlign::Center);
  form.DBGrid1TitleClick(col);
  EXPECT_EQ(col.Alignment, rt::ui::ColumnAlign::Right);
  // The third click shows that the cycle wraps round to left instead of stopping at right.
  form.DBGrid1TitleClick(col);
  EXPECT_EQ(col.Alignment, rt::ui::ColumnAlign::Left);
  // "п" alone already finds "Пекарня", since "Порожня" is not listed. The lower-case keys also
  // show that case is ignored here.
  form.DBGrid1->SetSelectedIndex(1);
  for (const char* k : {"п", "е"}) {
    QString key = QString::fromUtf8(k);
    form.DBGrid1KeyPress(key);
  }
  EXPECT_EQ(form.QueryPro.FieldByName("NAME").AsString(), "Пекарня");
  QString enter("\r");
  form.DBGrid1KeyPress(enter);
  EXPECT_EQ(form.ModalResult(), rt::ui::mrOk);
}

// The picker on the demo reference folder of the build: every industry
// before its sections and productions, a section without a code.
TEST(IndFormOnTheDemo, ListsTheDemoClassifier) {
  // There is no fixture here, so the application and the Data pointer are set up by hand, both
  // before the form is made.
  th::app();
  TData data;
  data.NSIPath = std::string(TARSA_BINARY_DIR) + "/demo/NSI";
  Data = &data;
  TIndForm form;
  form.OpenList();
  std::vector<std::string> rows;
  for (form.QueryPro.First(); !form.QueryPro.Eof(); form.QueryPro.Next())
    rows.push_back(form.QueryPro.FieldByName("CODE").AsString() + "|" + form.QueryPro.FieldByName("NAME").Text());
  using V = std::vector<std::string>;
  // This is an ASSERT because the slices below take seven rows from the front and three from the
  // back, and a shorter list would put those iterators out of range.
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(V(rows.begin(), rows.begin() + 7),
            V({"1|Енергетика", "|Виробництво теплової енергії", "101|Котельня на природному газі",
               "102|Котельня на твердому паливі", "103|Виробництво теплової енергії", "|Виробництво електричної енергії",
               "201|Дизельна електростанція"}));
  EXPECT_EQ(V(rows.end() - 3, rows.end()),
            V({"701|Випікання хлібобулочних виробів", "|Виробництво м'ясних продуктів", "801|Копчення м'ясних виробів"}));
  // The list is closed while Data is still set; the form itself is destroyed later, when the
  // pointer is already null.
  form.CloseList();
  Data = nullptr;
}

}  // namespace
}  // namespace prep
