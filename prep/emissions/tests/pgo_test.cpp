// The gas-cleaning page over the companion tables SPIS_PG.DBF, IST_V_GO.DBF
// and EFF_GOU.DBF of a database built in code: the tables supplied from
// EmptyDbf, new rows, the checks around a post, saving by the whole keys,
// the pickers and the rebuilds from the templates.
#include <gtest/gtest.h>

#include "prep/emissions/f_pgo.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/emissions/filltable.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_small.h"
#include "runtime/text/format.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::data::DataSetState;
using rt::data::Query;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::rowsOf;
using testing::str;

// Gives each test its own temporary folder holding a program folder with the table templates, a
// database folder and the shared forms that the page reaches through global pointers. A test first
// writes the tables it wants to start from, then calls BuildTables and OpenPage, then works on the
// page's queries and grids and reads the files back. Tables written after BuildTables would meet
// the ones already supplied.
class GasCleaningPage : public ::testing::Test {
 protected:
  // Declared before the installation and the database folder because both are constructed from it,
  // and members are destroyed in reverse order, so the directory outlives them.
  testing::TempDir dir;
  testing::Installation installation{dir};
  testing::DatabaseFolder folder{dir};
  // Owns the pick dialog. The global FormSelect only borrows this pointer, while answerPick sets
  // the dialog's result through this member.
  std::unique_ptr<TFormSelect> select;
  std::unique_ptr<TFormPGO> page;

  void SetUp() override {
    th::app();
    testing::makeDirs(installation.program + "EmptyDbf");
    // BuildTables copies a missing database table from these templates, so they have to exist
    // before a test calls it. They are made without rows, which is why a supplied table starts
    // empty.
    for (const char* t : {"SPIS_PG.DBF", "IST_V_GO.DBF", "EFF_GOU.DBF"})
      testing::makeLayoutTable(installation.program + "EmptyDbf/" + t, t);
    select = std::make_unique<TFormSelect>();
    // A borrowed pointer: TearDown sets it to null and does not delete it, since the unique_ptr
    // frees the dialog.
    FormSelect = select.get();
    rt::text::setFormatSettings({});
    EnsureRulesTable(installation.program);
    CreateFormVibrFill(nullptr);
    FormProgress = CreateFormProgress();
    FormFilterAdv = new TFormFilterAdv();
    // Made after the shared forms and released before them, so the globals are set for the whole
    // life of the page.
    page = std::make_unique<TFormPGO>();
    page->resize(1000, 480);
  }
  // Takes things down against the order of SetUp: the page goes while the shared forms still
  // exist, then the forms go. The globals are set to null so that nothing keeps a pointer into a
  // finished test.
  void TearDown() override {
    page.reset();
    FormSelect = nullptr;
    delete FormFilterAdv;
    delete FormProgress;
    FormFilterAdv = nullptr;
    FormProgress = nullptr;
    DestroyFormVibrFill();
  }
  // Every value of one field in the grid's rows as shown now.
  static std::vector<Value> column(Query& q, const char* name) {
    // Reads by row number and not by moving the cursor, so the current record stays where it was.
    // The count follows the filter: rows hidden by it are missing from the result, and a caller
    // who wants them all must switch the filter off first.
    std::vector<Value> out;
    for (int r = 0; r < q.RecordCount(); ++r) out.push_back(q.RowValue(r, q.FieldByName(name)));
    return out;
  }
  // The emissions with the flows of their sources that the fills read.
  void emissions() {
    // Two emissions share source 4 and vent system 4 and differ in substance and concentration:
    // 2936 has 57.87, while 2902 has 10 as MAX_FC and 12 as FC. A fill that ignored the substance
    // would therefore show a wrong number.
    testing::makeTable(folder.dozvil("VIBR.DB"),
                       {{"ISTOCHN", tb::FieldType::Float}, {"VENT", tb::FieldType::Float}, {"CODE_PUS", tb::FieldType::String, 6},
                        {"SUBST", tb::FieldType::Float}, {"MAX_FC", tb::FieldType::Float}, {"MIN_FC", tb::FieldType::Float},
                        {"PC", tb::FieldType::Float}, {"TR_C", tb::FieldType::Float}, {"FC", tb::FieldType::Float},
                        {"FC_", tb::FieldType::Float}},
                       {{num(4), num(4), str("5"), num(2936), num(57.87), Value(), Value(), Value(), num(57.87), Value()},
                        {num(4), num(4), str("5"), num(2902), num(10), Value(), Value(), Value(), num(12), Value()}});
    // Source 7 has a flow here but no row in VIBR.DB. That makes it the case of a source without
    // emissions, whose units a fill has to leave alone.
    testing::makeTable(folder.dozvil("IST.DB"), {{"ISTOCHN", tb::FieldType::Float}, {"NRASHOD", tb::FieldType::Float}},
                       {{num(4), num(1.2)}, {num(7), num(3)}});
    // The flow 1.1 differs on purpose from the 1.2 in IST.DB, so the value in a filled cell tells
    // which of the two tables it was taken from.
    testing::makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                             {{{"CODE_PUS", str("5")}, {"VENT", num(4)}, {"ISTOCHN", num(4)}, {"RASHOD", num(1.1)}}});
  }
  std::string db(const char* table) const { return folder.path(table); }
  // An ASSERT that fails in here returns from this helper only, and the calling test runs on. The
  // tests that write their own tables do so before this call, since BuildTables keeps existing
  // tables and supplies just the missing ones.
  void buildAndOpen() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  // A unit on a source as the file holds it.
  static NamedValues unit(double ist, double vent, double n, const char* cls, const char* code, const char* name = "") {
    // The result serves two uses: as a row for makeLayoutTable, and as name and value pairs set
    // one by one on a record being inserted. City and site are 1 in each unit, so a test that
    // needs another site has to get it elsewhere, as from a picker.
    return {{"CITY", num(1)}, {"PROM_PL", num(1)}, {"ISTOCHN", num(ist)}, {"VENT", num(vent)}, {"N_GOU", num(n)},
            {"CLASS_GOU", str(cls)}, {"CODE_GOU", str(code)}, {"NAME_GOU", str(name)}};
  }
  // Answers the pick dialog: the lookup is moved by `pick` (false: cancel).
  void answerPick(th::ScriptedDialogs& boxes, std::function<bool(Query&)> pick, Query& lookup) {
    // Only queues the answer, so it must be called before the double click that opens the dialog.
    // The callback runs while the dialog is up, when the lookup is open; the row on which it
    // leaves the cursor is the one the page takes over. `pick` is copied, but `lookup` and
    // whatever `pick` itself refers to must live until then.
    boxes->answerModal("FormSelect", [this, pick, &lookup](QWidget&) {
      select->SetModalResult(pick(lookup) ? rt::ui::mrOk : rt::ui::mrCancel);
    });
  }
};

