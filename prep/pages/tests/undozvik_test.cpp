// The permit-conditions page over DOZVIL\UmDozV.DB: the memo of the current
// item, "Зберегти" rewriting the table in code order, the transfer under the
// dialog's choices, the generated items of the technological standards, the
// text import, the transfer dialog and the check.
#include <gtest/gtest.h>

#include "common/layouts.h"
#include "prep/control/f_check.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_memoum.h"
#include "prep/pages/f_selumov.h"
#include "prep/pages/f_undozvik.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::Record;
using rt::tables::Value;
using testing::num;
using testing::rowsOf;
using testing::str;

// An item as the table holds it: the codes, the letter and the text, both in
// the stored text form ("" and -1 leave a field empty).
NamedValues Item(double c1, double c2, double c3, const std::string& c4, const std::string& text) {
  NamedValues row;
  // The test is for zero and above, so a code of 0 is written as 0 and only a negative one leaves
  // the field empty. The save test needs both kinds.
  for (const auto& [name, v] : {std::pair{"Code1", c1}, std::pair{"Code2", c2}, std::pair{"Code3", c3}})
    if (v >= 0) row.emplace_back(name, num(v));
  if (!c4.empty()) row.emplace_back("Code4", str(TData::EncodeStoredText(c4)));
  if (!text.empty()) row.emplace_back("TextMemo", str(TData::EncodeStoredText(text)));
  return row;
}

// Text in the stored form, as the tables hold it.
Value txt(const std::string& s) { return str(TData::EncodeStoredText(s)); }

std::string Shown(const Value& v) {
  // An empty field gets its own mark, so that it cannot be taken for a code of 0 or for an empty
  // string in the expected lists.
  if (v.isNull()) return "_";
  if (v.kind() == rt::tables::ValueKind::String) return TData::DecodeStoredText(v.asString());
  return rt::text::floatToStr(v.asFloat());
}

// Each row of a table as "1.1.0.0 text", decoded; an empty field as "_".
std::vector<std::string> ItemsOf(const std::string& path) {
  std::vector<std::string> out;
  for (const Record& r : rowsOf(path))
    out.push_back(Shown(r.at(0)) + "." + Shown(r.at(1)) + "." + Shown(r.at(2)) + "." + Shown(r.at(3)) + " " +
                  Shown(r.at(4)));
  return out;
}

// The answer of the transfer dialog: the choices, the rows selected (by
// their place in the source), then "Перенести".
rt::ui::DialogScript::ModalHandler Transfer(int select, int replace, std::vector<int> marked = {}) {
  // Everything is captured by value because the handler runs later, when the dialog opens and this
  // function has long returned.
  return [=](QWidget&) {
    FormSelUmov->GroupSelect->SetItemIndex(select);
    FormSelUmov->GroupReplace->SetItemIndex(replace);
    // The dialog's own data source gives the rows, so the handler works with whichever table or
    // data set the page has attached.
    rt::data::DataSet* source = FormSelUmov->DataSourceUmDozVik.DataSet();
    for (int place : marked) {
      // Places count from 0, and each move starts from the first row. The selection applies to the
      // current row, so the cursor must be moved before it is set.
      source->First();
      source->MoveBy(place);
      FormSelUmov->DBGrid->SetCurrentRowSelected(true);
    }
    FormSelUmov->ButtonOk->click();
  };
}

// Holds the page over an empty UmDozV.DB, the two dialogs it opens, and an in-memory set of items
// that stands for the source of a transfer. Tests fill the table with put before they open the
// page, and the source with add.
class PermitPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormundozvik> page;
  rt::data::ClientDataSet source;

  void SetUp() override {
    th::app();
    // The page reaches both dialogs through these globals, so they have to exist before it opens
    // one.
    FormSelUmov = new TFormSelUmov();
    FormMemoUm = new TFormMemoUm();
    page = std::make_unique<TFormundozvik>();
    page->resize(1000, 640);
    ASSERT_TRUE(page->BuildTables());
    source.Name = "source";
    // The fields must be defined before CreateDataSet, which makes the empty set from them.
    AddPermitItemFields(source);
    source.CreateDataSet();
  }
  void TearDown() override {
    // The page goes before the dialogs it uses. The globals are then cleared, so nothing is left
    // pointing at deleted forms when the next test starts.
    page.reset();
    delete FormSelUmov;
    FormSelUmov = nullptr;
    delete FormMemoUm;
    FormMemoUm = nullptr;
  }
  std::string table() const { return folder.dozvil("UmDozV.DB"); }
  void put(const std::vector<NamedValues>& rows) { testing::makeLayoutTable(table(), "UmDozV.DB", rows); }
  void add(double c1, double c2, double c3, const std::string& c4, const std::string& text) {
    source.Append();
    source.FieldByName("Code1").SetAsFloat(c1);
    source.FieldByName("Code2").SetAsFloat(c2);
    source.FieldByName("Code3").SetAsFloat(c3);
    // An empty letter leaves Code4 empty instead of "0"; the transfer has to treat the two as the
    // same code. The letter is stored as given, while the text is encoded below.
    if (!c4.empty()) source.FieldByName("Code4").SetAsString(c4);
    source.FieldByName("TextMemo").SetAsString(TData::EncodeStoredText(text));
    source.Post();
  }
  // The page's current item moved to the item with these codes.
  void goTo(double c1, double c2) {
    // Code3 and Code4 are not compared, so among several items with these two codes the search
    // stops at one of them. It fails the test if there is none.
    ASSERT_TRUE(page->TableUmDozVik.Locate("Code1;Code2", std::vector<rt::data::Variant>{num(c1), num(c2)}));
  }
};

