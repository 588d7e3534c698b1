// The substance reference book on a reference folder built in code: PDK.DBF
// joined with OBLIK.DBF, the sorts, the search on the names as shown, new
// codes, the checks around a post, and what "Зберегти" writes back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_substances.h"
#include "prep/shell/f_main.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::Table;
using tb::Value;
using testing::fieldOf;
using testing::makeLayoutTable;
using testing::num;
using testing::pythonDbfColumn;
using testing::rowsOf;
using testing::str;

// The encoder swaps letters the tables hold in another form, so "Азоту діоксид" goes into the
// fixture as "Азоту дўоксид" and the page has to decode it before it shows or searches it.
std::string stored(const std::string& text) { return TData::EncodeStoredText(text); }

class SubstanceBook : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the page goes first, then the database folder, then
  // the temporary directory that both stand on. Keep the page declared last.
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::string nsi = dir / "NSI";
  std::unique_ptr<TFormSubstances> book;

  // app() comes first because Qt needs its application object before a widget is made. The page is
  // built here but not opened, so a test can still change the folder before it calls Reopen.
  void SetUp() override {
    th::app();
    testing::makeDirs(nsi);
    // Reopen reads this path at each call, which is why the quote test can move the folder after
    // the page was built and just set the path again.
    folder.data.NSIPath = nsi;
    // The rows lie in the order 301, 150, 2902, which matches none of the sorts, so a sort that
    // did nothing would show. Substance 150 has no GR_OBLIK and tests the unmatched side of the
    // join.
    makeLayoutTable(pdk(), "PDK.DBF",
                    {{{"PDK_CODE", num(301)},
                      {"GR_OBLIK", num(4)},
                      {"NAME_UKR", str(stored("Азоту діоксид"))},
                      {"NAME", str("Азота диоксид")},
                      {"PDK_MAX", num(0.2)},
                      {"CLASS", num(2)},
                      {"GROUP", num(7)},
                      {"TYPE", str(stored("газ'"))}},
                     {{"PDK_CODE", num(150)},
                      {"NAME_UKR", str(stored("Натрій їдкий (гідроксид натрію)"))},
                      {"NAME", str("Натрия гидроксид")},
                      {"CLASS", num(2)}},
                     {{"PDK_CODE", num(2902)},
                      {"GR_OBLIK", num(1)},
                      {"NAME_UKR", str(stored("Речовини у вигляді суспендованих твердих частинок"))},
                      {"NAME", str("Взвешенные вещества")},
                      {"CLASS", num(3)}}});
    // Group 4 is named "Діоксид азоту" while its substance is "Азоту діоксид". The swapped words
    // let a test tell the group's name from the substance's own.
    makeLayoutTable(oblik(), "OBLIK.DBF",
                    {{{"GR_OBLIK", num(1)}, {"NAME_UKR", str(stored("Тверді частинки"))}, {"POROG", num(0.5)}},
                     {{"GR_OBLIK", num(4)}, {"NAME_UKR", str(stored("Діоксид азоту"))}, {"POROG", num(1)}}});
    book = std::make_unique<TFormSubstances>();
  }
  std::string pdk() const { return nsi + "/PDK.DBF"; }
  std::string oblik() const { return nsi + "/OBLIK.DBF"; }
  // The Ukrainian names in the book's order.
  std::vector<std::string> names() {
    // The walk leaves the query at its end, so a test has to call Locate again before it reads
    // fields of a particular row.
    std::vector<std::string> out;
    for (book->QuerySub.First(); !book->QuerySub.Eof(); book->QuerySub.Next())
      out.push_back(book->QuerySub.FieldByName("NAME_UKR").Text());
    return out;
  }
  // Picks the item by its shown text, as a user would; the page then runs the query again with
  // another last line.
  void sortBy(const char* item) { th::pick(book.get(), "ComboBoxSort", item); }
};