// One table exists with a row of its own and two do not. The row must survive the build, and the
// other two must come out empty with exactly the field layout of their templates.
TEST_F(GasCleaningPage, MissingTablesComeFromEmptyDbfAndExistingOnesStayAsTheyAre) {
  testing::makeLayoutTable(db("SPIS_PG.DBF"), "SPIS_PG.DBF", {{{"CLASS_GOU", str("USER")}, {"CODE_GOU", str("1")}}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(db("SPIS_PG.DBF")).size(), 1u);
  for (const char* t : {"IST_V_GO.DBF", "EFF_GOU.DBF"}) {
    EXPECT_TRUE(rowsOf(db(t)).empty()) << t;
    EXPECT_EQ(tb::Table::readFields(db(t)), tb::Table::readFields(installation.program + "EmptyDbf/" + t));
  }
  // A template that is missing too: the build fails without a box.
  tb::Table::removeFiles(db("EFF_GOU.DBF"));
  // Both the table and its template have to go: with the template still there, the build would
  // simply supply the table again.
  tb::Table::removeFiles(installation.program + "EmptyDbf/EFF_GOU.DBF");
  EXPECT_FALSE(page->BuildTables());
  EXPECT_FALSE(page->QuerySpis.Active());
}

// The rows are stored against the order in which the sheets should show them, so an unsorted grid
// would fail the checks on row 0.
TEST_F(GasCleaningPage, TheSheetsShowTheirTablesInTheirOrderWithTheUnitsNames) {
  // The name is stored with "ў" and expected on screen with "і", so the grid must show the
  // translated text of the field and not its raw value.
  testing::makeLayoutTable(db("SPIS_PG.DBF"), "SPIS_PG.DBF",
                           {{{"CLASS_GOU", str("10201")}, {"CODE_GOU", str("015")}, {"NAME_GOU", str("Циклон ЦН-15")}},
                            {{"CLASS_GOU", str("10103")}, {"CODE_GOU", str("002")}, {"NAME_GOU", str("Фўльтр")}}});
  // Position 2 has class 10103 and position 1 has class 10201. Sorting by class puts position 2
  // first; sorting by position would turn the two round.
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF",
                           {unit(4, 4, 2, "10103", "002", "Фўльтр"), unit(4, 4, 1, "10201", "015", "Циклон ЦН-15")});
  // This row carries no name of its own. The name expected in its grid comes from the unit in
  // IST_V_GO.DBF with the same source, vent system, position, class and code.
  testing::makeLayoutTable(db("EFF_GOU.DBF"), "EFF_GOU.DBF",
                           {{{"ISTOCHN", num(4)}, {"VENT", num(4)}, {"N_GOU", num(2)}, {"SUBST", num(2936)},
                             {"CLASS_GOU", str("10103")}, {"CODE_GOU", str("002")}, {"C_GOU_IN", num(57.8712)},
                             {"EFFECT", num(95)}, {"C_GOU_OUT", num(2.8936)}}});
  buildAndOpen();
  page->show();
  EXPECT_EQ(th::shownText(page.get(), "LabelTitle"), "ГОУ та ефективність очистки");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 0), "10103");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 2), "Фільтр");
  EXPECT_EQ(page->DBGrid1->columnCount(), 3);  // the cleaning method is hidden
  th::pick(page.get(), "PageControl1", "Джерела пилогазочистки");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid2", 0, 4), "Фільтр");  // ordered by class before the position
  EXPECT_EQ(th::cellText(page.get(), "DBGrid2", 1, 5), "1");
  th::pick(page.get(), "PageControl1", "Ефективність очистки");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid3", 0, 5), "Фільтр");
  // Concentrations are shown with three decimals and a decimal comma: 57.8712 becomes 57,871, and
  // 2.8936 below rounds up to 2,894.
  EXPECT_EQ(th::cellText(page.get(), "DBGrid3", 0, 8), "57,871");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid3", 0, 10), "2,894");
  th::screenshot(page.get(), "pgo-page.png");
}

