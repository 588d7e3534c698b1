// A small page built on the kit over two declared tables (OTH.DB keyed by
// name and type, DEV.DB with one row): its queries and statements, opening,
// saving with Ctrl+S, the checks around a post, the rebuild question, and the
// error policy of page actions.
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/datasets.h"
#include "prep/kit/page.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/testing/fixture.h"
#include "prep/kit/widgets.h"
#include "runtime/sql/sql.h"
#include "runtime/text/format.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::data::DataSet;
using rt::tables::Record;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::rowsOf;
using testing::str;

class SamplePage : public PageForm {
 public:
  SamplePage() : PageForm("FormSample") {
    DefineQuery(QueryOth, "QueryOth", "DOZVIL\\OTH.DB",
                {.columns = {"NAME", "ZIP", "TYPE AS KIND"}, .where = "TYPE = 'O'", .orderBy = "NAME"});
    UseKeyedUpdate(QueryOth, UpdateOth, {"NAME", "TYPE"}, {{"TYPE", "O"}});
    DefineQuery(QueryDev, "QueryDev", "DOZVIL\\DEV.DB", {.except = {"DATA"}});
    UseOneRowUpdate(QueryDev);
    QueryOth.BeforePost = [](DataSet& ds) { RequireText(ds, "NAME", "Недопустима назва"); };
    QueryOth.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"NAME", "ZIP"}, "Дублікат по ключовим полям"); };
    SourceOth.SetDataSet(&QueryOth);
    auto* body = new QWidget(this);
    client()->add(body, rt::ui::Align::Client);
    auto* v = new QVBoxLayout(body);
    Grid = MakeGrid(body, "DBGridOth", &SourceOth, {{"NAME", "Назва", 100}, {"ZIP", "Індекс", 60}});
    v->addWidget(Grid);
    SourceDev.SetDataSet(&QueryDev);
    EditTown = new rt::ui::DBEdit(body, "DBEditTown");
    EditTown->SetDataSource(&SourceDev);
    EditTown->SetDataField("TOWN");
    v->addWidget(EditTown);
    auto* save = MakeButton(body, "BitBtnApply", "Зберегти");
    BindSave(save);
    v->addWidget(save);
  }
  bool BuildTables() override {
    ClosePage();
    return Attempt("Помилка при створенні", [this] {
      EnsureTable(Data->DozvilPath, "OTH.DB", FillOth);
      EnsureTable(Data->DozvilPath, "DEV.DB");
    });
  }
  void Rebuild(bool keep, const std::function<bool()>& build = {}) { RebuildTables({"OTH.DB"}, keep, build); }
  bool OpenQuietly() {
    return AttemptQuietly([this] { PageForm::OpenPage(); });
  }

  std::function<void(const std::string&)> FillOth;  // the fill of a new OTH.DB
  rt::data::Query QueryOth, QueryDev;
  rt::data::UpdateSQL UpdateOth;
  rt::data::DataSource SourceOth, SourceDev;
  rt::ui::DBGrid* Grid;
  rt::ui::DBEdit* EditTown;
};

class PageKit : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<SamplePage> page;
  void SetUp() override {
    th::app();
    page = std::make_unique<SamplePage>();
  }
  std::string oth() const { return folder.dozvil("OTH.DB"); }
};

