// The demonstration form: a grid over an in-memory table, an edit on the
// current row's name, a save button and message boxes, exercising the whole
// path: typing in the grid, posting, the scripted box, the cached update.
#include <QPushButton>

#include "runtime/data/clientdataset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;
using namespace rt::data;

// Emission sources: ISTOCHN (number), NAME (text), SUBST (pick list).
class FormDemo : public Form {
 public:
  FormDemo() : Form("FormDemo") {
    SetCaption("Джерела викидів");
    QuerySources.Name = "QuerySources";
    QuerySources.FieldDefs().Add("ISTOCHN", FieldType::Integer);
    QuerySources.FieldDefs().Add("NAME", FieldType::String, 40);
    QuerySources.FieldDefs().Add("SUBST", FieldType::String, 4);
    QuerySources.CreateDataSet();
    for (auto [n, name, subst] : {std::tuple{1, "Котел", "0301"}, {2, "Піч", "0337"}, {3, "Труба", "2902"}}) {
      QuerySources.Append();
      QuerySources.FieldByName("ISTOCHN").SetAsInteger(n);
      QuerySources.FieldByName("NAME").SetAsString(name);
      QuerySources.FieldByName("SUBST").SetAsString(subst);
      QuerySources.Post();
    }
    QuerySources.MergeChangeLog();
    QuerySources.First();
    // The name goes through its text handler, as stored text does; it marks
    // what was typed with a star.
    QuerySources.FieldByName("NAME").OnSetText = [](Field& f, const std::string& text) { f.SetAsString(text + "*"); };
    QuerySources.BeforePost = [this](DataSet& ds) { QuerySourcesBeforePost(ds); };
    QuerySources.OnUpdateRecord = [this](DataSet& ds, UpdateKind kind, UpdateAction& action) {
      written.push_back((kind == UpdateKind::Insert ? "insert " : kind == UpdateKind::Modify ? "modify " : "delete ") +
                        ds.FieldByName("NAME").AsString());
      action = UpdateAction::Applied;
    };
    DataSourceSources.SetDataSet(&QuerySources);

    auto* top = new Panel(this, "PanelTop", "");
    top->SetBevel(Bevel::None);
    auto* label = makeLabel(top, "LabelName", "Назва джерела:");
    DBEditName = new DBEdit(top, "DBEditName");
    DBEditName->SetDataSource(&DataSourceSources);
    DBEditName->SetDataField("NAME");
    BitBtnApply = make<QPushButton>(top, "BitBtnApply", "Зберегти");
    top->layoutAlign()->setContentsMargins(6, 6, 6, 6);
    top->layoutAlign()->add(label, Align::Left, label->sizeHint().width() + 8);
    top->layoutAlign()->add(BitBtnApply, Align::Right, 100);
    top->layoutAlign()->add(DBEditName, Align::Client);
    client()->add(top, Align::Top, 38);

    DBGrid1 = new DBGrid(this, "DBGrid1");
    DBGrid1->SetDataSource(&DataSourceSources);
    DBGrid1->addColumn("ISTOCHN", "Код дж.", 70);
    DBGrid1->addColumn("NAME", "Назва джерела викиду", 220);
    Column& subst = DBGrid1->addColumn("SUBST", "Речовина", 90);
    subst.PickList = {"0301", "0337", "2902"};
    DBGrid1->columnsChanged();
    client()->add(DBGrid1, Align::Client);
    connect(BitBtnApply, &QPushButton::clicked, this, guard([this](bool) { BitBtnApplyClick(); }));
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BitBtnApply->click(); });
    resize(520, 260);
  }

  void QuerySourcesBeforePost(DataSet& ds) {
    if (ds.FieldByName("ISTOCHN").IsNull() || ds.FieldByName("ISTOCHN").AsInteger() <= 0) {
      MessageBox("Недопустимий код джерела", "Помилка", MB_OK | MB_ICONERROR);
      throw Abort();
    }
  }

  void BitBtnApplyClick() {
    if (!commitPendingEdits(this)) return;
    if (QuerySources.State() == DataSetState::Edit || QuerySources.State() == DataSetState::Insert) QuerySources.Post();
    if (!QuerySources.UpdatesPending()) return;
    if (MessageBox("Зберегти зміни?", "Увага!", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    QuerySources.ApplyUpdates();
  }

  ClientDataSet QuerySources;
  DataSource DataSourceSources;
  DBEdit* DBEditName;
  QPushButton* BitBtnApply;
  DBGrid* DBGrid1;
  std::vector<std::string> written;
};

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    Application::setSilentException([](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const Abort&) {
        return true;
      } catch (...) {
        return false;
      }
    });
  }
  void TearDown() override { Application::setSilentException(nullptr); }
};