// The default name counts the rows already there plus one: an empty table gives №1, and after one
// posted row the next gives №2. The code gets no default, so a new type cannot be posted until one
// is entered.
TEST_F(GasCleaningPage, ANewUnitTypeIsAUserTypeNumberedAfterTheRows) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->show();
  Query& q = page->QuerySpis;
  q.Append();
  EXPECT_EQ(q.FieldByName("CLASS_GOU").AsString(), "USER");
  EXPECT_EQ(q.FieldByName("NAME_GOU").Text(), "ГОУ №1");
  EXPECT_TRUE(q.FieldByName("CODE_GOU").IsNull());
  // Answers are queued ahead, because the message box opens inside Post and takes the next one
  // waiting.
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(q.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код устаткування");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  // A refused post leaves the record in insert state, so it has to be cancelled before the next
  // one is started.
  q.Cancel();
  // A class typed into the empty grid stays, the name still gets its default.
  page->DBGrid1->SetSelectedIndex(0);
  // Typing into a grid without rows starts an insert by itself, and the typed character becomes
  // the class in place of the default USER.
  th::pressKey(page.get(), "DBGrid1", Qt::Key_7);
  ASSERT_EQ(q.State(), DataSetState::Insert);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Return);
  EXPECT_EQ(q.FieldByName("CLASS_GOU").AsString(), "7");
  EXPECT_EQ(q.FieldByName("NAME_GOU").Text(), "ГОУ №1");
  q.FieldByName("CODE_GOU").SetAsString("001");
  q.Post();
  q.Append();
  EXPECT_EQ(q.FieldByName("NAME_GOU").Text(), "ГОУ №2");
  EXPECT_EQ(q.FieldByName("CLASS_GOU").AsString(), "USER");
  // The same class and code again: a duplicate, taken back.
  q.FieldByName("CLASS_GOU").SetAsString("7");
  q.FieldByName("CODE_GOU").SetAsString("001");
  boxes->answer(rt::ui::mrOk);
  // Unlike a missing code, a duplicate does not throw: Post shows its box, drops the new row and
  // returns, which leaves the count at 1.
  q.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(q.RecordCount(), 1);
  // Ctrl+S in the grid saves the page. The check then reads the file itself, so a row held only in
  // the query's pending updates would not pass.
  th::pressKey(page.get(), "DBGrid1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testing::pythonDbfColumn(db("SPIS_PG.DBF"), "NAME_GOU"), "ГОУ №1\n");
  EXPECT_TRUE(page->QuerySpis.Active());  // opened again
}

// Runs one list of single-field changes against both the units and the efficiencies. Each case
// starts from a complete row and changes one field, so the refusal can come from that field alone.
TEST_F(GasCleaningPage, UnitsAndEfficienciesAreCheckedBeforeAPost) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  struct Case {
    const char* field;
    Value value;
    const char* refusal;  // nullptr: accepted
  };
  // Zero is treated differently by field: a source must be above zero, while vent system 0 is
  // accepted and only an empty one is refused.
  const Case unitCases[] = {{"ISTOCHN", num(0), "Недопустимий код джерела"},
                            {"ISTOCHN", num(-1), "Недопустимий код джерела"},
                            {"ISTOCHN", Value(), "Недопустимий код джерела"},
                            {"VENT", Value(), "Недопустимий код вентсистеми"},
                            {"VENT", num(0), nullptr},
                            {"N_GOU", Value(), "Недопустимий № у тех. ланцюзі"},
                            {"CLASS_GOU", Value(), "Недопустимий клас устаткування"},
                            {"CODE_GOU", Value(), "Недопустимий код устаткування"}};
  // Sets the key fields that both tables share. The position is a parameter because the accepted
  // rows stay in the table and would otherwise run into the duplicate check.
  const auto fillUnit = [](Query& q, double n) {
    q.FieldByName("ISTOCHN").SetAsInteger(4);
    q.FieldByName("VENT").SetAsInteger(4);
    q.FieldByName("N_GOU").SetAsFloat(n);
    q.FieldByName("CLASS_GOU").SetAsString("10201");
    q.FieldByName("CODE_GOU").SetAsString("015");
  };
  // Counts on through both tables and is raised before use, so the first row gets position 2. The
  // accepted vent system 0 is the fifth case and lands on position 6 among the units and on 14
  // among the efficiencies.
  double n = 1;
  for (Query* q : {&page->QueryIstGo, &page->QueryEffGo}) {
    std::vector<Case> cases(std::begin(unitCases), std::end(unitCases));
    if (q == &page->QueryEffGo) {
      // Only the efficiency rows have a substance. As with the vent system, empty is refused and 0
      // is accepted.
      cases.push_back({"SUBST", Value(), "Недопустимий код речовини"});
      cases.push_back({"SUBST", num(0), nullptr});
    }
    for (const Case& c : cases) {
      q->Append();
      fillUnit(*q, ++n);
      // An efficiency row needs a substance too, so the other cases get a valid one. Without it
      // even the accepted vent system 0 would be refused, for the wrong reason.
      if (q == &page->QueryEffGo && std::string(c.field) != "SUBST") q->FieldByName("SUBST").SetAsInteger(2936);
      // Comes after the complete fill so that the value under test overwrites the good one.
      q->FieldByName(c.field).SetValue(c.value);
      if (c.refusal) {
        boxes->answer(rt::ui::mrOk);
        EXPECT_THROW(q->Post(), rt::data::Abort) << q->Name << " " << c.field;
        EXPECT_EQ(boxes.boxes().back().text, c.refusal);
        EXPECT_EQ(q->State(), DataSetState::Insert);
        q->Cancel();
      } else {
        EXPECT_NO_THROW(q->Post()) << q->Name << " " << c.field;
      }
    }
    // While a toolbar run fills rows, nothing is checked.
    page->Filling = true;
    // This row has neither source, class nor code, so with the checks on it would be refused at
    // once.
    q->Append();
    q->FieldByName("VENT").SetAsInteger(1);
    EXPECT_NO_THROW(q->Post());
    // Must be cleared before the loop reaches the second query, or none of the refusals expected
    // there would happen.
    page->Filling = false;
  }
  // The row set only its vent system, so the 1 is the default that Append gives to the position.
  EXPECT_EQ(page->QueryIstGo.FieldByName("N_GOU").AsInteger(), 1);  // the last, unchecked row
}

