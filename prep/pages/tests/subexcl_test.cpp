// The substance-exclusion dialog: EXCL.DB of the program folder with its
// default rows, the pick of a substance, the rebuild with the defaults, and
// the bulk update of the marks in the database's four tables.
#include <gtest/gtest.h>

#include "prep/pages/f_subexcl.h"
#include "prep/pages/tests/subst_fixture.h"
#include "prep/shell/f_progress.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::Table;
using tb::Value;

using testing::num;
using testing::str;

using testing::kDefaultMarks;

// The base SubstFolders is built before SetUp runs and destroyed after TearDown, so the folders
// and FormSelect exist for the whole life of the form.
class SubExcl : public ::testing::Test, public testing::SubstFolders {
 protected:
  std::unique_ptr<TFormSubExcl> form;
  std::string excl() const { return inst.program + "EXCL.DB"; }
  void SetUp() override {
    form = std::make_unique<TFormSubExcl>();
    // FormProgress is a global that may already be set; ownProgress_ records that this fixture
    // made it, so TearDown deletes nothing it does not own.
    if (!FormProgress) {
      FormProgress = CreateFormProgress();
      ownProgress_ = true;
    }
  }
  void TearDown() override {
    // The form goes first, while the progress window and the folders it works with still exist.
    form.reset();
    if (ownProgress_) {
      delete FormProgress;
      FormProgress = nullptr;
    }
  }
  // A table of DOZVIL with a substance, its marks and one other field.
  void markTable(const std::string& name, const std::vector<std::pair<double, std::string>>& rows) const {
    std::vector<tb::Record> records;
    // An empty marks text is stored as null, not as an empty string. ISTOCHN is 1 in each row, so
    // a test can see whether an update touched another field.
    for (const auto& [subst, marks] : rows) records.push_back({num(1), num(subst), marks.empty() ? Value() : str(marks)});
    testing::makeTable(dz(name), {{"ISTOCHN", tb::FieldType::Float, 0, 0}, {"SUBST", tb::FieldType::Float, 0, 0},
                                  {"EXCL", tb::FieldType::String, 255, 0}},
                       records);
  }

 private:
  bool ownProgress_ = false;
};

TEST_F(SubExcl, TheListIsMadeWithItsDefaultRowsAndNeverChangedByAnOpen) {
  form->BuildTables();
  const std::string lines = testing::pxcheckOutput(excl());
  // The rows come in stored order, not sorted by code: 410 stands after 11815.
  EXPECT_EQ(lines, "SUBST:6:8,EXCL:1:255\n11812|" + kDefaultMarks + "\n11815|" + kDefaultMarks + "\n410|" +
                       kDefaultMarks + "\n");
  {
    // The edit makes the list differ from the defaults: the first row, 11812, goes and 301 comes
    // in. Had the second BuildTables rewritten the file, the comparison below would fail. The
    // block closes the table before that call.
    auto t = Table::open(excl(), tb::OpenMode::ReadWrite);
    t->removeRow(0);
    t->append({num(301), str("6.2")});
  }
  const auto rows = testing::rowsOf(excl());
  form->BuildTables();
  EXPECT_EQ(testing::rowsOf(excl()), rows);

  // "Сформувати заново": the defaults again, on Yes only.
  form->OpenPage();
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrNo);
    th::press(form.get(), "BitBtn2");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Переформувати цю таблицю за замовчанням?");
    EXPECT_EQ(boxes.boxes()[0].title, "Таблиця буде переформована!");
    EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  }
  EXPECT_EQ(testing::rowsOf(excl()), rows);
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(form.get(), "BitBtn2");
  }
  // The edit is gone: 11812 is back and 301 is not. The dialog's own dataset must also be open
  // again with the three rows after the rebuild.
  EXPECT_EQ(codes(excl()), (std::vector<double>{11812, 11815, 410}));
  EXPECT_TRUE(form->TabExcl.Active());
  EXPECT_EQ(form->TabExcl.RecordCount(), 3);
  form->ClosePage();

  // A program folder that cannot take the list: nothing is reported.
  Table::removeFiles(excl());
  // A directory now holds the name EXCL.DB, so no file can be made there. The test passes if
  // BuildTables returns without throwing.
  testing::makeDirs(excl());
  form->BuildTables();
}