TEST_F(PageKit, QueriesAndStatementsComeFromTheLayout) {
  EXPECT_EQ(page->QueryOth.SQL.Text(), "SELECT NAME, ZIP, TYPE AS KIND\nFROM \"DOZVIL\\OTH.DB\"\nWHERE TYPE = 'O'\nORDER BY NAME");
  EXPECT_TRUE(page->QueryOth.CachedUpdates());
  ASSERT_EQ(page->QueryOth.FieldCount(), 3);
  EXPECT_EQ(page->QueryOth.FieldByName("NAME").Size(), 255);
  EXPECT_EQ(page->QueryOth.FieldByName("ZIP").DataType(), rt::data::FieldType::Float);
  // Stored text on NAME, the plain type as typed.
  EXPECT_TRUE(page->QueryOth.FieldByName("NAME").OnSetText);
  EXPECT_FALSE(page->QueryOth.FieldByName("KIND").OnSetText);
  EXPECT_EQ(page->UpdateOth.InsertSQL.Text(), "INSERT INTO \"DOZVIL\\OTH.DB\" (NAME, ZIP, TYPE)\nVALUES (:NAME, :ZIP, 'O')");
  EXPECT_EQ(page->UpdateOth.ModifySQL.Text(),
            "UPDATE \"DOZVIL\\OTH.DB\" SET NAME = :NAME, ZIP = :ZIP\nWHERE NAME = :OLD_NAME AND TYPE = 'O'");
  EXPECT_EQ(page->UpdateOth.DeleteSQL.Text(), "DELETE FROM \"DOZVIL\\OTH.DB\" WHERE NAME = :OLD_NAME AND TYPE = 'O'");
  EXPECT_EQ(page->QueryDev.FieldCount(), 17);  // every field of DEV.DB but DATA
}

TEST_F(PageKit, EditsAreSavedByCtrlSAndTheOneRowTableInEveryRow) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  AppendRow(folder.dozvil("DEV.DB"), {{"NAME", str("друга")}});
  AppendRow(oth(), {{"NAME", str("Склад")}, {"TYPE", str("N")}});
  ASSERT_TRUE(page->OpenPage());
  EXPECT_TRUE(page->QueryOth.IsEmpty());  // only type O
  page->QueryOth.Append();
  page->QueryOth.FieldByName("NAME").SetText("Котельня і склад");
  page->QueryOth.FieldByName("ZIP").SetAsInteger(69000);
  page->QueryOth.Post();
  page->QueryDev.Edit();
  page->QueryDev.FieldByName("TOWN").SetText("Київ");
  page->QueryDev.Post();
  page->show();
  th::pressKey(page.get(), "DBGridOth", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(page->QueryOth.UpdatesPending());
  EXPECT_EQ(rowsOf(oth()), (std::vector<Record>{{str("Склад"), Value(), Value(), Value(), Value(), Value(), Value(), str("N")},
                                                {str("Котельня ў склад"), num(69000), Value(), Value(), Value(), Value(),
                                                 Value(), str("O")}}));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "TOWN"), str("Ки#в"));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 1, "TOWN"), str("Ки#в"));

  // A change of the row just saved is applied by its old key; a delete too.
  page->QueryOth.Edit();
  page->QueryOth.FieldByName("NAME").SetText("Котельня");
  page->QueryOth.Post();
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(oth(), 1, "NAME"), str("Котельня"));
  page->QueryOth.Delete();
  page->SaveChanges();
  EXPECT_EQ(rowsOf(oth()).size(), 1u);
  EXPECT_TRUE(boxes.boxes().empty());
  ASSERT_TRUE(page->ClosePage());
  EXPECT_FALSE(page->QueryOth.Active());
  EXPECT_FALSE(page->QueryDev.Active());
}