// The units here agree in source, vent system, class and code and differ only in their position,
// so the position alone tells them apart, both in the duplicate check and in the update of the
// file.
TEST_F(GasCleaningPage, UnitsAreKeyedByTheirPositionInTheChainAndSavedByTheWholeKey) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF", {unit(4, 4, 1, "10201", "015"), unit(4, 4, 3, "10201", "015")});
  buildAndOpen();
  Query& q = page->QueryIstGo;
  q.Append();
  // Position 1 is the default for a new unit. Left as it is, the row below repeats the stored unit
  // at position 1 and is taken back as a duplicate.
  EXPECT_EQ(q.FieldByName("N_GOU").AsInteger(), 1);
  q.FieldByName("ISTOCHN").SetAsInteger(4);
  q.FieldByName("VENT").SetAsInteger(4);
  q.FieldByName("CLASS_GOU").SetAsString("10201");
  q.FieldByName("CODE_GOU").SetAsString("015");
  boxes->answer(rt::ui::mrOk);
  q.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(q.RecordCount(), 2);
  q.Append();
  q.FieldByName("ISTOCHN").SetAsInteger(4);
  q.FieldByName("VENT").SetAsInteger(4);
  // Position 2 is free between the stored 1 and 3, so the same source and type are accepted this
  // time.
  q.FieldByName("N_GOU").SetAsInteger(2);
  q.FieldByName("CLASS_GOU").SetAsString("10201");
  q.FieldByName("CODE_GOU").SetAsString("015");
  q.FieldByName("RASH_IN").SetAsFloat(1.2);
  q.Post();
  // Still the one box of the duplicate: the second post raised no question.
  EXPECT_EQ(boxes.boxes().size(), 1u);
  // The third position's flow changed: the update names that unit alone.
  ASSERT_TRUE(q.Locate("N_GOU", num(3)));
  q.Edit();
  q.FieldByName("RASH_OUT").SetAsFloat(1.1);
  q.Post();
  page->SaveChanges();
  const auto rows = rowsOf(db("IST_V_GO.DBF"));
  ASSERT_EQ(rows.size(), 3u);
  // Row 0 is the unit at position 1. An update that left the position out of its key would have
  // written 1.1 here as well.
  EXPECT_EQ(fieldOf(db("IST_V_GO.DBF"), 0, "RASH_OUT"), Value());
  EXPECT_EQ(fieldOf(db("IST_V_GO.DBF"), 1, "RASH_OUT"), num(1.1));
  EXPECT_EQ(fieldOf(db("IST_V_GO.DBF"), 2, "N_GOU"), num(2));
  EXPECT_EQ(fieldOf(db("IST_V_GO.DBF"), 2, "RASH_IN"), num(1.2));
  // The file keeps its physical order: the changed unit stays in its place and the new one is
  // added at the end, hence 1, 3, 2 and not a sorted list.
  EXPECT_EQ(testing::pythonDbfColumn(db("IST_V_GO.DBF"), "N_GOU"), "1\n3\n2\n");
}

// A post must look for duplicates in the whole table and still leave the grid filtered as the user
// had it. The first half checks that the filter survives, the second that hidden rows take part in
// the search.
TEST_F(GasCleaningPage, APostKeepsTheFilterOfTheGrid) {
  th::ScriptedDialogs boxes;
  // Of the two units only the one on source 4 passes the filter, so a count of 2 at any later
  // check would mean that the filter was lost.
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF", {unit(4, 4, 1, "10201", "015"), unit(5, 1, 1, "10201", "015")});
  buildAndOpen();
  Query& q = page->QueryIstGo;
  q.SetFilter("ISTOCHN=4");
  q.SetFiltered(true);
  q.Edit();
  q.FieldByName("RASH_IN").SetAsFloat(2);
  q.Post();
  EXPECT_TRUE(q.Filtered());
  EXPECT_EQ(q.Filter(), "ISTOCHN=4");
  EXPECT_EQ(q.RecordCount(), 1);
  // A duplicate is found among the rows the filter hides too.
  q.Append();
  // Repeats the unit on source 5, which the filter hides. A search among the visible rows alone
  // would miss it and let the duplicate in.
  for (const auto& [f, v] : unit(5, 1, 1, "10201", "015")) q.FieldByName(f).SetValue(v);
  boxes->answer(rt::ui::mrOk);
  q.Post();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_TRUE(q.Filtered());
  EXPECT_EQ(q.RecordCount(), 1);
}