TEST_F(SubstanceBook, TheBaseIsShownWithItsAccountingGroupsInTheChosenOrder) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(book->Reopen());
  // Doubles the quotes as the page must do for a quoted table name. For a path without quotes this
  // changes nothing.
  const std::string nsiInSql = rt::text::replaceAll(nsi, "\"", "\"\"");  // inside a quoted table name
  EXPECT_EQ(book->QuerySub.SQL.Text(),
            "SELECT s.*, o.*\nFROM \"" + nsiInSql + "\\PDK.DBF\" s LEFT JOIN \"" + nsiInSql +
                "\\OBLIK.DBF\" o ON s.gr_oblik = o.gr_oblik\n Order by PDK_CODE");
  // The codes are ordered as numbers, 150, 301, 2902. Ordered as text, 2902 would come before 301.
  EXPECT_EQ(names(), (std::vector<std::string>{"Натрій їдкий (гідроксид натрію)", "Азоту діоксид",
                                               "Речовини у вигляді суспендованих твердих частинок"}));
  ASSERT_TRUE(book->QuerySub.Locate("PDK_CODE", num(301)));
  // Both tables have a NAME_UKR, and s.* is selected before o.*, so the substance keeps the plain
  // name and the group's column gets the suffix _1.
  EXPECT_EQ(book->QuerySub.FieldByName("NAME_UKR_1").Text(), "Діоксид азоту");
  EXPECT_EQ(book->QuerySub.FieldByName("POROG").AsFloat(), 1);
  EXPECT_EQ(book->QuerySub.FieldByName("TYPE").Text(), "газ'");
  EXPECT_EQ(book->DBGrid->columnCount(), 21);
  EXPECT_EQ(book->DBGrid->column(4).Title, "Назва за 2-ТП");
  // Rows count from 0 here: in the order 150, 301, 2902, row 1 is substance 301.
  EXPECT_EQ(th::cellText(book.get(), "DBGrid", 1, 2), "Азоту діоксид");

  // Each sort orders by its field; without an accounting group a substance
  // comes first with an empty group name.
  struct Case {
    const char* item;
    std::vector<std::string> order;
  };
  // The group codes are none for 150, 1 for 2902 and 4 for 301, which gives the first order. By
  // group name the same empty value leads, then "Діоксид азоту" (301) and "Тверді частинки"
  // (2902). The Russian names put "Взвешенные" before "Натрия", unlike the Ukrainian ones.
  const Case cases[] = {
      {"Код 2-ТП", {"Натрій їдкий (гідроксид натрію)", "Речовини у вигляді суспендованих твердих частинок",
                    "Азоту діоксид"}},
      {"Назва речовини", {"Азоту діоксид", "Натрій їдкий (гідроксид натрію)",
                          "Речовини у вигляді суспендованих твердих частинок"}},
      {"Назва за 2-ТП", {"Натрій їдкий (гідроксид натрію)", "Азоту діоксид",
                         "Речовини у вигляді суспендованих твердих частинок"}},
      {"Назва речовини (рос.)", {"Азоту діоксид", "Речовини у вигляді суспендованих твердих частинок",
                                 "Натрій їдкий (гідроксид натрію)"}},
  };
  for (const Case& c : cases) {
    sortBy(c.item);
    EXPECT_EQ(names(), c.order) << c.item;
  }
  // The loop ended on the Russian name, so that sort is still in force. The sort is a line of its
  // own at the end of the query, which is why the last index finds it.
  EXPECT_EQ(book->QuerySub.SQL[book->QuerySub.SQL.Count() - 1], " Order by s.NAME");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SubstanceBook, TheSearchFindsANameAsShownWithoutLetterCase) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(book->Reopen());
  book->show();
  // Find looks in the field of the chosen sort, so each kind of search below sets the sort first.
  sortBy("Назва речовини");
  // Lower-case letters with і and ї find the name stored with ў and #.
  th::typeInto(book.get(), "EditFind", "натрій ї");
  // The button takes its text from EditFind. Substance 150 is stored as "Натрўй #дкий...", so
  // "натрій ї" can match only after decoding and with letter case ignored.
  th::press(book.get(), "ButtonFind");
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 150);
  EXPECT_TRUE(book->Find("РЕЧОВИНИ У"));
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 2902);
  // Nothing found: the row stays.
  EXPECT_FALSE(book->Find("Сірки"));
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 2902);
  EXPECT_FALSE(book->Find("діоксид"));  // a name is matched from its beginning
  // By the accounting group's name and by a code.
  sortBy("Назва за 2-ТП");
  // The same beginning failed among the substance names, but group 4 is called "Діоксид азоту", so
  // it now leads to 301.
  EXPECT_TRUE(book->Find("діокс"));
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 301);
  sortBy("Код ГДК");
  EXPECT_TRUE(book->Find("2902"));
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 2902);
  // Codes are compared whole: "29" does not find 2902, although names match by their beginning.
  // Text that is no number gives a plain false.
  EXPECT_FALSE(book->Find("29"));
  EXPECT_FALSE(book->Find("код"));
  sortBy("Код 2-ТП");
  // Here the number is the group code, and 4 belongs to substance 301.
  EXPECT_TRUE(book->Find("4"));
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 301);
}

