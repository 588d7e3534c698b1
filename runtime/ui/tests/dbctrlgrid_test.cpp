#include "runtime/ui/dbctrlgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "runtime/data/clientdataset.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;
using namespace rt::data;

// Rows CHK ("1"/"0"), NUM (integer, may be empty), NAM; a grid of five rows
// in view with a check box, an edit and a label in its panel.
class DBCtrlGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    ds.FieldDefs().Add("CHK", FieldType::Integer);
    ds.FieldDefs().Add("NUM", FieldType::Integer);
    ds.FieldDefs().Add("NAM", FieldType::String, 40);
    ds.CreateDataSet();
    for (int i = 1; i <= 12; ++i) {
      ds.Append();
      ds.FieldByName("CHK").SetAsInteger(i % 2);
      ds.FieldByName("NUM").SetAsInteger(i * 10);
      ds.FieldByName("NAM").SetAsString("Рядок " + std::to_string(i));
      ds.Post();
    }
    ds.First();
    source.SetDataSet(&ds);

    form = std::make_unique<Form>("FormGrid");
    grid = new DBCtrlGrid(form.get(), "DBCtrlGrid1");
    grid->SetRowCount(5);
    grid->SetPanelHeight(24);
    grid->SetSelectedColor(QColor(255, 251, 240));
    check = new DBCheckBox(grid->Panel(), "DBCheckBoxCHK", "");
    check->ValueChecked = "1";
    check->ValueUnchecked = "0";
    check->setGeometry(4, 2, 20, 20);
    edit = new DBEdit(grid->Panel(), "DBEditCHP");
    edit->setGeometry(28, 2, 40, 20);
    text = new DBText(grid->Panel(), "DBTextNAM");
    text->setGeometry(72, 2, 200, 20);
    check->SetDataSource(&source);
    check->SetDataField("CHK");
    edit->SetDataSource(&source);
    edit->SetDataField("NUM");
    text->SetDataSource(&source);
    text->SetDataField("NAM");
    grid->SetDataSource(&source);
    grid->setGeometry(0, 0, 320, grid->sizeHint().height());
    form->resize(330, grid->height() + 10);
    form->Show();
    th::processEvents();
  }
  void TearDown() override { form.reset(); }

  // What place `slot` shows: the name and the check box of its row.
  std::string nameAt(int slot) { return th::shownText(grid->PanelAt(slot), "DBTextNAM"); }
  bool checkedAt(int slot) { return th::find<QCheckBox>(grid->PanelAt(slot), "DBCheckBoxCHK")->isChecked(); }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(grid, static_cast<Qt::Key>(k), m); }

  ClientDataSet ds;
  DataSource source;
  std::unique_ptr<Form> form;
  DBCtrlGrid* grid;
  DBCheckBox* check;
  DBEdit* edit;
  DBText* text;
};

TEST_F(DBCtrlGridTest, EachPlaceShowsItsOwnRecordAndTheCurrentOneHoldsTheControls) {
  EXPECT_EQ(grid->PanelAt(0), grid->Panel());
  EXPECT_EQ(grid->Panel()->palette().color(QPalette::Window), QColor(255, 251, 240));
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_EQ(nameAt(slot), "Рядок " + std::to_string(slot + 1)) << slot;
    EXPECT_EQ(checkedAt(slot), slot % 2 == 0) << slot;
    EXPECT_EQ(th::shownText(grid->PanelAt(slot), "DBEditCHP"), std::to_string((slot + 1) * 10)) << slot;
  }
  EXPECT_FALSE(grid->PanelAt(1)->isHidden());
  EXPECT_EQ(grid->PanelAt(3)->geometry().top() - grid->PanelAt(2)->geometry().top(), 24);

  // Fewer rows than places: the places past the last row are empty.
  ds.Last();
  ds.Delete();
  for (int i = 0; i < 9; ++i) ds.Delete();
  ASSERT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(grid->TopRow(), 0);
  EXPECT_FALSE(grid->PanelAt(0)->isHidden());
  EXPECT_FALSE(grid->PanelAt(1)->isHidden());
  EXPECT_TRUE(grid->PanelAt(2)->isHidden());
}

// The keys, the scroll bar and the wheel move the data set's record; the view
// follows so that the current row stays in it.
TEST_F(DBCtrlGridTest, KeysScrollBarAndWheelMoveTheRecord) {
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int recNo, top;
  } steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 2, 0},     {Qt::Key_PageDown, Qt::NoModifier, 7, 2},
      {Qt::Key_Down, Qt::NoModifier, 8, 3},     {Qt::Key_End, Qt::ControlModifier, 12, 7},
      {Qt::Key_Down, Qt::NoModifier, 12, 7},    {Qt::Key_PageUp, Qt::NoModifier, 7, 6},
      {Qt::Key_Home, Qt::ControlModifier, 1, 0}, {Qt::Key_Up, Qt::NoModifier, 1, 0},
  };
  for (const Step& s : steps) {
    key(s.key, s.mods);
    EXPECT_EQ(ds.RecNo(), s.recNo) << s.key;
    EXPECT_EQ(grid->TopRow(), s.top) << s.key;
    EXPECT_EQ(grid->PanelAt(s.recNo - 1 - s.top), grid->Panel()) << s.key;
    EXPECT_EQ(nameAt(0), "Рядок " + std::to_string(s.top + 1)) << s.key;
  }
  EXPECT_EQ(ds.RecordCount(), 12);  // nothing inserted past the end

  // A key in a control of the panel moves the record too.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(ds.RecNo(), 2);

  auto* bar = th::find<QScrollBar>(grid, "DBCtrlGrid1ScrollBar");
  EXPECT_EQ(bar->value(), 1);
  bar->setValue(9);
  EXPECT_EQ(ds.RecNo(), 10);
  EXPECT_EQ(grid->TopRow(), 5);

  QWheelEvent wheel(QPointF(10, 10), grid->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid, &wheel);
  EXPECT_EQ(ds.RecNo(), 8);
  EXPECT_EQ(bar->value(), 7);

  // Keys that would insert or delete in other grids do nothing here.
  key(Qt::Key_Insert);
  key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(ds.RecordCount(), 12);
}

// A click on another row's check box makes that row current and ticks it;
// an edit typed in the current row reaches its own record when the row is
// left.
TEST_F(DBCtrlGridTest, ClicksAndEditsWorkOnTheirOwnRecord) {
  QWidget* third = grid->PanelAt(2);
  ASSERT_NE(third, grid->Panel());
  EXPECT_TRUE(checkedAt(2));
  QTest::mouseClick(third, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(grid->PanelAt(2), grid->Panel());
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(ds.FieldByName("CHK").AsString(), "0");

  // A click on the edit's likeness of row 5 moves there and focuses the edit.
  QTest::mouseClick(grid->PanelAt(4), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(ds.State(), DataSetState::Browse);  // row 3 was posted when it was left
  EXPECT_FALSE(checkedAt(2));

  ds.First();
  th::typeInto(grid->Panel(), "DBEditCHP", "77");
  key(Qt::Key_Down);
  ds.First();
  EXPECT_EQ(ds.FieldByName("NUM").AsString(), "77");
  EXPECT_EQ(th::shownText(grid->PanelAt(0), "DBEditCHP"), "77");
}

}  // namespace
}  // namespace rt::ui