TEST_F(PermitPage, TheMemoShowsTheCurrentItemAndItsEditsArePostedEncoded) {
  th::ScriptedDialogs boxes;
  put({Item(1, 0, 0, "0", "Загальні умови"), Item(1, 1, 0, "0", "Дотримуватися вимог")});
  ASSERT_TRUE(page->OpenPage());
  page->show();
  EXPECT_TRUE(page->Memo1->isEnabled());
  EXPECT_EQ(th::shownText(page.get(), "Memo1"), "Загальні умови");
  // Filling the memo from the row changes its text too, but this must not count as the user's
  // edit, so the row stays in browsing.
  EXPECT_EQ(page->TableUmDozVik.State(), rt::data::DataSetState::Browse);
  page->TableUmDozVik.Next();
  EXPECT_EQ(th::shownText(page.get(), "Memo1"), "Дотримуватися вимог");

  // The user's change puts the row into editing; the code buttons append
  // their codes; moving to another row writes the text in the stored form.
  page->Memo1->setPlainText(rt::ui::qs("Дотримуватися її вимог"));
  EXPECT_EQ(page->TableUmDozVik.State(), rt::data::DataSetState::Edit);
  // Each button adds its reference at the end of the text, after a space, as the expected line
  // below shows.
  th::press(page.get(), "Button6");
  th::press(page.get(), "Button7");
  // Leaving the row posts it, so the table can be read without a save.
  page->TableUmDozVik.First();
  EXPECT_EQ(ItemsOf(table())[1], "1.1.0.0 Дотримуватися її вимог [т.9.1.1(1.1)] [т.12.1.1]");
  EXPECT_EQ(Shown(rowsOf(table())[1].at(4)), "Дотримуватися її вимог [т.9.1.1(1.1)] [т.12.1.1]");
  // The same text undecoded: "її" is held as "##".
  EXPECT_EQ(rowsOf(table())[1].at(4), str("Дотримуватися ## вимог [т.9.1.1(1.1)] [т.12.1.1]"));

  // A letter typed in the grid is stored in the stored form too.
  th::typeIntoCell(page.get(), "DBGrid", 1, 3, "і");
  page->TableUmDozVik.First();
  // Column 3 of the grid is Code4, and its і is held as ў like the letters of the memo.
  EXPECT_EQ(rowsOf(table())[1].at(3), str("ў"));

  // Closing the page must empty and disable the memo, or text could be typed with no item behind
  // it.
  ASSERT_TRUE(page->ClosePage());
  EXPECT_FALSE(page->Memo1->isEnabled());
  EXPECT_EQ(th::shownText(page.get(), "Memo1"), "");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PermitPage, SavingRewritesTheItemsInCodeOrderWithEmptyCodesAsZero) {
  th::ScriptedDialogs boxes;
  // The rows are out of order on purpose. The item "Б" has no Code3 and no Code4, which the save
  // has to fill with zeros.
  put({Item(3, 0, 0, "0", "В"), Item(1, 1, -1, "", "Б"), Item(1, 0, 0, "0", "А"), Item(1, 1, 1, "б", "Д"),
       Item(1, 1, 1, "а", "Г")});
  ASSERT_TRUE(page->OpenPage());
  page->show();
  // An item inserted and not posted yet is kept.
  page->TableUmDozVik.Append();
  // Just the first code is given; the other three come out as 0 after the save, so the item reads
  // 2.0.0.0.
  page->TableUmDozVik.FieldByName("Code1").SetAsFloat(2);
  page->Memo1->setPlainText(rt::ui::qs("Новий"));
  th::press(page.get(), "BitBtnApply");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0 А", "1.1.0.0 Б", "1.1.1.а Г", "1.1.1.б Д",
                                                        "2.0.0.0 Новий", "3.0.0.0 В"}));
  // pxlib reads the same rows.
  EXPECT_EQ(testing::pxlibRows(table()),
            "Code1:6:8,Code2:6:8,Code3:6:8,Code4:1:1,TextMemo:12:250\n"
            "1|0|0|0|А\n1|1|0|0|Б\n1|1|1|а|Г\n1|1|1|б|Д\n2|0|0|0|Новий\n3|0|0|0|В\n");
  EXPECT_TRUE(page->TableUmDozVik.Active());
  // A save makes the check button bold; pressing the button makes it plain again, as the test of
  // the check shows.
  EXPECT_TRUE(page->ButtonCheck->font().bold());
}

