/*
 * Tests the data-bound controls on a form over in-memory data sets. A move to another row
 * refreshes the controls through the data source. In the other direction the check box, the list
 * combo, the radio group and the lookup write to the field at once, while typed text waits in its
 * control. That text is written by Enter, by commitPendingEdits or by a post, including the post a
 * move causes. A refused value opens a box when it comes through the page or the navigator, and
 * reaches the caller as an exception when code posts.
 */
#include "runtime/ui/dbcontrols.h"

#include "runtime/data/clientdataset.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;
using namespace rt::data;

// A control-point row set: CHK ("1"/"0"), KIND (text), CLASS (text), SUBST
// (integer key into the substances list), NAM (text).
class DBControlsTest : public ::testing::Test {
 protected:
  // Fills both data sets before the controls are bound, then shows the page, so that a test starts
  // with the controls displaying row 1. Field definitions have to be complete before
  // CreateDataSet, which builds the fields from them.
  void SetUp() override {
    th::app();
    ds.Name = "TableCheck";
    ds.FieldDefs().Add("CHK", FieldType::String, 1);
    ds.FieldDefs().Add("KIND", FieldType::String, 10);
    ds.FieldDefs().Add("CLASS", FieldType::String, 1);
    ds.FieldDefs().Add("SUBST", FieldType::Integer);
    ds.FieldDefs().Add("NAM", FieldType::String, 40);
    ds.CreateDataSet();
    addRow("1", "точкове", "2", 301, "Перевірка джерел");
    addRow("0", "лінійне", "3", 337, "Перевірка викидів");
    // Makes the two rows the starting state, so ChangeCount() later counts just what a test
    // changes.
    ds.MergeChangeLog();
    // Appending left the last row current.
    ds.First();
    source.SetDataSet(&ds);

    subst.Name = "TableSubst";
    subst.FieldDefs().Add("CODE", FieldType::Integer);
    subst.FieldDefs().Add("NAME", FieldType::String, 40);
    subst.CreateDataSet();
    // Codes 301 and 337 are used by the two rows; 2902 is used by neither, so a test can pick it
    // as a new value.
    for (auto [code, name] : {std::pair{301, "Азоту діоксид"}, {337, "Вуглецю оксид"}, {2902, "Речовини зважені"}}) {
      subst.Append();
      subst.FieldByName("CODE").SetAsInteger(code);
      subst.FieldByName("NAME").SetAsString(name);
      subst.Post();
    }
    substSource.SetDataSet(&subst);

    page = std::make_unique<Form>("FormCheck");
    check = new DBCheckBox(page.get(), "DBCheckBoxCHK", "Виконувати");
    // These strings translate the field both ways: "1" shows a tick, and taking the tick away
    // writes "0".
    check->ValueChecked = "1";
    check->ValueUnchecked = "0";
    check->SetDataSource(&source);
    check->SetDataField("CHK");
    kind = new DBComboBox(page.get(), "DBComboBoxKind");
    kind->SetItems({"точкове", "лінійне", "площинне"});
    kind->SetDataSource(&source);
    kind->SetDataField("KIND");
    cls = new DBRadioGroup(page.get(), "DBRadioGroupClass", "Клас");
    cls->SetItems({"перший", "другий", "третій"}, 3);
    // Values pair with the captions by position: "2" in the field selects index 1, and picking the
    // third caption writes "3".
    cls->SetValues({"1", "2", "3"});
    cls->SetDataSource(&source);
    cls->SetDataField("CLASS");
    lookup = new DBLookupComboBox(page.get(), "DBLookupSubst");
    // The field holds the CODE and the control shows the NAME of the matching row: 301 appears as
    // "Азоту діоксид", and a pick writes the code back.
    lookup->SetListSource(&substSource, "CODE", "NAME");
    lookup->SetDataSource(&source);
    lookup->SetDataField("SUBST");
    text = new DBText(page.get(), "DBTextNAM");
    text->SetDataSource(&source);
    text->SetDataField("NAM");
    // Bound to the same field as the text above, so what the memo writes can be seen arriving in
    // another control.
    memo = new DBMemo(page.get(), "DBMemoNAM");
    memo->SetDataSource(&source);
    memo->SetDataField("NAM");
    // Post and Cancel are left out here; the navigator test makes them visible later.
    nav = new DBNavigator(page.get(), "DBNavigator1", nbFirst | nbPrior | nbNext | nbLast | nbInsert | nbDelete);
    nav->SetDataSource(&source);
    for (QWidget* w : std::initializer_list<QWidget*>{nav, check, kind, cls, lookup, text}) page->client()->add(w, Align::Top);
    page->client()->add(memo, Align::Client);
    page->client()->setContentsMargins(8, 8, 8, 8);
    page->resize(420, 340);
    page->Show();
    th::processEvents();
  }
  // The controls are linked to the sources, so the page goes while the sources and data sets are
  // still alive. Keep the page declared after them, so that member destruction follows the same
  // order.
  void TearDown() override { page.reset(); }
  void addRow(const char* chk, const char* k, const char* c, int s, const char* n) {
    ds.Append();
    ds.FieldByName("CHK").SetAsString(chk);
    ds.FieldByName("KIND").SetAsString(k);
    ds.FieldByName("CLASS").SetAsString(c);
    ds.FieldByName("SUBST").SetAsInteger(s);
    ds.FieldByName("NAM").SetAsString(n);
    ds.Post();
  }