// Leaving a page with edits not yet saved asks whether to save them: Yes
// saves and leaves only when the save went through, No drops the edits,
// Cancel stays with them; a page without edits asks nothing.
TEST_F(PageKit, LeavingWithUnsavedEditsAsksWhetherToSaveThem) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  EXPECT_FALSE(page->HasPendingEdits());
  EXPECT_TRUE(page->AskToSaveOnLeave());
  EXPECT_TRUE(boxes.boxes().empty());

  page->QueryOth.Append();
  page->QueryOth.FieldByName("NAME").SetText("Котельня");
  page->QueryOth.Post();  // into the cache
  EXPECT_TRUE(page->HasPendingEdits());
  boxes->answer(rt::ui::mrCancel);
  EXPECT_FALSE(page->AskToSaveOnLeave());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Увага!");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Зміни на цій сторінці ще не збережено. Зберегти їх?\n\nТак - зберегти зміни,\nНі - відмовитися від змін,\n"
            "Скасувати - залишитися на сторінці");
  EXPECT_TRUE(page->QueryOth.UpdatesPending());
  EXPECT_TRUE(rowsOf(oth()).empty());

  boxes->answer(rt::ui::mrYes);
  EXPECT_TRUE(page->AskToSaveOnLeave());
  EXPECT_FALSE(page->HasPendingEdits());
  ASSERT_EQ(rowsOf(oth()).size(), 1u);

  // A save the page's check refuses keeps the page and the edit.
  page->QueryOth.Append();
  page->QueryOth.FieldByName("ZIP").SetAsInteger(1);
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  EXPECT_FALSE(page->AskToSaveOnLeave());
  EXPECT_EQ(boxes.boxes().back().text, "Недопустима назва");
  EXPECT_EQ(page->QueryOth.State(), rt::data::DataSetState::Insert);
  EXPECT_TRUE(page->HasPendingEdits());

  // No: the edits go, nothing is written.
  boxes->answer(rt::ui::mrNo);
  EXPECT_TRUE(page->AskToSaveOnLeave());
  EXPECT_FALSE(page->HasPendingEdits());
  EXPECT_EQ(page->QueryOth.State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(rowsOf(oth()).size(), 1u);

  // Text typed into an edit and not yet written counts too; No shows the
  // field's value again.
  page->show();
  th::typeInto(page.get(), "DBEditTown", "Львів");
  EXPECT_TRUE(page->HasPendingEdits());
  boxes->answer(rt::ui::mrNo);
  EXPECT_TRUE(page->AskToSaveOnLeave());
  EXPECT_FALSE(page->HasPendingEdits());
  EXPECT_EQ(th::shownText(page.get(), "DBEditTown"), "");
  EXPECT_TRUE(fieldOf(folder.dozvil("DEV.DB"), 0, "TOWN").isNull());
  th::typeInto(page.get(), "DBEditTown", "Львів");
  boxes->answer(rt::ui::mrYes);
  EXPECT_TRUE(page->AskToSaveOnLeave());
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "TOWN"), str("Львўв"));
}

// A one-row table that has lost its row, before the page opened or while
// the edit was pending: the edit writes the row, and only once.
TEST_F(PageKit, AnEditOfAOneRowTableWithoutItsRowWritesTheRow) {
  ASSERT_TRUE(page->BuildTables());
  const std::string dev = folder.dozvil("DEV.DB");
  for (bool lostAfterOpen : {false, true}) {
    SCOPED_TRACE(lostAfterOpen);
    if (!lostAfterOpen) ReplaceRows(dev, {});
    ASSERT_TRUE(page->OpenPage());
    if (lostAfterOpen) ReplaceRows(dev, {});
    // The first save writes the row, the second changes it.
    for (const auto& [field, text] : {std::pair{"TOWN", "Київ"}, std::pair{"NAME", "Розробник"}}) {
      page->QueryDev.Edit();
      page->QueryDev.FieldByName(field).SetText(text);
      page->QueryDev.Post();
      page->SaveChanges();
      ASSERT_EQ(rowsOf(dev).size(), 1u);
    }
    EXPECT_EQ(fieldOf(dev, 0, "TOWN"), str("Ки#в"));
    EXPECT_EQ(fieldOf(dev, 0, "NAME"), str("Розробник"));
  }
}