TEST_F(PermitPage, ARewriteThatFailsLeavesTheTableAsItWas) {
  // A table written elsewhere in code page 1251, its text not in the stored
  // form: "і" has no place in the code page of the table written anew.
  rt::tables::Table::create(table(), common::GetLayout("UmDozV.DB").fieldDefs(),
                            {.codePage = rt::text::CodePage::CP1251});
  // AppendRow gets the raw text, not the encoded one, so a real "і" lands in the table and cannot
  // be written into the new one.
  AppendRow(table(), {{"Code1", num(2)}, {"TextMemo", str("Умови і вимоги")}});
  AppendRow(table(), {{"Code1", num(1)}, {"TextMemo", str("Загальні")}});
  // Keeps the whole file, so that the comparison after the failure covers its header and not just
  // its rows.
  const std::string before = testing::readFile(table());
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Поле «Текст підпункту» не може зберегти символ «і»: його немає в кодуванні таблиці. Замініть або вилучіть "
            "його.");
  // The rows were out of code order, so even a partly done rewrite would have changed the file. It
  // is the same byte for byte.
  EXPECT_EQ(testing::readFile(table()), before);
  // The page is open again after the failure and shows both items, so the user can correct the
  // text.
  EXPECT_TRUE(page->TableUmDozVik.Active());
  EXPECT_EQ(page->TableUmDozVik.RecordCount(), 2);
}

// The transfer of a source of three items (one code twice) into a table of
// two, under each pair of choices.
TEST_F(PermitPage, TheTransferTakesAndReplacesItemsAsChosen) {
  enum { All = TFormSelUmov::SelectAll, Marked = TFormSelUmov::SelectMarked, Unmarked = TFormSelUmov::SelectUnmarked };
  enum { Replace = TFormSelUmov::ReplaceExisting, Keep = TFormSelUmov::KeepExisting, Clear = TFormSelUmov::ClearExisting };
  struct Case {
    // The marked rows are given by their place in the source, counted from 0.
    int select, replace;
    std::vector<int> marked;
    std::vector<std::string> items;
  };
  // Items 0 and 2 of the source share the code 2.1.0.0. When existing items are replaced, the
  // later one wins ("Повтор"); when the table is cleared first, the earlier one stays ("Новий");
  // when existing items are kept, both yield to "Старий". Clearing with no row marked leaves an
  // empty table.
  const Case cases[] = {
      {All, Replace, {}, {"1.0.0.0 Загальні", "2.1.0.0 Повтор", "2.2.0.0 Інший"}},
      {All, Keep, {}, {"1.0.0.0 Загальні", "2.1.0.0 Старий", "2.2.0.0 Інший"}},
      {All, Clear, {}, {"2.1.0.0 Новий", "2.2.0.0 Інший"}},
      {Marked, Clear, {}, {}},
      {Marked, Replace, {1}, {"1.0.0.0 Загальні", "2.1.0.0 Старий", "2.2.0.0 Інший"}},
      {Unmarked, Replace, {1}, {"1.0.0.0 Загальні", "2.1.0.0 Повтор"}},
      {Unmarked, Clear, {0, 2}, {"2.2.0.0 Інший"}},
  };
  // This item has an empty letter and the third has "0", yet both count as 2.1.0.0.
  add(2, 1, 0, "", "Новий");
  add(2, 2, 0, "0", "Інший");
  add(2, 1, 0, "0", "Повтор");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.select << " " << c.replace << " " << c.marked.size());
    // Writes the two starting items again, so that no case sees the result of the one before.
    put({Item(1, 0, 0, "0", "Загальні"), Item(2, 1, 0, "0", "Старий")});
    ASSERT_TRUE(page->OpenPage());
    // A new script for each pass keeps the count of boxes at one: just the transfer dialog, with
    // no message after it.
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSelUmov", Transfer(c.select, c.replace, c.marked));
    EXPECT_TRUE(page->MergeConditions(source));
    EXPECT_EQ(ItemsOf(table()), c.items);
    EXPECT_TRUE(page->TableUmDozVik.Active());
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  // "Відміна" changes nothing.
  put({Item(1, 0, 0, "0", "Загальні")});
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelUmov", rt::ui::mrCancel);
  // Cancelling is not a failure, so the result is true here as well.
  EXPECT_TRUE(page->MergeConditions(source));
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0 Загальні"}));
  // The source belongs to the caller and lives on after the dialog, so the dialog must take its
  // handler off it even when cancelled.
  EXPECT_EQ(source.AfterScroll, nullptr);
}