  ClientDataSet ds, subst;
  DataSource source, substSource;
  std::unique_ptr<Form> page;
  // Owned by the page; these pointers dangle once it is reset.
  DBCheckBox* check;
  DBComboBox* kind;
  DBRadioGroup* cls;
  DBLookupComboBox* lookup;
  DBText* text;
  DBMemo* memo;
  DBNavigator* nav;
};

TEST_F(DBControlsTest, ControlsShowTheCurrentRowAndFollowIt) {
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(th::shownText(page.get(), "DBComboBoxKind"), "точкове");
  EXPECT_EQ(cls->ItemIndex(), 1);
  EXPECT_EQ(th::shownText(page.get(), "DBLookupSubst"), "Азоту діоксид");
  EXPECT_EQ(th::shownText(page.get(), "DBTextNAM"), "Перевірка джерел");
  EXPECT_EQ(th::shownText(page.get(), "DBMemoNAM"), "Перевірка джерел");
  // A navigator button's object name is the navigator's name followed by the button's, here Next.
  th::press(page.get(), "DBNavigator1Next");
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(th::shownText(page.get(), "DBComboBoxKind"), "лінійне");
  EXPECT_EQ(cls->ItemIndex(), 2);
  EXPECT_EQ(th::shownText(page.get(), "DBLookupSubst"), "Вуглецю оксид");
  EXPECT_EQ(th::shownText(page.get(), "DBTextNAM"), "Перевірка викидів");
  ds.Close();
  th::processEvents();
  // With the data set closed there is no row to show: the check box is disabled and the text is
  // blank.
  EXPECT_FALSE(check->isEnabled());
  EXPECT_EQ(th::shownText(page.get(), "DBTextNAM"), "");
}

