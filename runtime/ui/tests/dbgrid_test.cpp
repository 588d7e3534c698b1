#include "runtime/ui/dbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "runtime/data/clientdataset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/formgrid.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;
using namespace rt::data;

// A page with one grid over CODE (integer), NAME (text), NOTE (text).
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    ds.Name = "TableSubst";
    ds.FieldDefs().Add("CODE", FieldType::Integer);
    ds.FieldDefs().Add("NAME", FieldType::String, 30);
    ds.FieldDefs().Add("NOTE", FieldType::String, 30);
    ds.CreateDataSet();
    for (auto [code, name] : {std::pair{301, "Азоту діоксид"}, {337, "Вуглецю оксид"}, {2902, "Речовини зважені"}}) {
      ds.Append();
      ds.FieldByName("CODE").SetAsInteger(code);
      ds.FieldByName("NAME").SetAsString(name);
      ds.Post();
    }
    ds.MergeChangeLog();
    ds.First();
    source.SetDataSet(&ds);
    page = std::make_unique<Form>("FormSubst");
    grid = new DBGrid(page.get(), "DBGrid1");
    grid->SetDataSource(&source);
    grid->addColumn("CODE", "Код", 60).ReadOnly = true;
    grid->addColumn("NAME", "Назва речовини", 200);
    grid->addColumn("NOTE", "Примітка", 120);
    page->client()->add(grid, Align::Client);
    page->resize(420, 200);
    page->Show();
    th::processEvents();
  }
  void TearDown() override { page.reset(); }

  ClientDataSet ds;
  DataSource source;
  std::unique_ptr<Form> page;
  DBGrid* grid = nullptr;
};

TEST_F(GridTest, CurrentRowFollowsTheDataSetAndBack) {
  EXPECT_EQ(grid->rowsShown(), 3);
  EXPECT_EQ(grid->currentGridRow(), 0);
  ds.Next();
  th::processEvents();
  EXPECT_EQ(grid->currentIndex().row(), 1);
  th::clickCell(page.get(), "DBGrid1", 2, 1);
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Речовини зважені");
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Up);
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString().toStdString(), "\u25B6");
  ds.Close();
  th::processEvents();
  EXPECT_EQ(grid->rowsShown(), 0);
  EXPECT_EQ(grid->currentGridRow(), -1);
}