// Copying from the object that is open, with every item cleared first,
// reads the items before the table is emptied.
TEST_F(PermitPage, CopyingFromTheOpenObjectItselfLosesNothing) {
  put({Item(1, 0, 0, "0", "Загальні"), Item(1, 1, 0, "0", "Перший")});
  ASSERT_TRUE(page->OpenPage());
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelUmov", Transfer(TFormSelUmov::SelectAll, TFormSelUmov::ClearExisting));
  // The path is the folder of the table the page has open, so source and target are one file.
  EXPECT_TRUE(page->LoadConditionsFrom(folder.db + "/DOZVIL"));
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0 Загальні", "1.1.0.0 Перший"}));
}

// Another object's table written elsewhere in code page 1251, its text not
// in the stored form: the items cannot be written here. The failure is
// reported and the table keeps its items and the pending edit.
TEST_F(PermitPage, ATransferThatFailsIsReportedAndLeavesTheTableAsItWas) {
  put({Item(1, 0, 0, "0", "Загальні")});
  const std::string other = dir / "OTHER/DOZVIL";
  testing::makeDirs(other);
  rt::tables::Table::create(other + "/UmDozV.DB", common::GetLayout("UmDozV.DB").fieldDefs(),
                            {.codePage = rt::text::CodePage::CP1251});
  AppendRow(other + "/UmDozV.DB", {{"Code1", num(2)}, {"TextMemo", str("Умови і вимоги")}});
  ASSERT_TRUE(page->OpenPage());
  page->show();
  // This edit is not posted; the transfer has to deal with it before it touches the table.
  page->Memo1->setPlainText(rt::ui::qs("Загальні умови"));
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelUmov", Transfer(TFormSelUmov::SelectAll, TFormSelUmov::ClearExisting));
  // Queued second, for the message that follows the transfer dialog; together they make the two
  // boxes counted below.
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->LoadConditionsFrom(other));
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[1].text,
            "Поле «Текст підпункту» не може зберегти символ «і»: його немає в кодуванні таблиці. Замініть або вилучіть "
            "його.");
  // The clearing was undone or never reached the file, while the user's own edit did: the item
  // holds the new text and not "Загальні".
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0 Загальні умови"}));
  EXPECT_TRUE(page->TableUmDozVik.Active());
}

TEST_F(PermitPage, TheStandardConditionsComeFromTheDefaultsFolder) {
  folder.data.DefaultsPath = dir / "prog/defaults";
  testing::makeDirs(folder.data.DefaultsPath);
  testing::makeLayoutTable(folder.data.DefaultsPath + "/UmDozV.db", "UmDozV.DB",
                           {Item(2, 0, 0, "0", "Умови щодо контролю"), Item(1, 0, 0, "0", "Загальні умови")});
  ASSERT_TRUE(page->OpenPage());
  th::ScriptedDialogs boxes;
  // With No the transfer dialog must not open, so the question is the one box recorded and the
  // table stays empty.
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "Button2");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Заповнити стандартним текстом?");
  EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете заповнити таблицю стандартними даними?");
  EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_TRUE(ItemsOf(table()).empty());
  boxes->answer(rt::ui::mrYes);
  // After Yes the choice of items still follows, so the dialog needs an answer of its own.
  boxes->answerModal("FormSelUmov", Transfer(TFormSelUmov::SelectAll, TFormSelUmov::ClearExisting));
  th::press(page.get(), "Button2");
  // The source is read in code order.
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0 Загальні умови", "2.0.0.0 Умови щодо контролю"}));
}

