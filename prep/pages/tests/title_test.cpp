// The title-page details over OBJECT.DBF and DEV.DB, and the switches of
// the information for the public over COM.DB, on a database folder built
// in code.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_com.h"
#include "prep/pages/f_title.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using testing::fieldOf;
using testing::num;
using testing::str;

// The forms are made inside the tests and not here, because each test first writes its own tables
// for the form to open.
class TitleForms : public ::testing::Test {
 protected:
  void SetUp() override { th::app(); }
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  static tb::Value stored(const char* text) { return str(TData::EncodeStoredText(text)); }
};

TEST_F(TitleForms, TheTitleDetailsAreSavedIntoTheObjectAndTheDeveloper) {
  th::ScriptedDialogs boxes;
  // The nameless object is not one to name on the title page.
  testing::makeLayoutTable(folder.path("OBJECT.DBF"), "OBJECT.DBF",
                           {{{"NAME_OBJ", str("")}, {"DIRECTOR", str("нікого")}},
                            {{"NAME_OBJ", stored("ТОВ «Теплосервіс»")},
                             {"DIRECTOR", stored("Іваненко І. І.")},
                             {"STATUS_R", stored("директор")}}});
  testing::makeLayoutTable(folder.dozvil("DEV.DB"), "DEV.DB",
                           {{{"NAME", stored("Інститут екології")}, {"DIR", stored("Петренко")}}});
  // Declared after the tables and the dialog script, so the form finds its data and is destroyed
  // before the script.
  TFormTitle form;
  EXPECT_EQ(th::shownText(&form, "BitBtnApply"), "Зберегти");
  ASSERT_TRUE(form.OpenPage());
  // OBJECT.DBF has two rows, but the one with the empty name is left out. The single row joins the
  // object with the developer, so the fields of both tables are edited side by side.
  ASSERT_EQ(form.QueryTitle.RecordCount(), 1);
  EXPECT_EQ(th::shownText(&form, "DBEditTitleNAME_OBJ"), "ТОВ «Теплосервіс»");
  EXPECT_EQ(th::shownText(&form, "DBEditTitleDIRECTOR"), "Іваненко І. І.");
  EXPECT_EQ(th::shownText(&form, "DBEditTitleNAME"), "Інститут екології");

  // Typed and not yet posted: "Зберегти" posts the edit first.
  th::typeInto(&form, "DBEditTitleNAME_OBJ", "ТОВ «Теплосервіс-Демо»");
  // POSDIR was empty in DEV.DB, while the edit above changes OBJECT.DBF: one save has to write to
  // two tables.
  th::typeInto(&form, "DBEditTitlePOSDIR", "директор інституту");
  th::press(&form, "BitBtnApply");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(form.QueryTitle.UpdatesPending());
  // The empty first line is the nameless object, which the save must not touch; the new name went
  // into the second row.
  EXPECT_EQ(testing::pythonDbfColumn(folder.path("OBJECT.DBF"), "NAME_OBJ"),
            "\n" + TData::EncodeStoredText("ТОВ «Теплосервіс-Демо»") + "\n");
  EXPECT_EQ(fieldOf(folder.path("OBJECT.DBF"), 1, "DIRECTOR"), stored("Іваненко І. І."));
  // The director of the nameless object is still there, so the write went to the right row and not
  // to the first one.
  EXPECT_EQ(fieldOf(folder.path("OBJECT.DBF"), 0, "DIRECTOR"), str("нікого"));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "POSDIR"), stored("директор інституту"));
  EXPECT_EQ(fieldOf(folder.dozvil("DEV.DB"), 0, "NAME"), stored("Інститут екології"));
}

TEST_F(TitleForms, ThePublicInformationSwitchesAreTickedForZeroAndWrittenAtOnce) {
  testing::makeTable(folder.dozvil("COM.DB"),
                     {{"TextRes", tb::FieldType::String, 255, 0},
                      {"Inc1", tb::FieldType::Float, 0, 0},
                      {"Inc2", tb::FieldType::Float, 0, 0},
                      {"Inc3", tb::FieldType::Float, 0, 0},
                      {"Inc4", tb::FieldType::Float, 0, 0},
                      {"Inc5", tb::FieldType::Float, 0, 0}},
                     {{stored("Інформація"), num(0), num(1), num(0), num(0), num(0)}});
  TFormCom form;
  ASSERT_TRUE(form.OpenPage());
  EXPECT_EQ(th::shownText(&form, "DBEditTextRes"), "Інформація");
  const char* captions[] = {"опис промислового об'єкта", "викиди стаціонарних джерел",
                            "заходи щодо впровадження найкращих існуючих технологій (1 група)",
                            "перелік заходів щодо скорочення викидів (1,2 група)",
                            "пропозиції щодо дозволених обсягів викидів"};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "DBCheckBox" + std::to_string(i + 1);
    EXPECT_EQ(th::shownText(&form, name), captions[i]);
    // Index 1 is Inc2, the one switch set to 1 above; a tick stands for zero, so the other four
    // are ticked.
    EXPECT_EQ(th::find<QCheckBox>(&form, name)->isChecked(), i != 1) << name;
  }
  // No save button is pressed after this: the table is read directly, so each press has to write
  // its change itself. Inc1 goes from 0 to 1 and Inc2 from 1 to 0.
  th::press(&form, "DBCheckBox1");
  th::press(&form, "DBCheckBox2");
  EXPECT_EQ(fieldOf(folder.dozvil("COM.DB"), 0, "Inc1"), num(1));
  EXPECT_EQ(fieldOf(folder.dozvil("COM.DB"), 0, "Inc2"), num(0));
  // Writing the switches must leave the text in the same row as it was.
  EXPECT_EQ(fieldOf(folder.dozvil("COM.DB"), 0, "TextRes"), stored("Інформація"));
}

}  // namespace
}  // namespace prep