TEST_F(SubExcl, TheMarksGoIntoTheFourTablesOnce) {
  form->BuildTables();
  {
    auto t = Table::open(excl(), tb::OpenMode::ReadWrite);
    t->append({num(301), str("6.2 8.1")});
    t->append({num(330), str("6.2 6.3")});
    t->append({num(301), str("9.1")});  // a second row of a substance: the first counts
  }
  // The rows cover the cases of the update: 301 has no mark yet, 330 has an old one to replace,
  // 337 has one but is not in the list, 410 comes from the default rows, and 602 has neither a
  // mark nor a list row.
  for (const char* table : {"SUB.DB", "VIBR.DB", "VIBRS.DB"})
    markTable(table, {{301, ""}, {330, "13.1"}, {337, "9.1"}, {410, ""}, {602, ""}});
  markTable("CTRL.DB", {{301, "9.2"}, {330, " 8.1"}, {410, ""}, {337, ""}});
  form->OpenPage();
  th::ScriptedDialogs boxes;
  // The answers are used in the order of the boxes: Yes to the question, then OK to the closing
  // message.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(form.get(), "Button1");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Ви впевнені, що хочете оновити виключення в таблицях \"Речовини\", \"Викиди\", \"Пропозиції?\"");
  EXPECT_EQ(boxes.boxes()[0].title, "Виключення речовин");
  EXPECT_EQ(boxes.boxes()[1].text,
            "Оновлення завершено. Для внесення змін до вихідних таблиць 8.1, 9.х, 12.1 скористайтеся засобами розділу "
            "\"Пропозиції та контроль\".");
  EXPECT_EQ(boxes.boxes()[1].title, "Виключення речовин");
  EXPECT_EQ(boxes.boxes()[1].buttons, (std::vector<int>{rt::ui::mrOk}));
  EXPECT_EQ(boxes.boxes()[1].icon, rt::ui::BoxIcon::None);
  for (const char* table : {"SUB.DB", "VIBR.DB", "VIBRS.DB"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(cell(dz(table), 301, "EXCL"), str("6.2 8.1"));
    EXPECT_EQ(cell(dz(table), 330, "EXCL"), str("6.2 6.3"));
    EXPECT_EQ(cell(dz(table), 337, "EXCL"), Value());  // not in the list: its mark goes
    EXPECT_EQ(cell(dz(table), 410, "EXCL"), str(kDefaultMarks));
    EXPECT_EQ(cell(dz(table), 602, "EXCL"), Value());
    // Only EXCL is written; the neighbouring field keeps its value.
    EXPECT_EQ(cell(dz(table), 602, "ISTOCHN"), num(1));
  }
  // CTRL.DB takes only the marks 8.1, 9.1, 9.2 and 12.1, each with a blank before it. So "6.2 8.1"
  // becomes " 8.1", where the other three tables get the full text.
  EXPECT_EQ(cell(dz("CTRL.DB"), 301, "EXCL"), str(" 8.1"));
  // None of "6.2 6.3" is among those four, so the old " 8.1" is replaced by null.
  EXPECT_EQ(cell(dz("CTRL.DB"), 330, "EXCL"), Value());
  EXPECT_EQ(cell(dz("CTRL.DB"), 410, "EXCL"), str(" 8.1 9.1 9.2 12.1"));
  EXPECT_EQ(FormProgress->progress(), 0);
  EXPECT_TRUE(FormProgress->isHidden());
}

TEST_F(SubExcl, WithoutSomeTablesTheOthersAreUpdated) {
  form->BuildTables();
  // SUB.DB exists but has no rows, while VIBRS.DB and CTRL.DB do not exist at all. Neither case
  // may stop the update of VIBR.DB or its closing box.
  markTable("SUB.DB", {});
  markTable("VIBR.DB", {{410, "9.1"}});
  form->OpenPage();
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(form.get(), "Button1");
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(cell(dz("VIBR.DB"), 410, "EXCL"), str(kDefaultMarks));
  // The update skips an absent table and does not create it.
  EXPECT_FALSE(Table::exists(dz("CTRL.DB")));
  // Answered No: nothing.
  boxes->answer(rt::ui::mrNo);
  // The table is made again with the old mark, since the first run has already replaced it;
  // otherwise the check after No would prove nothing.
  markTable("VIBR.DB", {{410, "9.1"}});
  th::press(form.get(), "Button1");
  EXPECT_EQ(cell(dz("VIBR.DB"), 410, "EXCL"), str("9.1"));
}

TEST_F(SubExcl, ASubstanceIsPickedFromTheReference) {
  form->BuildTables();
  {
    auto t = Table::open(excl(), tb::OpenMode::ReadWrite);
    t->removeAllRows();
  }
  form->OpenPage();
  // On the marks column of an empty list: an empty row, no pick.
  form->DBGridFill->SetSelectedIndex(2);
  {
    th::ScriptedDialogs boxes;
    form->DBGridFillEditButtonClick();
  }
  // The click itself started the new row. The next click, on the substance column, fills this same
  // unposted row.
  EXPECT_EQ(form->TabExcl.State(), rt::data::DataSetState::Insert);
  form->DBGridFill->SetSelectedIndex(0);
  {
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSelect", [this](QWidget& dialog) {
      // The lambda runs while the selection dialog is open, the time when its query is active.
      // Code 337 comes from the fixture's PDK.DBF, and its stored name must read back as shown
      // text.
      ASSERT_TRUE(form->QuerySubstTabCh.Locate("CODE", num(337)));
      EXPECT_EQ(form->QuerySubstTabCh.FieldByName("NAME").Text(), "Вуглецю оксид");
      // The row on which the query stands when the dialog closes with OK is the pick, so 337 goes
      // into SUBST.
      static_cast<rt::ui::Form&>(dialog).SetModalResult(rt::ui::mrOk);
    });
    form->DBGridFillEditButtonClick();
  }
  EXPECT_EQ(form->TabExcl.FieldByName("SUBST").Value(), num(337));
  EXPECT_EQ(form->TabExcl.State(), rt::data::DataSetState::Insert);  // posted by the user
  EXPECT_FALSE(form->QuerySubstTabCh.Active());
  form->TabExcl.FieldByName("EXCL").SetText("9.1 9.2");
  form->TabExcl.Post();
  // Cancelled: the row stays as it was.
  {
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSelect", rt::ui::mrCancel);
    form->DBGridFillEditButtonClick();
  }
  // A cancelled pick does not even put the posted row into edit.
  EXPECT_EQ(form->TabExcl.State(), rt::data::DataSetState::Browse);
  form->ClosePage();
  EXPECT_EQ(testing::rowsOf(excl()), (std::vector<tb::Record>{{num(337), str("9.1 9.2")}}));
}