// An edit too narrow for its value shows the value's beginning.
TEST_F(DBControlsTest, AnEditShowsTheBeginningOfALongValue) {
  auto* edit = new DBEdit(page.get(), "DBEditNAM");
  edit->setFixedWidth(40);
  edit->SetDataSource(&source);
  edit->SetDataField("NAM");
  th::processEvents();
  EXPECT_EQ(th::shownText(page.get(), "DBEditNAM"), "Перевірка джерел");
  // QLineEdit puts the cursor at the end when text is set and scrolls to it, which would hide the
  // beginning in a 40-pixel edit. Position 0 keeps the beginning in view, also after a move.
  EXPECT_EQ(edit->cursorPosition(), 0);
  ds.Next();
  EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(DBControlsTest, UserChangesGoIntoTheFields) {
  th::press(page.get(), "DBCheckBoxCHK");
  // The press itself put the data set into edit state; the test does not call Edit.
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(ds.FieldByName("CHK").AsString(), "0");
  th::pick(page.get(), "DBComboBoxKind", "площинне");
  EXPECT_EQ(ds.FieldByName("KIND").AsString(), "площинне");
  th::pick(page.get(), "DBRadioGroupClass", "третій");
  EXPECT_EQ(ds.FieldByName("CLASS").AsString(), "3");
  th::pick(page.get(), "DBLookupSubst", "Речовини зважені");
  EXPECT_EQ(ds.FieldByName("SUBST").AsInteger(), 2902);
  th::typeInto(page.get(), "DBMemoNAM", "Нова назва");
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Перевірка джерел");  // not yet written
  EXPECT_TRUE(commitPendingEdits(page.get()));
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Нова назва");
  ds.Post();
  // Five fields were changed in one row, and the log counts that as one change.
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(th::shownText(page.get(), "DBTextNAM"), "Нова назва");
  // A read-only data set takes nothing.
  ds.ReadOnly = true;
  ds.First();
  th::processEvents();
  EXPECT_FALSE(check->isEnabled());
  EXPECT_TRUE(memo->isReadOnly());
}

TEST_F(DBControlsTest, NavigatorButtonsAndDelete) {
  EXPECT_FALSE(nav->button(nbPost)->isVisible());
  EXPECT_TRUE(nav->button(nbInsert)->isVisible());
  EXPECT_FALSE(nav->button(nbFirst)->isEnabled());  // at the first row
  EXPECT_TRUE(nav->button(nbNext)->isEnabled());
  th::press(page.get(), "DBNavigator1Last");
  EXPECT_FALSE(nav->button(nbNext)->isEnabled());
  {
    th::ScriptedDialogs d;
    // Cancel in the question box keeps the row, so the count stays at 2.
    d->answer(mrCancel);
    th::press(page.get(), "DBNavigator1Delete");
    EXPECT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Видалити запис?");
    EXPECT_EQ(d.boxes()[0].icon, BoxIcon::Question);
  }
  nav->ConfirmDelete = false;
  {
    th::ScriptedDialogs d;
    // No answer is queued, so a question asked in spite of ConfirmDelete being off would fail the
    // test.
    th::press(page.get(), "DBNavigator1Delete");
  }
  EXPECT_EQ(ds.RecordCount(), 1);
  th::press(page.get(), "DBNavigator1Insert");
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  // Cancel has to be visible before it can be pressed, since the harness refuses hidden buttons.
  nav->SetVisibleButtons(kAllNavigateButtons);
  EXPECT_TRUE(nav->button(nbPost)->isEnabled());
  th::press(page.get(), "DBNavigator1Cancel");
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  th::screenshot(page.get(), "db-controls.png");
}

TEST_F(DBControlsTest, EditWritesThroughTextHandlerOnLeaving) {
  auto* edit = new DBEdit(page.get(), "DBEditNAM");
  edit->SetDataSource(&source);
  edit->SetDataField("NAM");
  page->client()->add(edit, Align::Top);
  edit->show();
  std::vector<std::string> seen;
  // The handler takes over the writing: it must store the text itself, and it refuses a value by
  // throwing. SetAsString does not call it again, as the single entry in the list shows.
  ds.FieldByName("NAM").OnSetText = [&](Field& f, const std::string& t) {
    seen.push_back(t);
    if (t == "погано") throw ConvertError("Невірна назва");
    f.SetAsString(t);
  };
  EXPECT_EQ(th::shownText(page.get(), "DBEditNAM"), "Перевірка джерел");
  th::typeInto(page.get(), "DBEditNAM", "Котельня");
  EXPECT_TRUE(seen.empty());
  th::pressKey(page.get(), "DBEditNAM", Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<std::string>{"Котельня"});
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Котельня");
  th::typeInto(page.get(), "DBEditNAM", "погано");
  {
    th::ScriptedDialogs d;
    d->answer(mrOk);
    // The refusal is told in a box and returned as false; the exception does not leave the call.
    EXPECT_FALSE(commitPendingEdits(page.get()));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Невірна назва");
  }
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Котельня");
  // Esc drops what was typed.
  th::pressKey(page.get(), "DBEditNAM", Qt::Key_Escape);
  // What comes back is the field's present value, "Котельня", and not the name the row had at the
  // start.
  EXPECT_EQ(th::shownText(page.get(), "DBEditNAM"), "Котельня");
}

// Text still in the controls goes into the row when the data set posts it,
// without the page committing the controls first.
TEST_F(DBControlsTest, PostTakesTheTextStillInTheControls) {
  auto* edit = new DBEdit(page.get(), "DBEditNAM");
  edit->SetDataSource(&source);
  edit->SetDataField("NAM");
  page->client()->add(edit, Align::Top);
  edit->show();
  // The last argument makes the combo editable: "площинне" is not among its items, yet it reaches
  // the field.
  auto* kindEdit = new DBComboBox(page.get(), "DBComboBoxKindEdit", true);
  kindEdit->SetItems({"точкове", "лінійне"});
  kindEdit->SetDataSource(&source);
  kindEdit->SetDataField("KIND");
  page->client()->add(kindEdit, Align::Top);
  kindEdit->show();
  std::string seen;
  ds.BeforePost = [&](DataSet& d) { seen = d.FieldByName("NAM").AsString() + "|" + d.FieldByName("KIND").AsString(); };

  th::typeInto(page.get(), "DBEditNAM", "Котельня");
  th::typeInto(page.get(), "DBComboBoxKindEdit", "площинне");
  ds.Post();
  // Both texts are in the fields before BeforePost runs, so a handler there sees what the user
  // typed.
  EXPECT_EQ(seen, "Котельня|площинне");
  // The memo is bound to the same field but was not typed into, so its old text must not overwrite
  // the edit's.
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Котельня");

  // A move posts the memo's text, through the navigator or from code.
  th::typeInto(page.get(), "DBMemoNAM", "Пічна");
  ds.Next();
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("NAM").AsString(), "Пічна");
  // A new row with text only in the edit is kept, not dropped as unchanged.
  th::press(page.get(), "DBNavigator1Insert");
  th::typeInto(page.get(), "DBEditNAM", "Нова");
  ds.Last();
  EXPECT_EQ(ds.RecordCount(), 3);

  // A refusal abandons the post; the text stays for the user to mend.
  ds.FieldByName("NAM").OnSetText = [](Field&, const std::string&) { throw ConvertError("Невірна назва"); };
  th::typeInto(page.get(), "DBEditNAM", "погано");
  // A post from code hands the refusal to the caller. The row stays in edit state and the typed
  // text stays in the control.
  EXPECT_THROW(ds.Post(), ConvertError);
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(edit->text().toStdString(), "погано");
  {
    th::ScriptedDialogs d;
    d->answer(mrOk);
    th::press(page.get(), "DBNavigator1First");
    ASSERT_EQ(d.boxes().size(), 1u);  // told once
    EXPECT_EQ(d.boxes()[0].text, "Невірна назва");
  }
  // The move is given up together with the post, so the third row, reached by Last, stays current.
  EXPECT_EQ(ds.RecNo(), 3);
  // The edit still holds the refused text; with the handler gone, a late write of it cannot raise
  // an error box that no script answers.
  ds.FieldByName("NAM").OnSetText = nullptr;
  th::processEvents();
}

TEST_F(DBControlsTest, SourceDestroyedFirst) {
  auto src = std::make_unique<DataSource>(&ds);
  auto* edit = new DBEdit(page.get(), "DBEditTemp");
  auto* n2 = new DBNavigator(page.get(), "DBNavigator2");
  edit->SetDataSource(src.get());
  edit->SetDataField("NAM");
  n2->SetDataSource(src.get());
  EXPECT_EQ(edit->text().toStdString(), "Перевірка джерел");
  src.reset();
  // The link was cleared when the source died, so the controls deleted below do not reach for a
  // dead object.
  EXPECT_EQ(edit->link().DataSource(), nullptr);
  // Deleting a child takes it out of its parent's list, so the page will not delete these controls
  // a second time.
  delete edit;
  delete n2;
}

}  // namespace
}  // namespace rt::ui
