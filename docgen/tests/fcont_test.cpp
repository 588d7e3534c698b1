// The contents dialog of the substantiation: the default outline of each
// kind of object against rows worked out by hand, SectionNumber, the dialog
// offscreen, and the dialog on the prepared demo opened by the program.
#include "docgen/fcont.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/storedtext.h"
#include "common/testing/programcopy.h"
#include "common/testing/tables.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datrtf.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/ini/ini.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;
using common::testing::N;
using common::testing::S;

// The DOZVILTARGET text in OBJ.DB decides between a new and an existing object: with hazard class
// 2 this text gives kNewClass2 and the next one kClass2. Without OBJ.DB the object counts as
// existing.
const std::string kNewTarget = "отримання дозволу на викиди для новоствореного об’єкта";
const std::string kExistingTarget = "отримання дозволу на викиди для існуючого об’єкта";

// The outline as IDX:CHK:CHP, one row after another.
std::string outline(TFormCont& form) {
  // Moves the form's own cursor through every record and leaves it on the first one, so a check of
  // the current record has to come before this call. A row without a number ends in a bare colon,
  // as in "BST:0:".
  std::string out;
  rt::data::ClientDataSet& c = form.CDSContents;
  for (c.First(); !c.Eof(); c.Next())
    out += (out.empty() ? "" : " ") + c.FieldByName("IDX").AsString() + ":" + c.FieldByName("CHK").AsString() + ":" +
           c.FieldByName("CHP").AsString();
  c.First();
  return out;
}

// Worked out by hand from the outline's rules.
const std::string kClass1 =
    "INT:1:1 PRO:1:2 PRO_LNK:1: PRO_PRO:1: GEN:1:3 SZZ:1:4 MAT:1:5 GEO:1:6 GEO_MET:1: POL:1:7 VIB:1:8 EST:1:9 "
    "BST:1:10 CMP:1:11 PRP:1:12 MER:1:13 APK:1:14 CTR:1:15 PRD:1:16 PRD_PRO:1: PRD_MAT:1: PRD_BST:1: PRD_MER:1: "
    "PRD_CMP:1: PRD_PRP:1: PRD_CTR:1: PRD_POT:1: PUB:1:17 PUB_PRO:1: PUB_VIB:1: PUB_BST:1: PUB_MER:1: PUB_PRP:1: "
    "INF:1:18";
// Only ticked main sections take a number, so each unticked one moves those after it up. With BST
// off, CMP goes from 11 to 10; with APK off as well, CTR goes from 15 to 13 and INF from 18 to 16.
// Sub-sections, the codes with an underscore, carry a tick but no number.
const std::string kClass2 =
    "INT:1:1 PRO:1:2 PRO_LNK:1: PRO_PRO:1: GEN:1:3 SZZ:1:4 MAT:1:5 GEO:1:6 GEO_MET:1: POL:1:7 VIB:1:8 EST:1:9 "
    "BST:0: CMP:1:10 PRP:1:11 MER:1:12 APK:0: CTR:1:13 PRD:1:14 PRD_PRO:1: PRD_MAT:1: PRD_BST:0: PRD_MER:1: "
    "PRD_CMP:1: PRD_PRP:1: PRD_CTR:1: PRD_POT:1: PUB:1:15 PUB_PRO:1: PUB_VIB:1: PUB_BST:0: PUB_MER:1: PUB_PRP:1: "
    "INF:1:16";
// Class 3 drops whole main sections and also sub-sections of ones that stay. POL off makes VIB 7
// instead of 8, EST and BST off make CMP 8, and MER, APK and CTR off let PRD follow PRP directly
// as 10.
const std::string kClass3 =
    "INT:1:1 PRO:1:2 PRO_LNK:0: PRO_PRO:0: GEN:1:3 SZZ:1:4 MAT:1:5 GEO:1:6 GEO_MET:0: POL:0: VIB:1:7 EST:0: BST:0: "
    "CMP:1:8 PRP:1:9 MER:0: APK:0: CTR:0: PRD:1:10 PRD_PRO:1: PRD_MAT:1: PRD_BST:0: PRD_MER:0: PRD_CMP:1: "
    "PRD_PRP:1: PRD_CTR:0: PRD_POT:1: PUB:1:11 PUB_PRO:1: PUB_VIB:1: PUB_BST:0: PUB_MER:0: PUB_PRP:1: INF:1:12";