TEST_F(SubstanceBook, SavingWritesOnlyThePdkColumnsBack) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(book->Reopen());
  ASSERT_TRUE(book->QuerySub.Locate("PDK_CODE", num(301)));
  book->QuerySub.Edit();
  book->QuerySub.FieldByName("NAME_UKR").SetText("Азоту діоксид (NO2), їдкий");
  book->QuerySub.FieldByName("PDK_MAX").SetAsFloat(0.25);
  // GROUP is a column of PDK.DBF too, yet it is not among those written back: the file keeps 7
  // after the save.
  book->QuerySub.FieldByName("GROUP").SetAsFloat(9);
  // POROG and NAME_UKR_1 come from OBLIK.DBF through the join. They can be edited in the row, but
  // the save must leave that table alone.
  book->QuerySub.FieldByName("POROG").SetAsFloat(77);
  book->QuerySub.FieldByName("NAME_UKR_1").SetText("Змінена група");
  book->show();
  // The row is still being edited when the button is pressed, so the save has to post it before it
  // writes the changes.
  th::press(book.get(), "BitBtnApply");
  EXPECT_FALSE(book->QuerySub.UpdatesPending());
  EXPECT_TRUE(book->QuerySub.Active());

  // Python's dbf reads PDK.DBF and OBLIK.DBF back.
  EXPECT_EQ(pythonDbfColumn(pdk(), "NAME_UKR"),
            "Азоту дўоксид (NO2), #дкий\nНатрўй #дкий (гўдроксид натрўю)\n"
            "Речовини у виглядў суспендованих твердих частинок\n");
  EXPECT_EQ(pythonDbfColumn(pdk(), "PDK_MAX"), "0.25\nNone\nNone\n");
  EXPECT_EQ(pythonDbfColumn(pdk(), "GROUP"), "7\nNone\nNone\n");
  EXPECT_EQ(pythonDbfColumn(oblik(), "POROG"), "0.5\n1.0\n");
  EXPECT_EQ(pythonDbfColumn(oblik(), "NAME_UKR"), "Твердў частинки\nДўоксид азоту\n");
  ASSERT_TRUE(book->QuerySub.Locate("PDK_CODE", num(301)));
  // The typed 77 and 9 are gone from the shown row as well: after the save the query holds what
  // the files hold, 1 and 7.
  EXPECT_EQ(book->QuerySub.FieldByName("POROG").AsFloat(), 1);
  EXPECT_EQ(book->QuerySub.FieldByName("GROUP").AsFloat(), 7);

  // A deleted substance leaves PDK.DBF.
  ASSERT_TRUE(book->QuerySub.Locate("PDK_CODE", num(150)));
  // Delete only marks the change in the query; the row leaves the file when the changes are
  // applied on the next line.
  book->QuerySub.Delete();
  book->BitBtnApplyClick();
  EXPECT_EQ(pythonDbfColumn(pdk(), "PDK_CODE"), "301\n2902\n");
}