// Follows one unit through the source list and the type list, which are opened by a double click
// on different columns of the same grid. The picked row fills several fields at once, and a
// cancelled pick changes nothing.
TEST_F(GasCleaningPage, AUnitTakesItsSourceAndTypeFromThePickers) {
  th::ScriptedDialogs boxes;
  testing::makeTable(folder.dozvil("IST.DB"),
                     {{"ISTOCHN", tb::FieldType::Float}, {"NAME_IST", tb::FieldType::String, 255}, {"PROM_PL", tb::FieldType::Float}},
                     {{num(4), str("Цех"), num(2)}, {num(7), str("Склад"), num(3)}});
  // The source list joins these rows to the sources: source 4 appears once for each of its vent
  // systems, 4 and 5, and source 7 appears with an empty vent system.
  testing::makeTable(folder.dozvil("VIBR.DB"), {{"ISTOCHN", tb::FieldType::Float}, {"VENT", tb::FieldType::Float}},
                     {{num(4), num(4)}, {num(4), num(5)}});
  testing::makeLayoutTable(db("SPIS_PG.DBF"), "SPIS_PG.DBF",
                           {{{"CLASS_GOU", str("10201")}, {"CODE_GOU", str("015")}, {"NAME_GOU", str("Циклон ЦН-15")}}});
  buildAndOpen();
  page->show();
  th::pick(page.get(), "PageControl1", "Джерела пилогазочистки");
  Query& q = page->QueryIstGo;
  // The pickers write into the current record, so the new unit has to be started before a list is
  // opened.
  q.Append();
  // The list opens on no row of an empty unit; the second vent system of
  // source 4 is picked.
  std::string first;
  answerPick(boxes, [&](Query& l) {
    first = l.FieldByName("NAME_IST").Text();
    // Both fields are needed, as source 4 stands in the list twice and its number alone would find
    // vent system 4 first.
    return l.Locate("ISTOCHN;VENT", {num(4), num(5)});
  }, page->QueryIst);
  page->DBGrid2->SetSelectedIndex(1);
  page->DBGrid2DblClick();
  EXPECT_EQ(first, "Цех");
  EXPECT_EQ(q.FieldByName("ISTOCHN").AsInteger(), 4);
  EXPECT_EQ(q.FieldByName("VENT").AsInteger(), 5);
  EXPECT_EQ(q.FieldByName("PROM_PL").AsInteger(), 2);
  // Once the dialog is done, the lookup query is closed and its grid is a hidden child of the page
  // again, ready to be shown for the next pick.
  EXPECT_FALSE(page->QueryIst.Active());
  EXPECT_EQ(page->DBGridChI->parentWidget(), page.get());
  EXPECT_TRUE(page->DBGridChI->isHidden());
  // The list opened on the current source and vent system.
  answerPick(boxes, [&](Query& l) {
    first = l.FieldByName("VENT").AsString();
    return false;
  }, page->QueryIst);
  // Reading 5 from the list proves that it opened on the unit's own row, since the first row of
  // source 4 has vent system 4. The callback returns false, which cancels the dialog and must
  // leave the unit as it was.
  page->DBGrid2DblClick();
  EXPECT_EQ(first, "5");
  EXPECT_EQ(q.FieldByName("VENT").AsInteger(), 5);
  // The type.
  answerPick(boxes, [](Query&) { return true; }, page->QueryGo);
  page->DBGrid2->SetSelectedIndex(4);
  page->DBGrid2DblClick();
  EXPECT_EQ(q.FieldByName("CLASS_GOU").AsString(), "10201");
  EXPECT_EQ(q.FieldByName("NAME_GOU").Text(), "Циклон ЦН-15");
  q.Post();
  // A source without emissions has no vent system: the unit is refused.
  q.Append();
  // Picking source 7 empties the vent system left by default and brings its own site, 3. The pick
  // itself is allowed; it is the post that refuses the unit.
  answerPick(boxes, [](Query& l) { return l.Locate("ISTOCHN", num(7)); }, page->QueryIst);
  page->DBGrid2->SetSelectedIndex(0);
  page->DBGrid2DblClick();
  EXPECT_TRUE(q.FieldByName("VENT").IsNull());
  EXPECT_EQ(q.FieldByName("PROM_PL").AsInteger(), 3);
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(q.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код вентсистеми");
  // Other columns pick nothing.
  q.Cancel();
  page->DBGrid2->SetSelectedIndex(6);
  page->DBGrid2DblClick();
  // No scripted answer is left over, so each pick queued above did open its dialog.
  EXPECT_EQ(boxes->pending(), 0u);
}

// Column 5 of the efficiency grid opens the list of units and column 6 the list of substances. The
// unit brings source, position, site, class, code and name in one go, and the substance is picked
// separately.
TEST_F(GasCleaningPage, AnEfficiencyRowTakesItsUnitAndSubstanceFromThePickers) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF", {unit(4, 4, 2, "102011", "015", "Циклон")});
  // Stored with the later name first, so the list that the callback collects shows that the picker
  // sorts by name and translates the stored letters.
  testing::makeTable(folder.dozvil("SUB.DB"), {{"SUBST", tb::FieldType::Float}, {"NAME_SUBST", tb::FieldType::String, 120}},
                     {{num(2936), str("Пил деревний")}, {num(301), str("Азоту дўоксид")}});
  buildAndOpen();
  Query& q = page->QueryEffGo;
  q.Append();
  answerPick(boxes, [](Query&) { return true; }, page->QueryIGo);
  page->DBGrid3->SetSelectedIndex(5);
  page->DBGrid3DblClick();
  EXPECT_EQ(q.FieldByName("ISTOCHN").AsInteger(), 4);
  EXPECT_EQ(q.FieldByName("N_GOU").AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("PROM_PL").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("CLASS_GOU").AsString(), "10201");  // cut to the 5 characters of its field
  EXPECT_EQ(q.FieldByName("NAME_GOU").Text(), "Циклон");
  std::string names;
  answerPick(boxes, [&](Query& l) {
    // Walks the whole list and so ends past its last row; the Locate that follows puts the cursor
    // on the row to be taken. The lookup names its fields NAME and CODE, not as SUB.DB does.
    for (l.First(); !l.Eof(); l.Next()) names += l.FieldByName("NAME").Text() + ";";
    return l.Locate("CODE", num(2936));
  }, page->QuerySubst);
  page->DBGrid3->SetSelectedIndex(6);
  page->DBGrid3DblClick();
  EXPECT_EQ(names, "Азоту діоксид;Пил деревний;");
  EXPECT_EQ(q.FieldByName("SUBST").AsInteger(), 2936);
  q.Post();
  page->SaveChanges();
  const auto rows = rowsOf(db("EFF_GOU.DBF"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(fieldOf(db("EFF_GOU.DBF"), 0, "CLASS_GOU"), str("10201"));
  EXPECT_EQ(fieldOf(db("EFF_GOU.DBF"), 0, "SUBST"), num(2936));
  // The unit's name is read from the units, never written.
  EXPECT_EQ(tb::Table::readFields(db("EFF_GOU.DBF")).size(), 15u);
}

// Covers the three rebuild buttons. Units and types ask Yes, No or Cancel: keep the rows, start
// empty, or leave everything. The efficiency asks only OK or Cancel, and a failed rebuild must
// keep the old table.
TEST_F(GasCleaningPage, RebuildsKeepTheRowsByTheirWholeKeysOrStartEmpty) {
  th::ScriptedDialogs boxes;
  // Of these three types only the first can come back: the second repeats its class and code, and
  // the third has no code.
  testing::makeLayoutTable(db("SPIS_PG.DBF"), "SPIS_PG.DBF",
                           {{{"CLASS_GOU", str("USER")}, {"CODE_GOU", str("1")}, {"NAME_GOU", str("ГОУ №1")}},
                            {{"CLASS_GOU", str("USER")}, {"CODE_GOU", str("1")}, {"NAME_GOU", str("ГОУ №2")}},
                            {{"CLASS_GOU", str("USER")}, {"NAME_GOU", str("ГОУ №3")}}});
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF",
                           {unit(4, 4, 1, "10201", "015"), unit(4, 4, 2, "10201", "015"), unit(4, 4, 2, "10201", "015")});
  testing::makeLayoutTable(db("EFF_GOU.DBF"), "EFF_GOU.DBF", {{{"ISTOCHN", num(4)}, {"SUBST", num(2936)}}});
  buildAndOpen();
  // Leaves an edit posted in the query but not saved to the file. Cancelling the rebuild must keep
  // it pending, while a rebuild that goes ahead must drop it.
  page->QueryIstGo.Edit();
  page->QueryIstGo.FieldByName("RASH_IN").SetAsFloat(9);
  page->QueryIstGo.Post();

  const std::string rebuildText =
      "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
      "Ні - заново сформувати таблицю";
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(boxes.boxes().back().text, rebuildText);
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(rowsOf(db("IST_V_GO.DBF")).size(), 3u);
  EXPECT_TRUE(page->QueryIstGo.UpdatesPending());

  // Yes: both chain positions come back, the repeated one once; the
  // unsaved edit is gone.
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  // Three rows went in with positions 1, 2 and 2. The first two differ only in position and both
  // stay, so the rebuild compares keys that include it.
  EXPECT_EQ(testing::pythonDbfColumn(db("IST_V_GO.DBF"), "N_GOU"), "1\n2\n");
  EXPECT_EQ(fieldOf(db("IST_V_GO.DBF"), 0, "RASH_IN"), Value());
  EXPECT_TRUE(page->QueryIstGo.Active());
  EXPECT_FALSE(page->QueryIstGo.UpdatesPending());

  // The unit types: a type with an empty code or repeated does not come back.
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(testing::pythonDbfColumn(db("SPIS_PG.DBF"), "NAME_GOU"), "ГОУ №1\n");

  // No: empty.
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(rowsOf(db("IST_V_GO.DBF")).empty());

  // The efficiency: OK/Cancel, always empty.
  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn3");
  EXPECT_EQ(boxes.boxes().back().text, "Переформувати цю таблицю?\n\n(Буде створена порожня таблиця)");
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrOk, rt::ui::mrCancel}));
  // Cancel leaves the single stored row; the OK below empties the table, with no choice of keeping
  // rows.
  EXPECT_EQ(rowsOf(db("EFF_GOU.DBF")).size(), 1u);
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn3");
  EXPECT_TRUE(rowsOf(db("EFF_GOU.DBF")).empty());

  // Without its template the table stays as it was, and the box says so.
  testing::makeLayoutTable(db("SPIS_PG.DBF"), "SPIS_PG.DBF", {{{"CLASS_GOU", str("USER")}, {"CODE_GOU", str("1")}}});
  tb::Table::removeFiles(installation.program + "EmptyDbf/SPIS_PG.DBF");
  // Two answers in the order they are used: Yes to the rebuild question, then OK to the error box
  // that follows it.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn2");
  // Compares the first line of the message only, so the text after the line break is left open.
  EXPECT_EQ(boxes.boxes().back().text.substr(0, boxes.boxes().back().text.find('\n')),
            "Таблицю не сформовано заново, вона залишилась як була.");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(rowsOf(db("SPIS_PG.DBF")).size(), 1u);
  EXPECT_TRUE(page->QuerySpis.Active());
}