// For a new object only PRD, PUB and INF stay ticked among the main sections, so they count 1 to
// 3. Sub-section ticks do not follow their parent: PRO_LNK stays 1 under an unticked PRO, and the
// PRD and PUB parts are the same as in kClass2.
const std::string kNewClass2 =
    "INT:0: PRO:0: PRO_LNK:1: PRO_PRO:1: GEN:0: SZZ:0: MAT:0: GEO:0: GEO_MET:1: POL:0: VIB:0: EST:0: BST:0: CMP:0: "
    "PRP:0: MER:0: APK:0: CTR:0: PRD:1:1 PRD_PRO:1: PRD_MAT:1: PRD_BST:0: PRD_MER:1: PRD_CMP:1: PRD_PRP:1: "
    "PRD_CTR:1: PRD_POT:1: PUB:1:2 PUB_PRO:1: PUB_VIB:1: PUB_BST:0: PUB_MER:1: PUB_PRP:1: INF:1:3";

// Changes the first match only. If the text is not there, find gives npos and replace throws
// std::out_of_range, so a pattern that no longer fits the expected outline fails the test instead
// of passing unchanged.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

// The dialog on its own: the generator's data module, the RTF route's and
// the dialog, over a database folder of a few DOZVIL tables.
class Contents : public ::testing::Test {
 protected:
  // The folders and PRPL.DB come first, then the data module with its path, then the objects that
  // work beside it. TearDown deletes them in the reverse order and clears each global pointer, so
  // the next test starts without stale ones.
  void SetUp() override {
    th::app();
    fs::create_directories(db() + "/DOZVIL");
    fs::create_directories(db() + "/TABLES");
    common::testing::MakeLayoutTable(db() + "/DOZVIL/PRPL.DB", "PRPL.DB", {{{"PROMPL", N(1)}}});
    Data = new TData();
    Data->DBPath = db();
    DataRtf = new TDataRtf();
    FormCont = new TFormCont();
  }
  void TearDown() override {
    delete FormCont;
    FormCont = nullptr;
    delete DataRtf;
    DataRtf = nullptr;
    delete Data;
    Data = nullptr;
  }
  std::string db() const { return dir / "DB"; }
  // Writes OBJ.DB with a single object whose target text picks the new or the existing outline.
  // Both texts are encoded first, the form in which the table stores them.
  void object(const std::string& target) {
    common::testing::MakeLayoutTable(db() + "/DOZVIL/OBJ.DB", "OBJ.DB",
                                     {{{"NAME_OBJ", S(common::EncodeStoredText("ТОВ Світанок"))}, {"DOZVILTARGET", S(common::EncodeStoredText(target))}}});
  }
  // An empty row makes a COM.DB with no records at all, which is a different case from a record
  // whose switches are all zero and from a missing file.
  void switches(const common::testing::NamedRow& row) {
    common::testing::MakeLayoutTable(db() + "/DOZVIL/COM.DB", "COM.DB",
                                     row.empty() ? std::vector<common::testing::NamedRow>{}
                                                 : std::vector<common::testing::NamedRow>{row});
  }
  // The class has to be set before FillDefaults, which picks the outline by it. The tables must be
  // in place by then too.
  std::string fill(int cls) {
    Data->ObjHazardClass = cls;
    FormCont->FillDefaults();
    return outline(*FormCont);
  }
  // Members are destroyed after TearDown has run, so the forms and data modules are deleted before
  // their folder goes.
  TempDir dir;
};