TEST_F(DemoTest, TypingPostingScriptedBoxAndCachedUpdate) {
  auto form = std::make_unique<FormDemo>();
  FormDemo& f = *form;
  f.Show();
  th::processEvents();
  EXPECT_EQ(th::cellText(&f, "DBGrid1", 0, 1), "Котел");
  EXPECT_EQ(th::cellText(&f, "DBGrid1", 2, 2), "2902");
  EXPECT_EQ(th::shownText(&f, "DBEditName"), "Котел");

  // Typing in the grid: the edit goes through the field's OnSetText; moving
  // to another row posts it into the cache.
  th::typeIntoCell(&f, "DBGrid1", 1, 1, "Піч плавильна");
  EXPECT_EQ(f.QuerySources.RecNo(), 2);
  EXPECT_EQ(f.QuerySources.State(), DataSetState::Edit);
  EXPECT_EQ(th::shownText(&f, "DBEditName"), "Піч плавильна*");
  th::pressKey(&f, "DBGrid1", Qt::Key_Down);
  EXPECT_EQ(f.QuerySources.RecNo(), 3);
  EXPECT_EQ(f.QuerySources.State(), DataSetState::Browse);
  EXPECT_EQ(f.QuerySources.ChangeCount(), 1);
  EXPECT_EQ(th::cellText(&f, "DBGrid1", 1, 1), "Піч плавильна*");

  // Down on the last row appends; a row without a code is refused by the
  // error box and stays being inserted.
  th::pressKey(&f, "DBGrid1", Qt::Key_Down);
  EXPECT_EQ(f.QuerySources.State(), DataSetState::Insert);
  EXPECT_EQ(f.DBGrid1->rowsShown(), 4);
  EXPECT_EQ(f.DBGrid1->currentGridRow(), 3);
  th::typeIntoCell(&f, "DBGrid1", 3, 1, "Нове");
  th::typeIntoCell(&f, "DBGrid1", 3, 2, "0337");
  {
    th::ScriptedDialogs d;
    d->answer(IDOK);
    th::press(&f, "BitBtnApply");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, "Помилка");
    EXPECT_EQ(d.boxes()[0].text, "Недопустимий код джерела");
    EXPECT_EQ(d.boxes()[0].icon, BoxIcon::Error);
  }
  EXPECT_EQ(f.QuerySources.State(), DataSetState::Insert);
  EXPECT_TRUE(f.written.empty());

  // With a code the save posts, asks, and applies the cache.
  th::typeIntoCell(&f, "DBGrid1", 3, 0, "4");
  {
    th::ScriptedDialogs d;
    d->answer(IDYES);
    th::pressKey(&f, "DBGrid1", Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, "Увага!");
    EXPECT_EQ(d.boxes()[0].text, "Зберегти зміни?");
    EXPECT_EQ(d.boxes()[0].buttons, (std::vector<int>{IDYES, IDNO}));
  }
  EXPECT_EQ(f.QuerySources.State(), DataSetState::Browse);
  EXPECT_EQ(f.QuerySources.RecordCount(), 4);
  EXPECT_FALSE(f.QuerySources.UpdatesPending());
  EXPECT_EQ(f.written, (std::vector<std::string>{"modify Піч плавильна*", "insert Нове*"}));
  EXPECT_EQ(th::cellText(&f, "DBGrid1", 3, 0), "4");

  // The edit writes the current row's name when the page saves.
  f.QuerySources.First();
  th::processEvents();
  EXPECT_EQ(f.DBGrid1->currentGridRow(), 0);
  EXPECT_EQ(th::shownText(&f, "DBEditName"), "Котел");
  th::typeInto(&f, "DBEditName", "Котел №2");
  {
    th::ScriptedDialogs d;
    d->answer(IDYES);
    th::press(&f, "BitBtnApply");
  }
  EXPECT_EQ(f.written.back(), "modify Котел №2*");
  EXPECT_EQ(th::cellText(&f, "DBGrid1", 0, 1), "Котел №2*");
  th::screenshot(&f, "demo-form.png");
  // The form (and its data source) goes before the grid's widgets.
  form.reset();
}

}  // namespace
}  // namespace rt::ui