TEST_F(PermitPage, MadeAfreshOnlyWhenTheQuestionIsAnsweredYes) {
  put({Item(1, 0, 0, "0", "Загальні")});
  ASSERT_TRUE(page->OpenPage());
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде очищена!");
  EXPECT_EQ(boxes.boxes().back().text, "Ви впевнені, що хочете переформувати цю таблицю?");
  // No leaves the item in the table; the same press answered with Yes empties it below.
  EXPECT_EQ(ItemsOf(table()).size(), 1u);
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_TRUE(ItemsOf(table()).empty());
  EXPECT_TRUE(page->TableUmDozVik.Active());
}

// --- the generated items -------------------------------------------------------------------

class PermitNorms : public PermitPage {
 protected:
  void SetUp() override {
    // The base makes the page and its table first; the steps below already use both.
    PermitPage::SetUp();
    const Value none = Value::null();
    auto date = [](int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); };
    testing::makeLayoutTable(folder.dozvil("TN.DB"), "TN.DB");
    // Substance 337 is written before 301, so the expected lists also show that the items are
    // ordered by substance and not by their place in the table.
    tnRow({num(1), str("1"), num(337), num(500), num(0), date(2026, 1, 1), none, num(600), none, num(15),
           date(2025, 3, 10), txt("Про затвердження нормативів"), txt("при O2=3%"), none, date(2026, 2, 1), none,
           txt("1 раз на рік"), txt("МВВ 081/12"), txt("газохід котла")});
    tnRow({num(1), str("1"), num(301), num(250), num(150.5), date(2026, 1, 1), date(2030, 1, 1), num(300), num(200),
           num(15), date(2025, 3, 10), txt("Про затвердження нормативів"), txt("при O2=3%"),
           txt("після реконструкції"), date(2026, 2, 1), date(2030, 2, 1), txt("1 раз на рік"), txt("МВВ 081/12"),
           txt("газохід котла")});
    // The second source of release has a control period but no start date. It gets standards but
    // must be left out of the control items.
    tnRow({num(1), str("2"), num(301), num(240), none, date(2026, 1, 1), none, num(280), none, num(16),
           date(2025, 4, 1), txt("Наказ"), txt("номінальне навантаження"), none, none, none, txt("1 раз на рік"),
           none, none});
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB",
                             {{{"SUBST", num(301)}, {"NAME_SUBST", txt("Азоту діоксид")}},
                              {{"SUBST", num(337)}, {"NAME_SUBST", str("Вуглецю оксид")}}});
    // The sampling place here differs from the one in TN.DB. The control items name "газохід
    // котла", so the place is taken from TN.DB.
    testing::makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                             {{{"ISTOCHN", num(1)}, {"VENT", num(0)}, {"CODE_PUS", str("1")}, {"NAME_PUS", txt("Котел ДКВР-1")},
                               {"SAMPL", txt("інше місце")}},
                              {{"ISTOCHN", num(1)}, {"VENT", num(0)}, {"CODE_PUS", str("2")}, {"NAME_PUS", txt("Котел ДКВР-2")}}});
    testing::makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB");
    put({Item(3, 0, 0, "0", "Технологічні нормативи"), Item(3, 2, 0, "0", "Котельня")});
    ASSERT_TRUE(page->OpenPage());
    goTo(3, 2);
  }
  // A row of TN.DB: values of these fields in this order, the others empty.
  void tnRow(const Record& r) {
    // The names run in step with the values of a row. A row may have fewer than these 19 values,
    // as the short ones of the nine-substance test do, but not more, since the loop would read
    // past the end of the array.
    static const char* const kFields[] = {"ISTOCHN", "CODE_PUS", "SUBST",       "ZGDV",         "ZGDV2",
                                          "TEND",    "TEND2",    "TNORM",       "TNORM2",       "DOC_NUM",
                                          "DOC_DATE", "DOC_NAME", "CONDITION_F", "CONDITION_F2", "TBEGIN",
                                          "TBEGIN2", "PERIOD",   "METOD",       "SAMPL"};
    NamedValues row;
    for (std::size_t i = 0; i < r.size(); ++i) row.emplace_back(kFields[i], r[i]);
    AppendRow(folder.dozvil("TN.DB"), row);
  }
  std::vector<std::string> generated() {
    std::vector<std::string> out;
    // Reads the generated items before any transfer, from the page's own set. The walk leaves that
    // set at its end.
    rt::data::ClientDataSet& items = page->ClientDataSet1;
    for (items.First(); !items.Eof(); items.Next())
      out.push_back(items.FieldByName("Code1").AsString() + "." + items.FieldByName("Code2").AsString() + "." +
                    items.FieldByName("Code3").AsString() + "." + items.FieldByName("Code4").AsString() + " " +
                    TData::DecodeStoredText(items.FieldByName("TextMemo").AsString()));
    return out;
  }
};