// Two rows of a table share the key the page saves by: a change of one
// fails before it is written, and nothing of either row changes.
TEST_F(PageKit, AChangeWhoseKeyNamesSeveralRowsIsNotWritten) {
  ASSERT_TRUE(page->BuildTables());
  for (double zip : {1.0, 2.0}) AppendRow(oth(), {{"NAME", str("Котельня")}, {"ZIP", num(zip)}, {"TYPE", str("O")}});
  ASSERT_TRUE(page->OpenPage());
  page->QueryOth.Edit();
  page->QueryOth.FieldByName("ZIP").SetAsInteger(3);
  page->QueryOth.Post();
  try {
    page->SaveChanges();
    ADD_FAILURE() << "the save went through";
  } catch (const rt::data::DatabaseError& e) {
    EXPECT_STREQ(e.what(),
                 "Update failed\r\nУ таблиці DOZVIL\\OTH.DB 2 рядки мають ключ NAME = 'Котельня', TYPE = 'O': зміну не "
                 "записано, щоб не змінити їх усі.");
  }
  EXPECT_TRUE(page->QueryOth.UpdatesPending());
  EXPECT_EQ(fieldOf(oth(), 0, "ZIP"), num(1));
  EXPECT_EQ(fieldOf(oth(), 1, "ZIP"), num(2));
  page->QueryOth.Delete();
  EXPECT_THROW(page->SaveChanges(), rt::data::DatabaseError);
  EXPECT_EQ(rowsOf(oth()).size(), 2u);
}

TEST_F(PageKit, ChecksAroundAPostRefuseOrRevertWithTheirBox) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->QueryOth.Append();
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(page->QueryOth.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустима назва");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(page->QueryOth.State(), rt::data::DataSetState::Insert);
  page->QueryOth.Cancel();
  // A duplicate is the same name and index; the same name elsewhere is not.
  struct Row {
    const char* name;
    double zip;
    bool kept;
  };
  for (const Row& r : {Row{"Котельня", 1, true}, Row{"Котельня", 2, true}, Row{"Котельня", 1, false}}) {
    page->QueryOth.Append();
    page->QueryOth.FieldByName("NAME").SetText(r.name);
    page->QueryOth.FieldByName("ZIP").SetAsFloat(r.zip);
    if (!r.kept) boxes->answer(rt::ui::mrOk);
    page->QueryOth.Post();
  }
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(page->QueryOth.RecordCount(), 2);
  // A duplicate that the user's filter hides is one all the same; the filter
  // stays.
  page->QueryOth.SetFilter("ZIP = 2");
  page->QueryOth.SetFiltered(true);
  page->QueryOth.Append();
  page->QueryOth.FieldByName("NAME").SetText("Котельня");
  page->QueryOth.FieldByName("ZIP").SetAsFloat(1);
  boxes->answer(rt::ui::mrOk);
  page->QueryOth.Post();
  EXPECT_EQ(boxes.boxes().size(), 3u);
  EXPECT_TRUE(page->QueryOth.Filtered());
  EXPECT_EQ(page->QueryOth.RecordCount(), 1);
  EXPECT_EQ(page->QueryOth.FieldByName("ZIP").AsInteger(), 2);
}

// The number checks: a value required (0 and below pass), or a value above 0.
TEST_F(PageKit, NumberChecksRefuseAnEmptyOrANonPositiveValue) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  rt::data::Query& q = page->QueryOth;
  q.Append();
  struct Case {
    Value zip;
    bool valueRefused, positiveRefused;
  };
  for (const Case& c : {Case{Value(), true, true}, Case{num(0), false, true}, Case{num(-2), false, true},
                        Case{num(0.5), false, false}}) {
    q.FieldByName("ZIP").SetValue(c.zip);
    for (const bool positive : {false, true}) {
      const bool refused = positive ? c.positiveRefused : c.valueRefused;
      if (refused) boxes->answer(rt::ui::mrOk);
      const auto check = [&] {
        positive ? RequirePositive(q, "ZIP", "Недопустимий індекс") : RequireValue(q, "ZIP", "Недопустимий індекс");
      };
      if (refused) {
        EXPECT_THROW(check(), rt::data::Abort);
        EXPECT_EQ(boxes.boxes().back().text, "Недопустимий індекс");
        EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
      } else {
        EXPECT_NO_THROW(check());
      }
    }
  }
  EXPECT_EQ(boxes.boxes().size(), 4u);
  // Within the checks run together, a failed check passes its refusal on,
  // any other error refuses silently; a duplicate check that fails in itself
  // leaves the row.
  q.FieldByName("NAME").SetAsString("A1");
  q.FieldByName("ZIP").Clear();
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(RunPostChecks([&] { RequireValue(q, "ZIP", "Недопустимий індекс"); }), rt::data::Abort);
  EXPECT_THROW(RunPostChecks([&] { q.FieldByName("NAME").AsFloat(); }), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().size(), 5u);
  q.Post();
  EXPECT_NO_THROW(CheckDuplicateQuietly(q, {"NONE"}, "Дублікат"));
  EXPECT_EQ(q.RecordCount(), 1);
}