TEST_F(Contents, DefaultOutlineByClassNewObjectAndPublicSwitches) {
  // A switch at zero keeps its public part and a switch at one takes it out, so this row leaves
  // all five parts to the hazard class alone.
  const common::testing::NamedRow none{{"Inc1", N(0)}, {"Inc2", N(0)}, {"Inc3", N(0)}, {"Inc4", N(0)}, {"Inc5", N(0)}};
  // Target, class and COM.DB are the whole input of one case. An empty comRow with com set means a
  // table without records; with com false no table is written.
  struct Case {
    const char* what;
    std::string target;  // empty: no OBJ.DB
    int cls;
    bool com;  // COM.DB present
    common::testing::NamedRow comRow;
    std::string expected;
  } cases[] = {
      {"class 1", kExistingTarget, 1, true, none, kClass1},
      {"class 2", kExistingTarget, 2, true, none, kClass2},
      {"class 3", kExistingTarget, 3, true, none, kClass3},
      {"class 0 (not set) as class 2", kExistingTarget, 0, true, none, kClass2},
      {"a new object of class 2", kNewTarget, 2, true, none, kNewClass2},
      // Switches read rounded: 0.4 includes its part, 0.6 leaves it out.
      {"Inc2 = 1", kExistingTarget, 2, true,
       {{"Inc1", N(0.4)}, {"Inc2", N(1)}, {"Inc3", N(0)}, {"Inc4", N(0)}, {"Inc5", N(0.6)}},
       replaced(replaced(kClass2, "PUB_VIB:1:", "PUB_VIB:0:"), "PUB_PRP:1:", "PUB_PRP:0:")},
      {"Inc4 = 1 unticks PUB_MER", kExistingTarget, 2, true,
       {{"Inc1", N(0)}, {"Inc2", N(0)}, {"Inc3", N(0)}, {"Inc4", N(1)}, {"Inc5", N(0)}},
       replaced(kClass2, "PUB_MER:1:", "PUB_MER:0:")},
      {"COM.DB without a row", kExistingTarget, 2, true, {}, kClass2},
      {"COM.DB missing", kExistingTarget, 2, false, {}, kClass2},
      {"OBJ.DB missing: an existing object", "", 2, true, none, kClass2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tables from the case before would otherwise still be there and hide the missing-file cases.
    // Removing a file that does not exist is no error, so the first pass needs no check.
    fs::remove(db() + "/DOZVIL/OBJ.DB");
    fs::remove(db() + "/DOZVIL/COM.DB");
    if (!c.target.empty()) object(c.target);
    if (c.com) switches(c.comRow);
    th::ScriptedDialogs dialogs;  // no box
    EXPECT_EQ(fill(c.cls), c.expected);
    EXPECT_EQ(FormCont->CDSContents.RecNo(), 1);
    // The same form is filled again for each case, so 34 also shows that a new fill replaces the
    // old rows and does not add to them.
    EXPECT_EQ(FormCont->CDSContents.RecordCount(), 34);
  }
  // The folders of the RTF route are made on the way.
  EXPECT_TRUE(fs::is_directory(db() + "/Docs"));
  EXPECT_TRUE(fs::is_directory(db() + "/TABLES/RTF"));
}

// A damaged OBJ.DB or COM.DB: one box each with the engine's message, and
// the defaults of an existing object with every public part.
TEST_F(Contents, DamagedTablesShowOneBoxAndTheDefaults) {
  // Both tables are written afresh on each pass, so the one damaged in the first pass is whole
  // again in the second and exactly one is bad at a time.
  for (const char* table : {"OBJ.DB", "COM.DB"}) {
    SCOPED_TRACE(table);
    object(kExistingTarget);
    switches({});
    // The stream is a temporary: it is closed and flushed at the end of this statement, so the
    // broken content is on disk before fill reads it.
    std::ofstream(db() + "/DOZVIL/" + table, std::ios::binary | std::ios::trunc) << "not a table";
    th::ScriptedDialogs dialogs;
    // The answer has to be queued before fill, since the box comes up inside that call.
    dialogs->answer(rt::ui::mrOk);
    EXPECT_EQ(fill(2), kClass2);
    // Fatal on purpose: the checks below index the first box, which must exist.
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].title, "Помилка БД");
    EXPECT_EQ(dialogs.boxes()[0].icon, rt::ui::BoxIcon::Error);
    // The message has to name the table that is damaged, so the user can tell the two cases apart.
    EXPECT_NE(dialogs.boxes()[0].text.find(table), std::string::npos) << dialogs.boxes()[0].text;
  }
}