// The number, date and name of the order come from the rows in TN.DB, the name of the boiler from
// ISTV.DB. Two tests compare with this text.
const char* const kHeading1 =
    "На джерелі утворення \"1.Котел ДКВР-1\" (джерело викиду № 1) встановлено наступні дозволені обсяги викидів "
    "згідно технологічного нормативу - Наказ №15 від 10.03.2025 \"Про затвердження нормативів\":";

TEST_F(PermitNorms, TheStandardsGiveAHeadingPerSourceOfReleaseAndAnItemPerSubstance) {
  // The flag false asks for the standards and true for the control items; both fill the same set,
  // and the table is not changed.
  ASSERT_TRUE(page->GenerateItems(false));
  // Code3 counts the sources of release and Code4 the substances under each; a heading has an
  // empty Code4. The part "А також" appears for 150,5 alone: the second value is 0 for substance
  // 337 and empty for the second boiler, and both count as none.
  EXPECT_EQ(generated(),
            (std::vector<std::string>{
                std::string("3.2.1. ") + kHeading1,
                "3.2.1.1 Азоту діоксид- масова концентрація 250 мг/м3 з 01.01.2026 на підставі нормативу 300 мг/м3, "
                "встановленого за умовами: при O2=3% А також - масова концентрація 150,5 мг/м3 з 01.01.2030 на "
                "підставі нормативу 200 мг/м3, встановленого за умовами: після реконструкції",
                "3.2.1.2 Вуглецю оксид- масова концентрація 500 мг/м3 з 01.01.2026 на підставі нормативу 600 мг/м3, "
                "встановленого за умовами: при O2=3%",
                "3.2.2. На джерелі утворення \"2.Котел ДКВР-2\" (джерело викиду № 1) встановлено наступні дозволені "
                "обсяги викидів згідно технологічного нормативу - Наказ №16 від 01.04.2025 \"Наказ\":",
                "3.2.2.1 Азоту діоксид- масова концентрація 240 мг/м3 з 01.01.2026 на підставі нормативу 280 мг/м3, "
                "встановленого за умовами: номінальне навантаження"}));
  // Stored in the stored text form.
  page->ClientDataSet1.First();
  // The first item is a heading, so the first substance is the second row.
  page->ClientDataSet1.Next();
  EXPECT_NE(page->ClientDataSet1.FieldByName("TextMemo").AsString().find("Азоту дўоксид"), std::string::npos);
}

TEST_F(PermitNorms, TheControlItemsTakeTheRowsWithAStartAndAPeriod) {
  ASSERT_TRUE(page->GenerateItems(true));
  // The second boiler has no start date, and with no item under it its heading is left out too. A
  // second start appears just for substance 301, which has a second value.
  EXPECT_EQ(generated(),
            (std::vector<std::string>{
                "3.2.1. На джерелі утворення \"1.Котел ДКВР-1\" (джерело викиду № 1) встановлено наступні заходи з "
                "контролю викидів:",
                "3.2.1.1 Азоту діоксид: масова концентрація 250 мг/м3 починаючи з 01.02.2026, концентрація 150,5 мг/м3 "
                "починаючи з 01.02.2030, періодичність контролю - 1 раз на рік, методика - МВВ 081/12, місце відбору "
                "проб - газохід котла.",
                "3.2.1.2 Вуглецю оксид: масова концентрація 500 мг/м3 починаючи з 01.02.2026, періодичність контролю - "
                "1 раз на рік, методика - МВВ 081/12, місце відбору проб - газохід котла."}));
}