TEST_F(PageKit, TheRebuildQuestionKeepsTheRowsOrStartsAfresh) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  AppendRow(oth(), {{"NAME", str("Котельня")}, {"TYPE", str("O")}, {"TOWN", str("Ки#в")}});
  ASSERT_TRUE(page->OpenPage());
  const auto ask = [&] {
    RunAction([&] { AskRebuild("Таблиця буде переформована!", "Переформувати?", [&](bool k) { page->Rebuild(k); }); });
  };
  boxes->answer(rt::ui::mrCancel);
  ask();
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  boxes->answer(rt::ui::mrYes);
  ask();
  EXPECT_EQ(rowsOf(oth()).size(), 1u);
  EXPECT_EQ(fieldOf(oth(), 0, "TOWN"), str("Ки#в"));
  EXPECT_TRUE(page->QueryOth.Active());  // opened again
  boxes->answer(rt::ui::mrNo);
  ask();
  EXPECT_TRUE(rowsOf(oth()).empty());
}

// A table that is missing (deleted by hand) is made by the rebuild, keeping
// rows or not: there are none to keep.
TEST_F(PageKit, ARebuildMakesAMissingTable) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    std::filesystem::remove(oth());
    page->FillOth = [](const std::string& path) { AppendRow(path, {{"NAME", str("Котельня")}, {"TYPE", str("O")}}); };
    page->Rebuild(keep);
    EXPECT_EQ(fieldOf(oth(), 0, "NAME"), str("Котельня"));
    EXPECT_TRUE(page->QueryOth.Active());
  }
}

// A rebuild whose build fails, keeping the rows or not, reports the failure
// and leaves the table with its rows as it was, the page open on it.
TEST_F(PageKit, AFailedRebuildLeavesTheTableAndItsRows) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  AppendRow(oth(), {{"NAME", str("Котельня")}, {"TYPE", str("O")}, {"TOWN", str("Ки#в")}});
  AppendRow(oth(), {{"NAME", str("Склад")}, {"TYPE", str("N")}});
  const std::vector<Record> before = rowsOf(oth());
  ASSERT_TRUE(page->OpenPage());
  const auto missing = [](const std::string&) { throw rt::tables::TableError("PROM_PL.DBF: the table does not exist"); };
  struct Case {
    bool keep;
    bool throws;  // the build throws instead of reporting through its box
    const char* caption;
  };
  for (const Case& c : {Case{true, false, "Помилка при створенні"}, Case{false, false, "Помилка при створенні"},
                        Case{true, true, "Помилка"}, Case{false, true, "Помилка"}}) {
    SCOPED_TRACE(std::to_string(c.keep) + std::to_string(c.throws));
    page->FillOth = missing;
    boxes->answer(rt::ui::mrOk);
    RunAction([&] {
      if (!c.throws) return page->Rebuild(c.keep);
      page->Rebuild(c.keep, [] {
        EnsureTable(Data->DozvilPath, "OTH.DB", [](const std::string&) { throw rt::tables::TableError("no room"); });
        return true;
      });
    });
    EXPECT_EQ(boxes.boxes().back().title, c.caption);
    EXPECT_EQ(boxes.boxes().back().text, c.throws ? "no room" : "PROM_PL.DBF: the table does not exist");
    EXPECT_EQ(rowsOf(oth()), before);
    EXPECT_TRUE(page->QueryOth.Active());
    EXPECT_EQ(page->QueryOth.RecordCount(), 1);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.db + "/DOZVIL")) entries += e.is_directory();
    EXPECT_EQ(entries, 0);  // no build folder left beside it
  }
  // Built whole, the table takes the old one's place.
  page->FillOth = {};
  page->Rebuild(true);
  EXPECT_EQ(rowsOf(oth()), before);
  page->Rebuild(false);
  EXPECT_TRUE(rowsOf(oth()).empty());
  EXPECT_EQ(boxes.boxes().size(), 4u);
}