TEST_F(Contents, SectionNumber) {
  object(kExistingTarget);
  switches({});
  fill(1);
  rt::data::ClientDataSet& c = FormCont->CDSContents;
  // Changes one field of one outline row as a user's edit would. A failed ASSERT leaves only this
  // lambda, not the test around it.
  auto edit = [&](const char* idx, const char* field, const char* value) {
    ASSERT_TRUE(c.Locate("IDX", rt::data::Variant::string(idx)));
    c.Edit();
    c.FieldByName(field).SetAsString(value);
    c.Post();
  };
  // In class 1 POL is 7, VIB 8 and EST 9. Unticking POL after the fill leaves a gap at 7, which
  // the checks for VIB and EST below rely on.
  edit("POL", "CHK", "0");
  // GEN stays ticked and loses only its number, so it must give an empty text, while the unticked
  // POL gives "0".
  edit("GEN", "CHP", "");
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"POL", "0"},      // unticked
      {"PRO_LNK", ""},   // a ticked sub-section
      {"XYZ", ""},       // not in the outline
      {"vib", ""},       // codes match exactly
      {"VIB", "8"},      // an existing object of class 1
      {"GEN", ""},       // a main section whose number the user cleared
      {"INF", "18"},
  };
  for (const Case& k : cases) EXPECT_EQ(FormCont->SectionNumber(k.code), k.expected) << k.code;
  // Unticking does not renumber the others.
  EXPECT_EQ(FormCont->SectionNumber("EST"), "9");
  // Before any FillDefaults there is no outline.
  TFormCont other;
  EXPECT_EQ(other.SectionNumber("INT"), "");
}

