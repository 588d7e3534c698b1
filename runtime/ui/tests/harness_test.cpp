/*
 * Checks the helpers that tests use to type, press, pick and read controls by object name.
 * FormSettings gathers the control kinds the helpers handle. The first case drives the form and
 * reads it back both through shownText and from the widgets. The second misuses each helper and
 * expects a reported failure, so that a wrong name or a disabled control cannot pass silently.
 */
#include "runtime/ui/testing/harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "runtime/ui/controls.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;

// The settings-like form of the harness tests.
struct FormSettings : Form {
  FormSettings() : Form("FormSettings") {
    SetCaption("Налаштування");
    SetBorderStyle(BorderStyle::Dialog);
    LabelName = makeLabel(this, "LabelName", "Назва підприємства:");
    EditName = make<QLineEdit>(this, "EditName");
    MemoNote = make<QPlainTextEdit>(this, "MemoNote");
    ComboBoxUnits = make<QComboBox>(this, "ComboBoxUnits");
    // Has to be editable, because the test types a unit that is not in the list.
    ComboBoxUnits->setEditable(true);
    ComboBoxUnits->addItems({"г/с", "т/рік"});
    CheckBoxNew = make<QCheckBox>(this, "CheckBoxNew", "Створити нову БД");
    ListBoxFiles = make<QListWidget>(this, "ListBoxFiles");
    ListBoxFiles->addItems({"CITY.DBF", "PDK.DBF"});
    auto* bottom = new Panel(this, "PanelButtons");
    ButtonSave = make<QPushButton>(bottom, "ButtonSave", "Зберегти");
    ButtonCancel = make<QPushButton>(bottom, "ButtonCancel", "Відмінити");
    bottom->layoutAlign()->setContentsMargins(6, 4, 6, 4);
    // Cancel goes in first and takes the right edge, with Save to its left.
    bottom->layoutAlign()->add(ButtonCancel, Align::Right, 110);
    bottom->layoutAlign()->add(ButtonSave, Align::Right, 110);
    // The element type is spelled out because pointers to four different classes give no common
    // type to deduce. The order is the order from top to bottom.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelName, EditName, ComboBoxUnits, CheckBoxNew}) client()->add(w, Align::Top);
    client()->add(bottom, Align::Bottom, 36);
    client()->add(ListBoxFiles, Align::Left, 140);
    // Takes the room that the edge-aligned controls leave over.
    client()->add(MemoNote, Align::Client);
    client()->setContentsMargins(8, 8, 8, 0);
    SetButtonModalResult(ButtonSave, mrOk);
    SetButtonModalResult(ButtonCancel, mrCancel);
    resize(420, 300);
  }
  // The widgets belong to the form through their Qt parents; these are plain pointers for direct
  // access.
  QLabel* LabelName;
  QLineEdit* EditName;
  QPlainTextEdit* MemoNote;
  QComboBox* ComboBoxUnits;
  QCheckBox* CheckBoxNew;
  QListWidget* ListBoxFiles;
  QPushButton *ButtonSave, *ButtonCancel;
};

class HarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { th::app(); }
};

TEST_F(HarnessTest, TypesPressesPicksAndReads) {
  FormSettings f;
  f.Show();
  th::typeInto(&f, "EditName", "ТОВ «Завод» – цех №1");
  th::typeInto(&f, "EditName", "ПАТ Їжак");  // replaces the old text
  th::typeInto(&f, "MemoNote", "Рядок ґ'є");
  th::typeInto(&f, "ComboBoxUnits", "кг/год");
  th::press(&f, "CheckBoxNew");
  th::pick(&f, "ListBoxFiles", "PDK.DBF");
  EXPECT_EQ(th::shownText(&f, "EditName"), "ПАТ Їжак");
  EXPECT_EQ(th::shownText(&f, "MemoNote"), "Рядок ґ'є");
  EXPECT_EQ(th::shownText(&f, "ComboBoxUnits"), "кг/год");
  EXPECT_EQ(th::shownText(&f, "LabelName"), "Назва підприємства:");
  EXPECT_EQ(th::shownText(&f, "CheckBoxNew"), "Створити нову БД");
  // Asking for the form by its own name gives its caption, so the search includes the root and not
  // just its children.
  EXPECT_EQ(th::shownText(&f, "FormSettings"), "Налаштування");
  EXPECT_TRUE(f.CheckBoxNew->isChecked());
  // Rows count from 0, so the second item is row 1.
  EXPECT_EQ(f.ListBoxFiles->currentRow(), 1);
  EXPECT_EQ(th::find<QPushButton>(&f, "ButtonSave"), f.ButtonSave);
  th::screenshot(&f, "harness-settings.png");
}

// Each helper must report exactly one non-fatal failure and then return normally, since the
// statements after it still run.
TEST_F(HarnessTest, MisusesFailTheTest) {
  FormSettings f;
  f.Show();
  EXPECT_NONFATAL_FAILURE(th::press(&f, "ButtonNone"), "no component named ButtonNone");
  f.ButtonSave->setEnabled(false);
  EXPECT_NONFATAL_FAILURE(th::press(&f, "ButtonSave"), "disabled");
  // The failure names the item that was looked for, not just the list.
  EXPECT_NONFATAL_FAILURE(th::pick(&f, "ListBoxFiles", "OBLIK.DBF"), "has no item OBLIK.DBF");
  EXPECT_NONFATAL_FAILURE(th::press(&f, "EditName"), "cannot be pressed");
  f.EditName->setEnabled(false);
  EXPECT_NONFATAL_FAILURE(th::typeInto(&f, "EditName", "x"), "disabled");
  // The name exists but belongs to a QPlainTextEdit, so find must tell a wrong type from a missing
  // component.
  EXPECT_NONFATAL_FAILURE(th::find<QLineEdit>(&f, "MemoNote"), "another type");
}

}  // namespace
}  // namespace rt::ui