TEST_F(SubExcl, TheMainWindowsHooksReachTheDialog) {
  ShellServices services;
  // CreateFormSubExcl works on the global FormSubExcl, not on the fixture's form, so the old
  // pointer is kept and put back at the end.
  TFormSubExcl* previous = FormSubExcl;
  CreateFormSubExcl(services);
  ASSERT_TRUE(services.SubExclBuildTables && services.SubExclDialog);
  // The hook makes EXCL.DB without the dialog being shown.
  services.SubExclBuildTables();
  EXPECT_TRUE(Table::exists(excl()));
  {
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSubExcl", [](QWidget& dialog) {
      EXPECT_TRUE(FormSubExcl->TabExcl.Active());
      EXPECT_EQ(th::shownText(&dialog, "Label1"), "номери таблиць з інструкції 108, розділені пробілом");
      EXPECT_EQ(FormSubExcl->Caption(), "Обмеження речовин");
      static_cast<rt::ui::Form&>(dialog).SetModalResult(rt::ui::mrCancel);
    });
    services.SubExclDialog();
  }
  // The list is open only while the dialog is shown: active inside the lambda, closed after it.
  EXPECT_FALSE(FormSubExcl->TabExcl.Active());
  DestroyFormSubExcl();
  FormSubExcl = previous;
}

TEST_F(SubExcl, AFailedUpdateStopsWithItsErrorAndNoFinalBox) {
  form->BuildTables();
  markTable("SUB.DB", {{410, ""}});
  // The tables are updated in the order SUB.DB, VIBR.DB, VIBRS.DB, so the failure falls in the
  // middle. Substance 410 is in all three and in the default list, so each would get a mark if
  // reached.
  testing::makeTable(dz("VIBR.DB"), {{"SUBST", tb::FieldType::Float, 0, 0}}, {{num(410)}});  // no EXCL
  markTable("VIBRS.DB", {{410, ""}});
  form->OpenPage();
  th::ScriptedDialogs boxes;
  // The second answer closes the error box, which comes in place of the final message.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(form.get(), "Button1");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  EXPECT_NE(boxes.boxes()[1].text.find("EXCL"), std::string::npos) << boxes.boxes()[1].text;
  EXPECT_EQ(cell(dz("SUB.DB"), 410, "EXCL"), str(kDefaultMarks));  // done before the failure
  // The run ended at VIBR.DB, so this table keeps its null, while SUB.DB is not rolled back.
  EXPECT_EQ(cell(dz("VIBRS.DB"), 410, "EXCL"), Value());
  // The progress window must be hidden on the error path too.
  EXPECT_TRUE(FormProgress->isHidden());
}

}  // namespace
}  // namespace prep