// The dialog itself: 20 rows in view of the 34, each with its own record;
// unticking VIB leaves the numbers; a letter never reaches CHP, a cleared
// number does; "Обрати за замовчанням" restores the defaults.
TEST_F(Contents, DialogScrollsTicksAndRestoresTheDefaults) {
  object(kExistingTarget);
  switches({});
  fill(2);
  EXPECT_EQ(FormCont->Caption(), "ЗМІСТ Обгрунтування");
  EXPECT_EQ(th::shownText(FormCont, "Label1"), "Підрозділи не позначаються номером ");
  EXPECT_EQ(th::shownText(FormCont, "Label2"), "та входять до всіх копій свого головного розділу (якщо позначені)");
  EXPECT_EQ(th::shownText(FormCont, "Button1"), "Обрати за замовчанням");
  FormCont->Show();
  th::processEvents();
  rt::ui::DBCtrlGrid* grid = FormCont->DBCtrlGrid1;
  EXPECT_EQ(grid->RowCount(), 20);
  EXPECT_EQ(th::shownText(grid->PanelAt(0), "DBTextNAM"), "ВСТУПНА ЧАСТИНА");
  // Panels count from 0 in the visible window and records from 1, so panel 19 is record 20, the
  // first sub-section of PRD. Panel 10 below is record 11, VIB, which is 8 in class 2.
  EXPECT_EQ(th::shownText(grid->PanelAt(19), "DBTextNAM"), "Виробництво");
  EXPECT_EQ(th::shownText(grid->PanelAt(10), "DBEditCHP"), "8");

  rt::data::ClientDataSet& c = FormCont->CDSContents;
  // Names in record order. Some occur twice, such as "Виробництво" under both PRD and PUB, so the
  // loop checks the record number along with the name.
  const char* names[] = {"ВСТУПНА ЧАСТИНА", "ВИРОБНИЦТВО", "Технологічні зв'язки", "Продукція", "ГЕНЕРАЛЬНИЙ ПЛАН",
                         "САНІТАРНА ЗОНА", "СИРОВИНА", "РАЙОН", "Метеохарактеристики", "СТАН ЗАБРУДНЕННЯ", "ВИКИДИ",
                         "РОЗРАХУНОК РОЗСІЮВАННЯ", "НАЙКРАЩІ ТЕХНОЛОГІЇ", "АНАЛІЗ ВІДПОВІДНОСТІ ВИКИДІВ НОРМАТИВАМ",
                         "ПРОПОЗИЦІЇ ПО ВИКИДАМ", "ЗАХОДИ ПО СКОРОЧЕННЮ", "ВИТРАТИ", "ЗАХОДИ ПО КОНТРОЛЮ",
                         "ПРОПОЗИЦІЇ ДОЗВОЛУ", "Виробництво", "Сировина", "Найкращі технології",
                         "Заходи по скороченню", "Аналіз відповідності викидів", "Пропозиції по викидам",
                         "Заходи по контролю", "Потенційні викиди", "ГРОМАДСЬКІСТЬ", "Виробництво", "Викиди",
                         "Найкращі технології", "Заходи по скороченню", "Пропозиції по викидам", "ДЖЕРЕЛА ІНФОРМАЦІЇ"};
  // Each pass checks the current record and then moves down. The last key press comes on record
  // 34, where there is nowhere further to go.
  for (int i = 0; i < 34; ++i) {
    EXPECT_EQ(c.RecNo(), i + 1);
    EXPECT_EQ(th::shownText(grid->Panel(), "DBTextNAM"), names[i]) << i;
    QTest::keyClick(grid, Qt::Key_Down);
  }
  // The top row counts from 0: 34 records less 20 visible rows is 14, so the last panel shows
  // record 14 + 19 + 1 = 34.
  EXPECT_EQ(grid->TopRow(), 14);
  EXPECT_EQ(th::shownText(grid->PanelAt(19), "DBTextNAM"), "ДЖЕРЕЛА ІНФОРМАЦІЇ");

  // Untick VIB with a click on its row.
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  ASSERT_EQ(c.RecNo(), 1);
  QWidget* vib = grid->PanelAt(10);
  // The check box's geometry is relative to its parent, so its centre serves as the point to click
  // inside the row's panel. One click both makes that row current and changes its tick.
  QTest::mouseClick(vib, Qt::LeftButton, Qt::NoModifier, FormCont->DBCheckBoxCHK->geometry().center());
  EXPECT_EQ(c.RecNo(), 11);
  EXPECT_EQ(FormCont->SectionNumber("VIB"), "0");
  // The row keeps its 8 in CHP although SectionNumber now gives "0": the tick is looked at before
  // the number.
  EXPECT_EQ(outline(*FormCont), replaced(kClass2, "VIB:1:8", "VIB:0:8"));

  // A letter typed into CHP does not reach the field; a cleared number does.
  ASSERT_TRUE(c.Locate("IDX", rt::data::Variant::string("GEN")));
  auto* chp = th::find<QLineEdit>(grid->Panel(), "DBEditCHP");
  chp->setFocus();
  // Puts the cursor at the end with nothing selected, so an accepted letter would show as "3x" and
  // not replace the number.
  chp->end(false);
  QTest::keyClicks(chp, "x");
  EXPECT_EQ(th::shownText(grid->Panel(), "DBEditCHP"), "3");
  // Moving to the next row ends the edit, so the check after it reads what was stored and not just
  // what the editor shows. The cursor is then off GEN, hence the second Locate.
  QTest::keyClick(chp, Qt::Key_Down);
  EXPECT_EQ(FormCont->SectionNumber("GEN"), "3");
  ASSERT_TRUE(c.Locate("IDX", rt::data::Variant::string("GEN")));
  chp->setFocus();
  chp->selectAll();
  QTest::keyClick(chp, Qt::Key_Backspace);
  QTest::keyClick(chp, Qt::Key_Down);
  EXPECT_EQ(FormCont->SectionNumber("GEN"), "");

  // Two changes are pending here, the unticked VIB and the cleared GEN number, and the full
  // outline shows that both are undone.
  th::press(FormCont, "Button1");
  EXPECT_EQ(outline(*FormCont), kClass2);
  EXPECT_EQ(th::shownText(grid->PanelAt(0), "DBTextNAM"), "ВСТУПНА ЧАСТИНА");
  FormCont->Hide();
}