TEST_F(GridTest, ColumnAttributes) {
  Column& note = grid->Columns()[2];
  note.Color = QColor(255, 251, 240);
  note.Visible = false;
  grid->columnsChanged();
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Назва речовини");
  EXPECT_EQ(grid->columnWidth(1), 200);
  note.Visible = true;
  grid->columnsChanged();
  EXPECT_EQ(grid->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
  EXPECT_TRUE(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  // A read-only column takes no edit; the others do.
  EXPECT_NONFATAL_FAILURE(th::typeIntoCell(page.get(), "DBGrid1", 0, 0, "1"), "cannot be edited");
  th::typeIntoCell(page.get(), "DBGrid1", 0, 2, "основна");
  EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "основна");
  // Without columns every visible field is shown under its label.
  ds.FieldByName("NOTE").Visible = false;
  ds.FieldByName("NAME").SetDisplayLabel("Назва");
  grid->SetColumns({});
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Назва");
}

TEST_F(GridTest, BandSpansItsAdjacentColumnsOverTheirTitles) {
  const int plain = grid->horizontalHeader()->sizeHint().height();
  EXPECT_EQ(grid->bandSpan(1), std::make_pair(-1, -1));
  grid->Columns()[1].Band = "Опис";
  grid->Columns()[2].Band = "Опис";
  grid->columnsChanged();
  th::processEvents();
  EXPECT_EQ(grid->bandSpan(0), std::make_pair(-1, -1));
  EXPECT_EQ(grid->bandSpan(1), std::make_pair(1, 2));
  EXPECT_EQ(grid->bandSpan(2), std::make_pair(1, 2));
  EXPECT_GT(grid->horizontalHeader()->sizeHint().height(), plain);
  EXPECT_EQ(grid->horizontalHeader()->height(), grid->horizontalHeader()->sizeHint().height());
  th::screenshot(page.get(), "grid-bands.png");
  // Columns of different bands are spans of their own; the titles stay.
  grid->Columns()[2].Band = "Інше";
  grid->columnsChanged();
  EXPECT_EQ(grid->bandSpan(1), std::make_pair(1, 1));
  EXPECT_EQ(grid->bandSpan(2), std::make_pair(2, 2));
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Примітка");
}

TEST_F(GridTest, ColumnsWidenToTheirTitlesAndTheStretchedOneKeepsItsTitle) {
  grid->Columns()[0].Title = "Код\nречовини за переліком";
  grid->Columns()[0].Width = 20;
  fitColumnsToTitles(grid);
  const int coded = titleWidth(grid, grid->column(0));
  EXPECT_GT(coded, grid->fontMetrics().horizontalAdvance(QString::fromUtf8("речовини за переліком")));
  EXPECT_EQ(grid->columnWidth(0), coded);
  EXPECT_EQ(grid->columnWidth(1), 200);  // wider than its title already
  // The last column takes the room left, but not less than its title.
  grid->Columns()[2].Title = "Примітка до назви речовини";
  stretchLastColumn(grid);
  page->resize(900, 200);
  th::processEvents();
  EXPECT_EQ(grid->columnWidth(2), grid->viewport()->width() - coded - 200);
  page->resize(300, 200);
  th::processEvents();
  EXPECT_EQ(grid->columnWidth(2), titleWidth(grid, grid->column(2)));
}

TEST_F(GridTest, TitleClickEllipsisAndPickList) {
  std::vector<std::string> events;
  grid->OnTitleClick = [&](DBGrid&, Column& c) { events.push_back("title " + c.FieldName); };
  grid->OnEditButtonClick = [&](DBGrid& g, Column& c) {
    events.push_back("dots " + c.FieldName);
    g.DataSet()->Edit();
    g.DataSet()->FieldByName("NAME").SetAsString("Пил");
  };
  grid->Columns()[1].ButtonStyle = ColumnButton::Ellipsis;
  grid->Columns()[2].PickList = {"основна", "додаткова"};
  grid->columnsChanged();
  emit grid->horizontalHeader()->sectionClicked(1);
  th::clickCell(page.get(), "DBGrid1", 1, 1);
  grid->SetEditorMode(true);
  auto* dots = grid->findChild<QAction*>("EllipsisButton");
  ASSERT_NE(dots, nullptr);
  dots->trigger();
  EXPECT_EQ(events, (std::vector<std::string>{"title NAME", "dots NAME"}));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Пил");
  grid->commitEditor();
  th::clickCell(page.get(), "DBGrid1", 1, 2);
  grid->SetEditorMode(true);
  auto* combo = grid->findChild<QComboBox*>("InplaceEditor");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), "додаткова");
  th::screenshot(page.get(), "grid-picklist-editor.png");
  grid->commitEditor();
}