// --- the toolbars and the fills by rules -----------------------------------------------

// Each sheet's toolbar sets up the filter dialog with its own labels, which
// stand for the grid's columns by position; the efficiency's second toolbar
// has its own names.
TEST_F(GasCleaningPage, TheToolbarsOfTheUnitsAndTheEfficiency) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF",
                           {unit(4, 4, 1, "10201", "015", "Циклон"), unit(4, 4, 2, "10301", "002", "Фўльтр")});
  // The same two keys as the units above, so both rows find a name there. The loop adds a
  // substance, which belongs to the key, and two values that a clear should remove.
  std::vector<NamedValues> efficiencies = {unit(4, 4, 1, "10201", "015"), unit(4, 4, 2, "10301", "002")};
  for (auto& u : efficiencies) {
    u.push_back({"SUBST", num(2936)});
    u.push_back({"NUM_STUP", num(1)});
    u.push_back({"C_GOU_IN", num(385.8)});
  }
  testing::makeLayoutTable(db("EFF_GOU.DBF"), "EFF_GOU.DBF", efficiencies);
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::pick(page.get(), "PageControl1", "Джерела пилогазочистки");
  EXPECT_EQ(FormFilterAdv->fieldCaptions(),
            (std::vector<std::string>{"№ джерела", "Вентсистема", "Клас ГОУ", "Код ГОУ", "Назва ГОУ", "№ в тех. ланц.",
                                      "Вх. об'єм ПГПС", "Вих. об'єм ПГПС"}));
  // A reference to the dialog's own data set, which is set up anew when the sheet changes. The
  // same reference therefore shows the units' rows first and the efficiency's later.
  auto& ds = FormFilterAdv->DS;
  std::vector<std::string> rows;
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.FieldByName("FieldName").AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"№ джерела", "Клас ГОУ", "Код ГОУ"}));
  th::pick(page.get(), "PageControl1", "Ефективність очистки");
  EXPECT_EQ(FormFilterAdv->fieldCaptions().size(), 11u);
  // The seventh label is the substance here but the inlet volume on the units' sheet. Labels are
  // matched to columns by position, so each list must follow the column order of its own grid.
  EXPECT_EQ(FormFilterAdv->fieldCaptions()[6], "Код речовини");
  rows.clear();
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.FieldByName("FieldName").AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"№ джерела", "Клас ГОУ", "Код ГОУ", "Код речовини"}));
  for (const char* name : {"PanelCtrls2", "SpeedButtonCell2", "SpeedButtonRenew2", "PopupMenuCtrls2", "MenuItem13",
                           "MenuItem14", "MenuItem15", "MenuItem17", "MenuItem18"})
    EXPECT_NE(th::findObject(page.get(), name), nullptr) << name;

  // On the efficiency grid "Клас ГОУ" is the class, "№ в тех. ланц." the
  // chain position.
  ds.First();
  // First and Next lead to the second prepared row, "Клас ГОУ". Its constraint is quoted because
  // the class is text, while the position added below is a number and has no quotes.
  ds.Next();
  ds.Edit();
  ds.FieldByName("Constraint").SetAsString("='10301'");
  ds.Post();
  ds.Append();
  ds.FieldByName("FieldName").SetAsString("№ в тех. ланц.");
  ds.FieldByName("Constraint").SetAsString(">1");
  ds.Post();
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter2");
  // Rows without a constraint add nothing to the filter, and the others are joined by AND. Only
  // the second efficiency, class 10301 at position 2, meets both.
  EXPECT_EQ(page->QueryEffGo.Filter(), "(CLASS_GOU='10301') AND (N_GOU>1)");
  EXPECT_EQ(page->QueryEffGo.RecordCount(), 1);
  // A table clear on the filtered grid: the shown row only, its keys kept;
  // the filter stays.
  th::press(page.get(), "SpeedButtonTab2");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear2");
  EXPECT_TRUE(page->QueryEffGo.Filtered());
  EXPECT_FALSE(page->Filling);
  // The filter is lifted so that the checks see both rows: the first, hidden during the clear,
  // must still hold its 385.8 and 1.
  page->QueryEffGo.SetFiltered(false);
  EXPECT_EQ(column(page->QueryEffGo, "C_GOU_IN"), (std::vector<Value>{num(385.8), Value()}));
  EXPECT_EQ(column(page->QueryEffGo, "NUM_STUP"), (std::vector<Value>{num(1), Value()}));
  EXPECT_EQ(column(page->QueryEffGo, "SUBST"), (std::vector<Value>{num(2936), num(2936)}));
  // The unit's name shown from the units goes too (it is never stored).
  EXPECT_EQ(page->QueryEffGo.RowValue(1, page->QueryEffGo.FieldByName("NAME_GOU")), Value());
  EXPECT_EQ(page->QueryEffGo.RowValue(1, page->QueryEffGo.FieldByName("CLASS_GOU")), str("10301"));

  // The units' row clear keeps the chain position and the type.
  th::pick(page.get(), "PageControl1", "Джерела пилогазочистки");
  // The units are sorted by class, so the first row is 10201 at position 1, the one whose name is
  // expected after the clear.
  page->QueryIstGo.First();
  page->QueryIstGo.Edit();
  page->QueryIstGo.FieldByName("RASH_IN").SetAsFloat(2);
  page->QueryIstGo.FieldByName("MR_PERIOD").SetAsString("щорічно");
  page->QueryIstGo.Post();
  th::press(page.get(), "SpeedButtonRow");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(page->QueryIstGo.FieldByName("N_GOU").AsInteger(), 1);
  EXPECT_EQ(page->QueryIstGo.FieldByName("NAME_GOU").Text(), "Циклон");
  EXPECT_EQ(page->QueryIstGo.FieldByName("CLASS_GOU").AsString(), "10201");
  EXPECT_TRUE(page->QueryIstGo.FieldByName("RASH_IN").IsNull());
  EXPECT_TRUE(page->QueryIstGo.FieldByName("MR_PERIOD").IsNull());
  th::screenshot(page.get(), "pgo-units-toolbar.png");
}