TEST_F(PageKit, AFailedStepShowsItsCaptionAndClosesThePage) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  folder.data.DozvilPath = dir.path() + "\\none";
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при створенні");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_FALSE(page->QueryOth.Active());
  // Quietly: no box, the page closed.
  folder.data.DozvilPath = folder.db + "\\DOZVIL";
  ASSERT_TRUE(page->OpenQuietly());
  folder.data.DBPath = dir.path() + "\\none";
  const std::size_t shown = boxes.boxes().size();
  EXPECT_FALSE(page->OpenQuietly());
  EXPECT_EQ(boxes.boxes().size(), shown);
  EXPECT_FALSE(page->QueryDev.Active());
}

// A declared table edited directly: fields from the layout, the stored
// text form, and its pending row posted by "Зберегти".
TEST_F(PageKit, ATableWrittenAtOnceHasItsPendingRowPostedBySaving) {
  ASSERT_TRUE(page->BuildTables());
  class TablePage : public PageForm {
   public:
    TablePage() : PageForm("FormTable") { DefineTable(TableDev, "TableDev", "DEV.DB"); }
    rt::data::Table TableDev;
  } tablePage;
  ASSERT_TRUE(tablePage.OpenPage());
  EXPECT_EQ(tablePage.TableDev.FieldCount(), static_cast<int>(common::GetLayout("DEV.DB").fields.size()));
  const int before = static_cast<int>(rowsOf(folder.dozvil("DEV.DB")).size());
  tablePage.TableDev.Append();
  tablePage.TableDev.FieldByName("NAME").SetText("Київ");
  tablePage.SaveChanges();
  EXPECT_EQ(tablePage.TableDev.State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), before, "NAME"), str("Ки#в"));
  EXPECT_EQ(tablePage.TableDev.FieldByName("NAME").Text(), "Київ");
  tablePage.SaveChanges();  // nothing pending
  EXPECT_EQ(static_cast<int>(rowsOf(folder.dozvil("DEV.DB")).size()), before + 1);
}