// Generated twice and transferred with "існуючі пункти замінити на нові":
// the headings (written with the letter "0") and the items are replaced.
TEST_F(PermitNorms, TransferredTwiceTheItemsAreReplacedAndNothingIsAdded) {
  for (int run = 0; run < 2; ++run) {
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSelUmov", Transfer(TFormSelUmov::SelectAll, TFormSelUmov::ReplaceExisting));
    // The transfer reopens the table, so the page may stand on another item; the codes are taken
    // from the current one and must start from 3.2 again.
    goTo(3, 2);
    th::press(page.get(), "Button4");
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  const std::vector<std::string> items = ItemsOf(table());
  // Two items were there and five are generated. If the second run added instead of replacing,
  // there would be twelve.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[2], std::string("3.2.1.0 ") + kHeading1);
  EXPECT_TRUE(items[3].starts_with("3.2.1.1 Азоту діоксид- масова концентрація 250")) << items[3];
  EXPECT_TRUE(items[6].starts_with("3.2.2.1 Азоту діоксид- масова концентрація 240")) << items[6];
}

TEST_F(PermitNorms, MoreThanNineSubstancesUnderOneSourceOfReleaseStopWithAMessage) {
  // Nine fit: the items 1 to 9 go to the transfer dialog.
  for (int s = 1; s <= 9; ++s)
    tnRow({num(2), str("7"), num(1000 + s), num(10), Value::null(), Value::null(), Value::null(), num(20)});
  th::ScriptedDialogs boxes;
  // The dialog is cancelled, so the table keeps its two items for the count at the end.
  boxes->answerModal("FormSelUmov", rt::ui::mrCancel);
  th::press(page.get(), "Button4");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // Five items come from the fixture's rows; the new source of release adds a heading and nine
  // substances.
  EXPECT_EQ(page->ClientDataSet1.RecordCount(), 5 + 10);
  // A tenth stops the generation before anything is transferred.
  tnRow({num(2), str("7"), num(1010), num(10), Value::null(), Value::null(), Value::null(), num(20)});
  boxes->answer(rt::ui::mrOk);
  goTo(3, 2);
  th::press(page.get(), "Button4");
  // One dialog from the first press and one message from the second: the transfer dialog did not
  // open again.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  // Code4 is a field of one character, so the number 10 has no room in it. This source is not in
  // ISTV.DB, and the message gives its code without a name.
  EXPECT_EQ(boxes.boxes()[1].text,
            "Джерело утворення \"7\" (джерело викиду № 2) має більше дев'яти речовин: їх пункти не вміщуються в код");
  EXPECT_EQ(ItemsOf(table()).size(), 2u);
}

// --- the text import ----------------------------------------------------------------------------

TEST_F(PermitPage, PastedTextIsParsedAndTransferredAndABadCodeKeepsTheDialogOpen) {
  th::ScriptedDialogs boxes;
  // Starts at a value no dialog result here has, so the check for 0 also proves that the handler
  // ran.
  int resultAfterBadText = -1;
  // The handler runs inside the press of Button3 below, while the variables it captures by
  // reference still exist.
  boxes->answerModal("FormMemoUm", [&](QWidget&) {
    EXPECT_EQ(th::shownText(FormMemoUm, "FormMemoUm"), "Імпортувати умови з тексту");
    // The first item is good, but "Умови" is no code, so the whole text has to be refused.
    FormMemoUm->Memo1->setPlainText(rt::ui::qs("1. Загальні умови\n\nУмови. Текст"));
    th::press(FormMemoUm, "BitBtn1");
    // A result of 0 means the dialog is still open, and the handler can put in a better text and
    // press again.
    resultAfterBadText = FormMemoUm->ModalResult();
    FormMemoUm->Memo1->setPlainText(
        rt::ui::qs("1. Загальні умови\n\n1.1. Дотримуватися\n нормативів.\n\n1.1.1.і) щороку;\n\n1.1.1.ї) щокварталу."));
    th::press(FormMemoUm, "BitBtn1");
  });
  boxes->answer(rt::ui::mrOk);
  boxes->answerModal("FormSelUmov", Transfer(TFormSelUmov::SelectAll, TFormSelUmov::ClearExisting));
  ASSERT_TRUE(page->OpenPage());
  th::press(page.get(), "Button3");
  EXPECT_EQ(resultAfterBadText, 0);
  // The import dialog, the message opened from inside it and the transfer dialog are recorded in
  // the order they opened, so the message is at index 1.
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[1].text, "Помилка при копіюванні");
  // The space after the code stays at the start of the text, hence the two spaces. The line break
  // inside item 1.1 is dropped and its lines are joined, and codes not given become 0.
  EXPECT_EQ(ItemsOf(table()), (std::vector<std::string>{"1.0.0.0  Загальні умови", "1.1.0.0  Дотримуватися нормативів.",
                                                        "1.1.1.і  щороку;", "1.1.1.ї  щокварталу."}));
  // The letters are held in the stored form, as pxlib reads them.
  const std::string px = testing::pxlibRows(table());
  // The letter of an item is encoded like its text: і is held as ў and ї as #.
  EXPECT_NE(px.find("\n1|1|1|ў| щороку;\n1|1|1|#| щокварталу.\n"), std::string::npos) << px;
  // The text stays for the next use; "Очистити" empties it.
  EXPECT_FALSE(FormMemoUm->Memo1->toPlainText().isEmpty());
  th::press(FormMemoUm, "Button1");
  EXPECT_TRUE(FormMemoUm->Memo1->toPlainText().isEmpty());
}

