// The introductory and substances pages inside the program, on a copy of
// the demo program folder of the build: the open builds their tables, the
// contents list docks and opens them, a change is saved, the developer is
// copied through the folder dialog, and the menu shows the exclusion list.
#include <gtest/gtest.h>

#include <filesystem>

#include "prep/pages/f_intro.h"
#include "prep/pages/f_subexcl.h"
#include "prep/pages/f_subst.h"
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
  CreateForms(ContentsPages(), HookedForms());
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    // The substances are seeded from SUBSTAN.DBF at the first open.
    dialogs->answer(rt::ui::mrYes);
    ASSERT_TRUE(StartProgram());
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

  // The substances page with the demo's substances, and the exclusion list
  // of the program folder from the menu.
  {
    th::ScriptedDialogs dialogs;
    th::pick(MainForm, "ListViewContents", "Речовини");
    EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormSubst);
    ASSERT_TRUE(FormSubst->QuerySubst.Active());
    EXPECT_EQ(FormSubst->QuerySubst.RecordCount(),
              Table::open(rt::os::resolvePath(db + "/SUBSTAN.DBF"))->recordCount());
    ASSERT_TRUE(FormSubst->QuerySubst.Locate("SUBST", rt::tables::Value::real(410)));
    EXPECT_EQ(FormSubst->QuerySubst.FieldByName("EXCL").AsString(), "6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2");
    dialogs->answerModal("FormSubExcl", [](QWidget& form) {
      EXPECT_EQ(FormSubExcl->TabExcl.RecordCount(), 3);
      static_cast<rt::ui::Form&>(form).setModalResult(rt::ui::mrCancel);
    });
    th::press(MainForm, "N3");
    EXPECT_FALSE(FormSubExcl->TabExcl.Active());
  }

  MainForm->Close();
  DestroyForms();
  rt::os::setProgramFolder({});
  rt::os::setSettingsFile({});
}

}  // namespace
}  // namespace prep