// A table component pointed at a file by its real path, a row put into
// editing only when it is not edited already, and a data set closed when
// the scope ends, also by an error.
TEST_F(PageKit, ATableOfARealPathEditedAndClosedAfterItsScope) {
  ASSERT_TRUE(page->BuildTables());
  AppendRow(oth(), {{"NAME", str("Склад")}, {"TYPE", str("O")}});
  rt::data::Table table;
  table.SetTableName("DEV.DB");
  PointAtFile(table, oth());
  EXPECT_EQ(table.TableName(), "OTH.DB");
  try {
    CloseAfter close{table};
    table.Open();
    EXPECT_FALSE(Editing(table));
    EditRow(table);
    EXPECT_EQ(table.State(), rt::data::DataSetState::Edit);
    table.FieldByName("ZIP").SetAsInteger(5);
    EditRow(table);  // the edit goes on
    EXPECT_TRUE(table.Modified());
    table.Post();
    table.Append();
    EditRow(table);
    EXPECT_EQ(table.State(), rt::data::DataSetState::Insert);
    throw std::runtime_error("ends the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(rowsOf(oth()).size(), 1u);
  EXPECT_EQ(fieldOf(oth(), 0, "ZIP"), num(5));
}

// A query over a declared table joined with another: its own columns by
// the alias, the joined fields after them (text shown decoded where it is
// stored), and statements that write the table's own columns only.
TEST_F(PageKit, AJoinedTableGivesFieldsThatAreReadAndNeverWritten) {
  ASSERT_TRUE(page->BuildTables());
  class JoinPage : public PageForm {
   public:
    JoinPage() : PageForm("FormJoin") {
      DefineQuery(QueryOth, "QueryOth", "DOZVIL\\OTH.DB",
                  {.columns = {"NAME", "PHONE", "ZIP"},
                   .orderBy = "O.NAME",
                   .alias = "O",
                   .joins = "LEFT JOIN \"DOZVIL\\DEV.DB\" D ON (D.ZIP = O.ZIP)",
                   .joined = {{"D.TOWN", rt::data::FieldType::String, 120, true},
                              {"D.TEL AS PHONE", rt::data::FieldType::String, 20, false}}});
      UseKeyedUpdate(QueryOth, UpdateOth, {"NAME"});
    }
    rt::data::Query QueryOth;
    rt::data::UpdateSQL UpdateOth;
  } joinPage;
  EXPECT_EQ(joinPage.QueryOth.SQL.Text(),
            "SELECT O.NAME, D.TEL AS PHONE, O.ZIP, D.TOWN\nFROM \"DOZVIL\\OTH.DB\" O\n"
            "LEFT JOIN \"DOZVIL\\DEV.DB\" D ON (D.ZIP = O.ZIP)\nORDER BY O.NAME");
  EXPECT_EQ(joinPage.UpdateOth.InsertSQL.Text(), "INSERT INTO \"DOZVIL\\OTH.DB\" (NAME, ZIP)\nVALUES (:NAME, :ZIP)");
  EXPECT_EQ(joinPage.UpdateOth.ModifySQL.Text(), "UPDATE \"DOZVIL\\OTH.DB\" SET NAME = :NAME, ZIP = :ZIP\nWHERE NAME = :OLD_NAME");
  AppendRow(folder.dozvil("DEV.DB"), {{"ZIP", num(1)}, {"TOWN", str("Ки#в")}, {"TEL", str("044")}});
  AppendRow(oth(), {{"NAME", str("Склад")}, {"ZIP", num(1)}});
  AppendRow(oth(), {{"NAME", str("Котельня")}, {"ZIP", num(2)}});
  ASSERT_TRUE(joinPage.OpenPage());
  rt::data::Query& q = joinPage.QueryOth;
  ASSERT_EQ(q.FieldCount(), 4);
  EXPECT_EQ(q.Fields(1).FieldName(), "PHONE");
  EXPECT_EQ(q.Fields(3).FieldName(), "TOWN");
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "Котельня");
  EXPECT_TRUE(q.FieldByName("TOWN").IsNull());
  q.Next();
  EXPECT_EQ(q.FieldByName("TOWN").Text(), "Київ");
  EXPECT_EQ(q.FieldByName("PHONE").Text(), "044");
  q.Edit();
  q.FieldByName("ZIP").SetAsInteger(7);
  q.FieldByName("TOWN").SetText("Львів");
  q.Post();
  q.ApplyUpdates();
  EXPECT_EQ(fieldOf(oth(), 0, "ZIP"), num(7));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 1, "TOWN"), str("Ки#в"));
}