// --- the transfer dialog ------------------------------------------------------------------

TEST_F(PermitPage, TheTransferDialogFollowsItsSourceUntilItIsDetached) {
  add(1, 0, 0, "", "Загальні умови щодо їх викидів");
  add(1, 1, 0, "", "Інше");
  source.First();
  FormSelUmov->AttachSource(source);
  // Attaching alone does not fill the dialog; the memo wakes up when the dialog is shown.
  EXPECT_FALSE(FormSelUmov->Memo1->isEnabled());
  // Called directly, so the dialog can be looked at step by step without running it as a modal
  // window.
  FormSelUmov->FormShow();
  EXPECT_TRUE(FormSelUmov->Memo1->isEnabled());
  EXPECT_EQ(th::shownText(FormSelUmov, "Memo1"), "Загальні умови щодо їх викидів");
  // Moving in the source is enough: the handler the dialog has put on it brings the memo along.
  source.Next();
  EXPECT_EQ(th::shownText(FormSelUmov, "Memo1"), "Інше");
  EXPECT_EQ(th::cellText(FormSelUmov, "DBGrid", 1, 1), "1");
  // The source may close while it is attached; the memo must then empty itself and refuse input.
  source.Close();
  EXPECT_FALSE(FormSelUmov->Memo1->isEnabled());
  EXPECT_EQ(th::shownText(FormSelUmov, "Memo1"), "");
  // Opened again so that the dialog is detached from a working source, as after a transfer.
  source.Open();
  FormSelUmov->DetachSource();
  // The four handlers have to go, because the source outlives the dialog in this fixture, and one
  // left behind would call into a deleted form.
  EXPECT_EQ(source.AfterOpen, nullptr);
  EXPECT_EQ(source.AfterClose, nullptr);
  EXPECT_EQ(source.AfterRefresh, nullptr);
  EXPECT_EQ(source.AfterScroll, nullptr);
  EXPECT_EQ(FormSelUmov->DataSourceUmDozVik.DataSet(), nullptr);
  EXPECT_EQ(FormSelUmov->DBGrid->model()->rowCount(), 0);
  // The choices start as "всі пункти" and "очистити всі існуючі пункти".
  EXPECT_EQ(FormSelUmov->GroupSelect->ItemIndex(), TFormSelUmov::SelectAll);
  EXPECT_EQ(FormSelUmov->GroupReplace->ItemIndex(), TFormSelUmov::ClearExisting);
  EXPECT_EQ(th::shownText(FormSelUmov, "FormSelUmov"), "Перенести умови?");
}

// --- the check --------------------------------------------------------------------------------

TEST_F(PermitPage, TheCheckShowsItsResultsInTheValidationWindow) {
  put({Item(1, 0, 0, "0", "Загальні"), Item(1, 1, 0, "0", "Перший")});
  // The fixture does not make this window, so the test creates it and has to delete it and clear
  // the global at the end.
  FormCheck = new TFormCheck();
  ASSERT_TRUE(page->OpenPage());
  th::ScriptedDialogs boxes;
  std::string log;
  bool startShown = true;
  boxes->answerModal("FormCheck", [&](QWidget&) {
    // The text is taken while the window is open, because it is emptied after closing, as the last
    // checks show.
    log = rt::ui::us(FormCheck->RichInfo->toPlainText());
    // The window's own start button has to be hidden, since the check was already started from the
    // page.
    startShown = FormCheck->BitBtnCheck->isVisible();
    // Ends the modal window; without a result the press of the check button would not return.
    FormCheck->SetModalResult(rt::ui::mrCancel);
  });
  th::press(page.get(), "BitBtnApply");
  EXPECT_TRUE(page->ButtonCheck->font().bold());
  th::press(page.get(), "ButtonCheck");
  EXPECT_FALSE(page->ButtonCheck->font().bold());
  // Both items are in order, so the log holds its title and two zero counts.
  EXPECT_EQ(log, "Результати перевірки пунтків умов дозволу:\nЗауважень: 0\nПомилок сумісності: 0\n");
  EXPECT_FALSE(startShown);
  EXPECT_EQ(FormCheck->RemarkCount, 0);
  EXPECT_EQ(rt::ui::us(FormCheck->RichInfo->toPlainText()), "");
  delete FormCheck;
  FormCheck = nullptr;
}

}  // namespace
}  // namespace prep