TEST_F(SubstanceBook, ANewSubstanceGetsAFreeCodeAndAnEmptyOrTakenCodeIsRefused) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(book->Reopen());
  book->QuerySub.Append();
  // Three substances give 99000 + 3 as the first code to try, and it is free.
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 99003);
  book->QuerySub.FieldByName("NAME_UKR").SetText("Нова речовина");
  book->QuerySub.Post();
  // 99000 + 4 is free; with it taken, the next code above.
  book->QuerySub.Append();
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 99004);
  // Moving this row from 99004 to 99005 sets up the clash: with five rows the first try is 99000 +
  // 5, which is taken, so the next Append gets 99006.
  book->QuerySub.FieldByName("PDK_CODE").SetAsInteger(99005);
  book->QuerySub.Post();
  book->QuerySub.Append();
  EXPECT_EQ(book->QuerySub.FieldByName("PDK_CODE").AsInteger(), 99006);

  book->QuerySub.FieldByName("PDK_CODE").Clear();
  // The answer is queued before Post, because Post opens the message and waits for it.
  boxes->answer(rt::ui::mrOk);
  // The refused post leaves the new row in editing, so the test can go on and give it another
  // code.
  EXPECT_THROW(book->QuerySub.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код речовини");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  book->QuerySub.FieldByName("PDK_CODE").SetAsInteger(301);
  boxes->answer(rt::ui::mrOk);
  book->QuerySub.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  // Three fixture rows and the two posted ones make five; the row refused for its repeated code
  // 301 is not among them.
  EXPECT_EQ(book->QuerySub.RecordCount(), 5);
  book->BitBtnApplyClick();
  EXPECT_EQ(pythonDbfColumn(pdk(), "PDK_CODE"), "301\n150\n2902\n99003\n99005\n");
  // Substance 99005 was posted without a name, hence the empty last line.
  EXPECT_EQ(pythonDbfColumn(pdk(), "NAME_UKR"),
            "Азоту дўоксид\nНатрўй #дкий (гўдроксид натрўю)\nРечовини у виглядў суспендованих твердих частинок\n"
            "Нова речовина\n\n");
}

// A reference folder whose name holds a double quote is still one table
// reference in the query and the statements.
TEST_F(SubstanceBook, AQuoteInTheReferenceFolderStaysInsideItsTableReference) {
  th::ScriptedDialogs boxes;
  const std::string odd = dir / "NSI \"нова\"";
  // SetUp has already filled the folder, so the rename carries both tables along. The page has not
  // opened them yet.
  std::filesystem::rename(nsi, odd);
  folder.data.NSIPath = odd;
  ASSERT_TRUE(book->Reopen());
  // Three rows show that both table names in the join were read whole, quotes included.
  EXPECT_EQ(book->QuerySub.RecordCount(), 3);
  ASSERT_TRUE(book->QuerySub.Locate("PDK_CODE", num(150)));
  book->QuerySub.Edit();
  book->QuerySub.FieldByName("NAME").SetText("Натрия гидроксид (едкий натр)");
  book->BitBtnApplyClick();
  EXPECT_EQ(pythonDbfColumn(odd + "/PDK.DBF", "NAME"),
            "Азота диоксид\nНатрия гидроксид (едкий натр)\nВзвешенные вещества\n");
}

TEST_F(SubstanceBook, TheMainWindowOpensItAndAMissingBaseLeavesItEmpty) {
  th::ScriptedDialogs boxes;
  ShellServices services;
  // Sets the global FormSubstances and puts the call that opens it into the services. It is a
  // second page, separate from the fixture's own.
  CreateFormSubstances(&services);
  ASSERT_TRUE(services.ShowSubstances);
  services.ShowSubstances();
  EXPECT_TRUE(FormSubstances->Visible());
  EXPECT_EQ(FormSubstances->Caption(), "Довідник речовин. Перед редагуванням даних зберігайте резервну копію PDK.DBF!");
  EXPECT_EQ(FormSubstances->QuerySub.RecordCount(), 3);
  // Opened again, edits not saved are dropped.
  FormSubstances->QuerySub.First();
  FormSubstances->QuerySub.Delete();
  // The deletion was pending and had not reached the file, so reading the tables again brings the
  // count from 2 back to 3.
  services.ShowSubstances();
  EXPECT_EQ(FormSubstances->QuerySub.RecordCount(), 3);
  DestroyFormSubstances();

  Table::removeFiles(oblik());
  // The join cannot be read without OBLIK.DBF. Reopen reports this by its result alone: the query
  // stays closed and no message is shown.
  EXPECT_FALSE(book->Reopen());
  EXPECT_FALSE(book->QuerySub.Active());
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace prep