// A lookup column (the group of a substance, by the group code) offers the
// groups its lookup data set lists and writes the picked group's code.
TEST_F(GridTest, ALookupColumnPicksFromItsLookupDataSet) {
  ClientDataSet groups;
  groups.FieldDefs().Add("GR", FieldType::Integer);
  groups.FieldDefs().Add("GNAME", FieldType::String, 30);
  groups.CreateDataSet();
  for (auto [code, name] : {std::pair{1, "Неорганічні"}, {2, "Органічні"}}) {
    groups.Append();
    groups.FieldByName("GR").SetAsInteger(code);
    groups.FieldByName("GNAME").SetAsString(name);
    groups.Post();
  }
  ClientDataSet subst;
  subst.FieldDefs().Add("NAME", FieldType::String, 30);
  subst.FieldDefs().Add("GR", FieldType::Integer);
  Field& group = subst.AddField("_GR", FieldType::String, 30, FieldKind::Lookup);
  group.KeyFields = "GR";
  group.LookupDataSet = &groups;
  group.LookupKeyFields = "GR";
  group.LookupResultField = "GNAME";
  subst.CreateDataSet();
  subst.Append();
  subst.FieldByName("NAME").SetAsString("Аміак");
  subst.FieldByName("GR").SetAsInteger(1);
  subst.Post();
  DataSource src;
  src.SetDataSet(&subst);
  grid->SetDataSource(&src);
  grid->SetColumns({});
  grid->addColumn("NAME", "Назва", 120);
  grid->addColumn("_GR", "Група", 120);
  grid->columnsChanged();
  EXPECT_EQ(grid->cellText(0, 1), "Неорганічні");
  th::clickCell(page.get(), "DBGrid1", 0, 1);
  grid->SetEditorMode(true);
  auto* combo = grid->findChild<QComboBox*>("InplaceEditor");
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  ASSERT_EQ(combo->count(), 3);  // an empty choice clears the key
  EXPECT_EQ(combo->currentText().toStdString(), "Неорганічні");
  combo->setCurrentIndex(2);
  grid->commitEditor();
  EXPECT_EQ(subst.FieldByName("GR").AsInteger(), 2);
  EXPECT_EQ(grid->cellText(0, 1), "Органічні");
  // With an ellipsis button the column picks through the button.
  grid->Columns()[1].ButtonStyle = ColumnButton::Ellipsis;
  grid->columnsChanged();
  th::clickCell(page.get(), "DBGrid1", 0, 0);
  th::clickCell(page.get(), "DBGrid1", 0, 1);
  grid->SetEditorMode(true);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->findChild<QComboBox*>("InplaceEditor"), nullptr);
  EXPECT_NE(grid->findChild<QAction*>("EllipsisButton"), nullptr);
  grid->SetEditorMode(false);
  grid->SetDataSource(&source);
}

// The last shown column takes the room the other shown columns leave; a
// hidden column takes none.
TEST_F(GridTest, TheLastShownColumnTakesTheRoomLeft) {
  grid->Columns()[1].Visible = false;
  grid->columnsChanged();
  stretchLastColumn(grid);
  page->resize(500, 200);
  th::processEvents();
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->columnWidth(1), grid->viewport()->width() - 60);
  EXPECT_EQ(grid->columnWidth(0), 60);
}

TEST_F(GridTest, InsertCancelAndDeleteKeys) {
  th::clickCell(page.get(), "DBGrid1", 1, 1);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Insert);
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(grid->rowsShown(), 4);
  EXPECT_EQ(grid->currentGridRow(), 1);
  EXPECT_EQ(grid->cellText(1, 1), "");
  EXPECT_EQ(grid->cellText(2, 1), "Вуглецю оксид");
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Escape);
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(grid->rowsShown(), 3);
  // Up in an untouched appended row drops it.
  th::clickCell(page.get(), "DBGrid1", 2, 1);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Down);
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Up);
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.RecordCount(), 3);

  // Ctrl+Delete asks first; Cancel keeps the row, OK deletes it.
  th::clickCell(page.get(), "DBGrid1", 0, 1);
  {
    th::ScriptedDialogs d;
    d->answer(mrCancel).answer(mrOk);
    th::pressKey(page.get(), "DBGrid1", Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 3);
    th::pressKey(page.get(), "DBGrid1", Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].text, "Видалити запис?");
    EXPECT_EQ(d.boxes()[0].buttons, (std::vector<int>{mrOk, mrCancel}));
  }
  grid->SetOptions(grid->Options() & ~dgConfirmDelete);
  {
    th::ScriptedDialogs d;
    th::pressKey(page.get(), "DBGrid1", Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 1);
  }
  // A read-only grid changes nothing.
  grid->ReadOnly = true;
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Insert);
  EXPECT_EQ(ds.State(), DataSetState::Browse);
}