// Checks the refused columns first, then a single cell, then the whole table, since the cell is
// changed in the query while the table run is checked in the file.
TEST_F(GasCleaningPage, TheUnitsTakeTheirFlowsFromTheFirstEmissionOfTheirSource) {
  th::ScriptedDialogs boxes;
  emissions();
  // Two units stand on source 4, which has emissions, and one on source 7, which has none.
  testing::makeLayoutTable(db("IST_V_GO.DBF"), "IST_V_GO.DBF",
                           {unit(4, 4, 1, "10201", "015"), unit(4, 4, 2, "10301", "002"), unit(7, 1, 1, "10201", "015")});
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::pick(page.get(), "PageControl1", "Джерела пилогазочистки");
  Query& q = page->QueryIstGo;
  // The first five columns are not served: nothing, and nothing asked.
  for (int c = 0; c < 5; ++c)
    for (const char* scope : {"SpeedButtonCell", "SpeedButtonCol"}) {
      // Tries the five columns under both the cell and the column scope. No answer is queued, so
      // the checks below also show that not even a question appears.
      page->DBGrid2->SetSelectedIndex(c);
      th::press(page.get(), scope);
      th::press(page.get(), "SpeedButtonRenew");
    }
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(q.UpdatesPending());
  // The cell: the outlet volume of the source.
  th::press(page.get(), "SpeedButtonCell");
  page->DBGrid2->SetSelectedIndex(7);
  th::press(page.get(), "SpeedButtonRenew");
  // The flow 1.2 is the one in IST.DB; 1.1 would mean that it came from ISTV.DB.
  EXPECT_EQ(q.FieldByName("RASH_OUT").AsFloat(), 1.2);
  // Saves the filled cell first, so the run over the whole table starts with nothing pending.
  page->SaveChanges();
  // The table on the stored table: the units of source 4; the one of a
  // source without emissions is left.
  th::press(page.get(), "SpeedButtonTab");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew");
  EXPECT_EQ(boxes.boxes().back().text.substr(0, boxes.boxes().back().text.find('\r')),
            "Ви впевнені, що хочете оновити всі значення цієї таблиці?");
  // The unit on source 7 stays empty although IST.DB has a flow of 3 for that source: without an
  // emission there is nothing to lead to it.
  EXPECT_EQ(testing::pythonDbfColumn(db("IST_V_GO.DBF"), "RASH_OUT"), "1.2\n1.2\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(db("IST_V_GO.DBF"), "N_GOU"), "1\n2\n1\n");
  EXPECT_TRUE(q.Active());
  EXPECT_FALSE(FormProgress->Visible());
}

TEST_F(GasCleaningPage, TheEfficiencyTakesTheConcentrationOfItsSubstance) {
  th::ScriptedDialogs boxes;
  emissions();
  // The first row already has an outlet concentration, 3, and the second has only its efficiency
  // of 85 percent, so one run over the column meets both a filled and an empty cell.
  testing::makeLayoutTable(db("EFF_GOU.DBF"), "EFF_GOU.DBF",
                           {{{"ISTOCHN", num(4)}, {"VENT", num(4)}, {"N_GOU", num(1)}, {"SUBST", num(2902)},
                             {"CLASS_GOU", str("10201")}, {"CODE_GOU", str("015")}, {"C_GOU_OUT", num(3)}},
                            {{"ISTOCHN", num(4)}, {"VENT", num(4)}, {"N_GOU", num(1)}, {"SUBST", num(2936)},
                             {"CLASS_GOU", str("10201")}, {"CODE_GOU", str("015")}, {"EFFECT", num(85)}}});
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::pick(page.get(), "PageControl1", "Ефективність очистки");
  Query& q = page->QueryEffGo;
  // The sixth column is not served; the seventh is.
  th::press(page.get(), "SpeedButtonCol2");
  page->DBGrid3->SetSelectedIndex(5);
  th::press(page.get(), "SpeedButtonRenew2");
  EXPECT_TRUE(boxes.boxes().empty());
  // The outlet column, only the empty cells: the substance's concentration.
  page->DBGrid3->SetSelectedIndex(10);
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonRenew2");
  // The 3 of substance 2902 is kept. Only the empty cell is filled, with 57.87, the value of 2936,
  // and not with that of the other emission on the same source.
  EXPECT_EQ(testing::pythonDbfColumn(db("EFF_GOU.DBF"), "C_GOU_OUT"), "3.0\n57.87\n");
  // The row of 2936: its inlet from the outlet and the efficiency.
  q.Last();
  th::press(page.get(), "SpeedButtonRow2");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonRenew2");
  EXPECT_EQ(q.FieldByName("C_GOU_OUT").AsFloat(), 57.87);
  // The efficiency of 85 percent lets 15 percent through, so the inlet is 57.87 / (1 - 85 / 100) =
  // 57.87 / 0.15 = 385.8. The tolerance allows for rounding in the floating-point division. The
  // outlet must be filled before the inlet can be worked out from it.
  EXPECT_NEAR(q.FieldByName("C_GOU_IN").AsFloat(), 385.8, 1e-9);
  EXPECT_EQ(q.FieldByName("SUBST").AsInteger(), 2936);
}

}  // namespace
}  // namespace prep