// Abort is silent; errors of data, SQL, tables and conversions show their
// message under "Помилка"; anything else reaches the application handler.
TEST(PageActions, OneErrorPolicy) {
  th::app();
  th::ScriptedDialogs boxes;
  std::string handled;
  rt::ui::Application::setOnException([&](std::exception_ptr e) { handled = rt::ui::exceptionText(e); });
  struct Case {
    std::function<void()> fail;
    const char* box;
  };
  const Case cases[] = {
      {[] { throw rt::data::Abort(); }, nullptr},
      {[] { throw rt::data::DatabaseError("Field 'X' not found"); }, "Field 'X' not found"},
      {[] { throw rt::data::ConvertError("'три' is not a valid integer value"); }, "'три' is not a valid integer value"},
      {[] { throw rt::text::ConvertError("'x' is not a valid floating point value"); },
       "'x' is not a valid floating point value"},
      {[] { throw rt::tables::TableError("T.DB: the table does not exist"); }, "T.DB: the table does not exist"},
      {[] { throw rt::sql::SqlError("no such table"); }, "no such table"},
  };
  for (const Case& c : cases) {
    const std::size_t before = boxes.boxes().size();
    if (c.box) boxes->answer(rt::ui::mrOk);
    RunAction(c.fail);
    ASSERT_EQ(boxes.boxes().size(), before + (c.box ? 1 : 0));
    if (!c.box) continue;
    EXPECT_EQ(boxes.boxes().back().text, c.box);
    EXPECT_EQ(boxes.boxes().back().title, "Помилка");
    EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  }
  EXPECT_EQ(handled, "");
  RunAction([] { throw std::runtime_error("no folder"); });
  EXPECT_EQ(handled, "no folder");
  rt::ui::Application::setOnException({});
}

// A page that opens its data sets step by step points each one at its own
// folder; a table of a layout shows and takes stored text and writes each
// post at once.
TEST_F(PageKit, ADataSetOpensOnItsOwnFolder) {
  struct StepPage : PageForm {
    StepPage() : PageForm("FormSteps") {
      DefineTable(TabDev, "TabDev", "DEV.DB");
      DefineQuery(QueryOth, "QueryOth", "DOZVIL\\OTH.DB");
    }
    using PageForm::OpenDataSet;
    rt::data::Table TabDev;
    rt::data::Query QueryOth;
  } p;
  ASSERT_TRUE(page->BuildTables());
  p.OpenDataSet(p.TabDev);
  EXPECT_EQ(p.TabDev.DatabaseName(), folder.data.DozvilPath);
  EXPECT_FALSE(p.QueryOth.Active());
  p.TabDev.Edit();
  p.TabDev.FieldByName("TOWN").SetText("Київ");
  p.TabDev.FieldByName("PERNUM").SetText("№ 12'");  // plain: as typed
  p.TabDev.Post();
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "TOWN"), str("Ки#в"));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "PERNUM"), str("№ 12'"));
  p.OpenDataSet(p.QueryOth);
  EXPECT_EQ(p.QueryOth.DatabaseName(), folder.data.DBPath);
  p.ClosePage();
  EXPECT_FALSE(p.TabDev.Active());
  EXPECT_FALSE(p.QueryOth.Active());
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// A write that a table's folder does not allow is told in Ukrainian, with
// the table and its folder, however the layers wrapped the message.
TEST(ErrorText, AReadOnlyFolderInUkrainian) {
  const std::string mark = rt::tables::kNoWriteRight;
  struct Case {
    std::string message, shown;
  };
  const Case cases[] = {
      {"/db/DOZVIL/OTH.DB: " + mark, "Не вдалося записати таблицю OTH.DB: папка /db/DOZVIL доступна лише для читання."},
      {"Cannot open table for writing: /db/V.DBF: " + mark + " (no row was changed) at line 1, column 1 in SQL: x",
       "Не вдалося записати таблицю V.DBF: папка /db доступна лише для читання."},
      {"/db/V.DBF: field N: the value 123.45 does not fit in 5 characters",
       "/db/V.DBF: field N: the value 123.45 does not fit in 5 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.message), c.shown);
}

}  // namespace
}  // namespace prep