// A character typed into the empty grid starts its first row with the
// character in the cell; keys that type nothing, a column or grid that
// cannot be edited start none.
TEST_F(GridTest, ACharacterTypedIntoTheEmptyGridStartsItsFirstRow) {
  std::vector<bool> fromKey;  // StartingRowFromKey() at each insert
  ds.AfterInsert = [&](DataSet&) { fromKey.push_back(grid->StartingRowFromKey()); };
  ds.EmptyDataSet();
  th::processEvents();
  ASSERT_EQ(grid->rowsShown(), 0);
  auto typeKey = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    th::pressKey(page.get(), "DBGrid1", key, modifiers);
  };
  // The first column (CODE) is read-only.
  typeKey(Qt::Key_3);
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  grid->Columns()[0].ReadOnly = false;
  grid->columnsChanged();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
  } nothingTyped[] = {{Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier},
                      {Qt::Key_Escape, Qt::NoModifier},    {Qt::Key_A, Qt::ControlModifier},
                      {Qt::Key_3, Qt::AltModifier},        {Qt::Key_F2, Qt::NoModifier}};
  for (const auto& k : nothingTyped) {
    typeKey(k.key, k.modifiers);
    EXPECT_EQ(ds.State(), DataSetState::Browse) << k.key;
  }
  grid->ReadOnly = true;
  typeKey(Qt::Key_3);
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  grid->ReadOnly = false;
  EXPECT_TRUE(fromKey.empty());

  typeKey(Qt::Key_3);
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(grid->rowsShown(), 1);
  ASSERT_TRUE(grid->EditorMode());
  auto* editor = grid->findChild<QLineEdit*>(QStringLiteral("InplaceEditor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text().toStdString(), "3");
  QTest::keyClicks(editor, "01");
  typeKey(Qt::Key_Return);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("CODE").AsInteger(), 301);
  // A row started by the Insert key is not one started by typing.
  typeKey(Qt::Key_Insert);
  EXPECT_EQ(fromKey, (std::vector<bool>{true, false}));
  EXPECT_FALSE(grid->StartingRowFromKey());
}

// The selected column stays when the data set changes under the grid: a
// new row cancelled, a filter, a post, the data set closed and opened again
// (also while it has no rows).
TEST_F(GridTest, TheSelectedColumnStaysWhenTheDataChanges) {
  ds.Next();
  grid->SetSelectedIndex(2);
  ASSERT_EQ(grid->SelectedField()->FieldName(), "NOTE");
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"cancelled insert",
       [&] {
         ds.Append();
         ds.Cancel();
       }},
      {"filter",
       [&] {
         ds.SetFilter("CODE > 301");
         ds.SetFiltered(true);
       }},
      {"post",
       [&] {
         ds.Edit();
         ds.FieldByName("NOTE").SetAsString("так");
         ds.Post();
       }},
      {"filter off", [&] { ds.SetFiltered(false); }},
      // The in-memory table opens again empty: the column is still the one
      // chosen, for the first row typed.
      {"reopened",
       [&] {
         ds.Close();
         ds.Open();
       }},
      {"first row",
       [&] {
         ds.Append();
         ds.FieldByName("CODE").SetAsInteger(1);
         ds.Post();
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    th::processEvents();
    EXPECT_EQ(grid->SelectedIndex(), 2) << what;
    EXPECT_EQ(grid->currentGridRow(), ds.RecNo() - 1) << what;
  }
}

