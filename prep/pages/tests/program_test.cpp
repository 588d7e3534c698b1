// The introductory page inside the program, on a copy of the demo program
// folder of the build: the open builds its tables, the contents list docks
// and opens it, a change is saved, and the developer is copied through the
// folder dialog; the open also sets up the fill rules that the menu's rules
// editor shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "prep/emissions/f_vibrfill.h"
#include "prep/pages/f_intro.h"
#include "prep/pages/pages.h"
#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_start.h"
#include "prep/shell/program.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;
using rt::tables::Table;
using testing::TempDir;

TEST(IntroInProgram, TheDemoDatabaseOpensWithThePageAndSavesASite) {
  th::app();
  const fs::path demo = fs::path(TARSA_BINARY_DIR) / "demo-run";
  if (!fs::exists(demo / "KALDOR.INI")) GTEST_SKIP() << "no demo program folder in the build";
  TempDir dir;
  fs::copy(demo, dir / "prog", fs::copy_options::recursive);
  const std::string program = dir / "prog/";
  const std::string db = program + "DATA/DEMO";
  testing::writeFile(program + "KALDOR.INI",
                     "[FOLDERS]\r\nNSI=" + program + "DATA/NSI\r\nDatabase=" + db + "\r\n");
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(dir / "settings.ini");
  testing::writeFile(dir / "settings.ini", "[PARADOX]\nLANGDRIVER=db866ru0\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
  TFormStart::PauseMs = 0;
  CreateForms(ContentsPages(), OtherForms());
  ASSERT_NE(FormVibrFill, nullptr);
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    ASSERT_TRUE(StartProgram());
  }
  // The open set up the fill rules: a new installation gets the defaults,
  // which the menu's rules editor shows.
  ASSERT_TRUE(Table::exists(program + "FILL.DB"));
  EXPECT_EQ(Table::open(program + "FILL.DB")->recordCount(), 66);
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormVibrFill", [&](QWidget&) {
      EXPECT_EQ(th::cellText(FormVibrFill, "DBGridFill", 0, 0), "мг/м3 дж.вид.");
      FormVibrFill->Close();
    });
    th::press(MainForm, "N25");
    EXPECT_FALSE(FormVibrFill->TabFill.Active());
  }
  const std::string prpl = rt::os::resolvePath(db + "/DOZVIL/PRPL.DB");
  ASSERT_TRUE(Table::exists(prpl));
  const auto sites = Table::open(rt::os::resolvePath(db + "/PROM_PL.DBF"))->recordCount();
  EXPECT_EQ(Table::open(prpl)->recordCount(), sites);

  {
    th::ScriptedDialogs dialogs;
    th::pick(MainForm, "ListViewContents", "Вступна частина");
    EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormIntro);
    ASSERT_TRUE(FormIntro->QueryPrPl.Active());
    ASSERT_FALSE(FormIntro->QueryPrPl.IsEmpty());
    th::typeInto(FormIntro, "DBEditPrPlSTREET", "вул. Заводська, 1");
    th::press(FormIntro, "BitBtnApply");
    EXPECT_FALSE(FormIntro->QueryPrPl.UpdatesPending());

    // The developer of another database, chosen in the folder dialog.
    TempDir other;
    testing::makeDirs(other.path() + "/DOZVIL");
    Table::create(other.path() + "/DOZVIL/DEV.DB", {{"NAME", rt::tables::FieldType::String, 120, 0}});
    Table::open(other.path() + "/DOZVIL/DEV.DB", rt::tables::OpenMode::ReadWrite)
        ->append({rt::tables::Value::string("Проектант")});
    dialogs->answerModal("FormOpen", [&](QWidget&) {
      FormOpen->setFolder(other.path());
      th::press(FormOpen, "ButtonOpen");
    });
    th::press(FormIntro, "Button1");
    EXPECT_EQ(FormIntro->QueryDev.FieldByName("NAME").Text(), "Проектант");
  }
  EXPECT_EQ(TData::DecodeStoredText(Table::open(prpl)->read(0).at(4).asString()), "вул. Заводська, 1");

  MainForm->Close();
  DestroyForms();
  EXPECT_EQ(FormVibrFill, nullptr);
  rt::os::setProgramFolder({});
  rt::os::setSettingsFile({});
}

}  // namespace
}  // namespace prep