// The program on the prepared demo, class 2: "Зміст обгрунтування ..." shows
// the 34 rows, ВСТУПНА ЧАСТИНА 1 to ДЖЕРЕЛА ІНФОРМАЦІЇ 16, with the best
// technologies and the cash flows unticked and unnumbered.
TEST(ContentsOnTheDemo, ShowsTheOutlineOfAnExistingObjectOfClass2) {
  th::app();
  TempDir dir;
  ::setenv("TARSA_WINDOW_SOCKET_DIR", dir.path().c_str(), 1);
  common::ui::ResetTerminated();
  // PauseMs is static and belongs to the whole process; zero keeps the start from waiting on the
  // splash window.
  common::ui::SplashWindow::PauseMs = 0;
  // The program runs on a copy in the temporary folder, so the class written below does not change
  // the prepared demo.
  common::testing::ProgramCopy copy(std::string(TARSA_BINARY_DIR) + "/demo-prepared", dir / "prog");
  if (!copy.present) GTEST_SKIP() << "no prepared demo in the build";
  // Written before the forms are created and the program starts, so that the start finds class 2
  // and kClass2 is the outline to expect.
  rt::ini::IniFile(copy.db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    // FormOpen is modal inside StartProgram, so its answer must be registered beforehand. The
    // block ends this script before the next one begins.
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    ASSERT_TRUE(StartProgram());
  }
  ASSERT_TRUE(FormCont);
  EXPECT_TRUE(MainForm->ButtonCont->isEnabled());
  // Leaves the cursor on the last record, so finding record 1 in the dialog proves that opening it
  // goes back to the top.
  FormCont->CDSContents.Last();
  {
    th::ScriptedDialogs dialogs;
    // Runs while the dialog is open, inside the press of ButtonCont below. The record number is
    // checked first because outline itself returns to the first row.
    dialogs->answerModal("FormCont", [](QWidget&) {
      EXPECT_EQ(FormCont->CDSContents.RecNo(), 1);
      EXPECT_EQ(th::shownText(FormCont->DBCtrlGrid1->PanelAt(0), "DBTextNAM"), "ВСТУПНА ЧАСТИНА");
      EXPECT_EQ(th::shownText(FormCont->DBCtrlGrid1->PanelAt(0), "DBEditCHP"), "1");
      EXPECT_EQ(outline(*FormCont), kClass2);
      rt::data::ClientDataSet& c = FormCont->CDSContents;
      for (const char* idx : {"BST", "APK"}) {
        ASSERT_TRUE(c.Locate("IDX", rt::data::Variant::string(idx)));
        EXPECT_EQ(c.FieldByName("CHK").AsString(), "0");
        // The outline text shows a null and an empty number alike; this check tells them apart.
        EXPECT_TRUE(c.FieldByName("CHP").IsNull());
      }
      ASSERT_TRUE(c.Locate("IDX", rt::data::Variant::string("INF")));
      EXPECT_EQ(c.FieldByName("NAM").AsString(), "ДЖЕРЕЛА ІНФОРМАЦІЇ");
      EXPECT_EQ(c.FieldByName("CHP").AsString(), "16");
      // Ends the modal dialog, which lets the press of ButtonCont return.
      FormCont->SetModalResult(rt::ui::mrOk);
    });
    th::press(MainForm, "ButtonCont");
  }
  MainForm->hide();
  DestroyForms();
  ::unsetenv("TARSA_WINDOW_SOCKET_DIR");
}

}  // namespace
}  // namespace docgen