TEST_F(GridTest, MultiSelectMarksRows) {
  grid->SetOptions(grid->Options() | dgMultiSelect);
  th::clickCell(page.get(), "DBGrid1", 0, 1, Qt::ControlModifier);
  th::clickCell(page.get(), "DBGrid1", 2, 1, Qt::ControlModifier);
  EXPECT_EQ(grid->SelectedCount(), 2);
  EXPECT_TRUE(grid->CurrentRowSelected());
  ds.Prior();
  EXPECT_FALSE(grid->CurrentRowSelected());
  ds.First();
  EXPECT_TRUE(grid->CurrentRowSelected());
  th::clickCell(page.get(), "DBGrid1", 0, 1, Qt::ControlModifier);
  EXPECT_EQ(grid->SelectedCount(), 1);
  th::clickCell(page.get(), "DBGrid1", 1, 1);
  EXPECT_EQ(grid->SelectedCount(), 0);
}

TEST_F(GridTest, KeyHandlersAndRefusedText) {
  // A page that moves to the next column on Enter.
  grid->OnKeyDown = [](DBGrid& g, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return) {
      g.SetSelectedIndex(std::min(g.SelectedIndex() + 1, g.columnCount() - 1));
      key = 0;
    }
  };
  th::clickCell(page.get(), "DBGrid1", 0, 1);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Return);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_FALSE(grid->EditorMode());
  // A text handler that refuses the text: its error is shown, the value stays.
  ds.FieldByName("NAME").OnSetText = [](Field&, const std::string& text) {
    if (text.empty()) throw ConvertError("Назва не може бути порожньою");
  };
  th::ScriptedDialogs d;
  d->answer(mrOk);
  th::typeIntoCell(page.get(), "DBGrid1", 0, 1, "");
  ASSERT_EQ(d.boxes().size(), 1u);
  EXPECT_EQ(d.boxes()[0].text, "Назва не може бути порожньою");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Азоту діоксид");
}

// The open cell editor's text goes into the row when the data set posts it
// (a save key of the page, a move from code), through the field's text.
// A grid whose rows are all gone keeps the column selected last, and a
// first row appended takes it.
TEST_F(GridTest, AnEmptyGridKeepsItsSelectedColumn) {
  th::clickCell(page.get(), "DBGrid1", 1, 2);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  ds.EmptyDataSet();
  th::processEvents();
  EXPECT_EQ(grid->rowsShown(), 0);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  grid->SetSelectedIndex(1);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  ds.Append();
  th::processEvents();
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(grid->SelectedField()->FieldName(), "NAME");
  ds.Cancel();
}

TEST_F(GridTest, PostTakesTheOpenEditorsText) {
  auto typeWithoutCommit = [&](int row, int col, const char* text) {
    th::clickCell(page.get(), "DBGrid1", row, col);
    grid->SetEditorMode(true);
    th::processEvents();
    auto* editor = grid->findChild<QLineEdit*>(QStringLiteral("InplaceEditor"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromUtf8(text));
    ds.Edit();  // the page's own handler put the row into editing
  };
  std::vector<std::string> setTexts;
  ds.FieldByName("NOTE").OnSetText = [&](Field& f, const std::string& text) {
    setTexts.push_back(text);
    f.SetAsString(text);
  };
  typeWithoutCommit(0, 2, "перевірено");
  ds.Post();
  EXPECT_EQ(setTexts, std::vector<std::string>{"перевірено"});
  EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "перевірено");
  EXPECT_FALSE(grid->EditorMode());

  typeWithoutCommit(1, 2, "друга");
  ds.Next();
  EXPECT_EQ(ds.RowDisplayText(1, ds.FieldByName("NOTE")), "друга");
  EXPECT_EQ(grid->cellText(1, 2), "друга");
}

TEST_F(GridTest, SourceGoingAwayFirstIsLetGo) {
  auto src = std::make_unique<DataSource>(&ds);
  auto* g2 = new DBGrid(page.get(), "DBGrid2");
  g2->SetDataSource(src.get());
  EXPECT_EQ(g2->rowsShown(), 3);
  src.reset();
  EXPECT_EQ(g2->DataSource(), nullptr);
  EXPECT_EQ(g2->rowsShown(), 0);
  delete g2;
}

}  // namespace
}  // namespace rt::ui
