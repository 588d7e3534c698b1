// The pages inside the program, on a copy of the demo program folder of the
// build: the open builds their tables, the contents list docks and opens
// them; on the introductory page a change is saved and the developer is
// copied through the folder dialog; the open also sets up the fill rules
// that the menu's rules editor shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "prep/emissions/f_vibrfill.h"
#include "prep/pages/f_com.h"
#include "prep/pages/f_geo.h"
#include "prep/pages/f_gnplan.h"
#include "prep/pages/f_intro.h"
#include "prep/pages/f_meteo.h"
#include "prep/pages/f_pro.h"
#include "prep/pages/f_title.h"
#include "prep/pages/f_vikpal.h"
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

// The program started on a copy of the build's demo program folder, its
// database opened through the open dialog; closed again at the end.
class DemoProgram : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<testing::DemoProgram> demo;
  std::string program, db;
  // Before the start: a chance to change the copied database.
  virtual void prepare() {}
  void SetUp() override {
    th::app();
    demo = std::make_unique<testing::DemoProgram>(dir, std::string(TARSA_BINARY_DIR) + "/demo-run");
    if (!demo->present) GTEST_SKIP() << "no demo program folder in the build";
    program = demo->program;
    db = demo->db;
    TFormStart::PauseMs = 0;
    prepare();
    CreateForms(ContentsPages(), StartupForms());
    CreateFormVibrFill(&MainForm->Services);
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    started = StartProgram();
  }
  void TearDown() override {
    if (!MainForm) return;
    MainForm->Close();
    DestroyFormVibrFill();
    DestroyForms();
  }
  bool started = false;
};

using IntroInProgram = DemoProgram;

// The forms created at start-up besides the pages, over the open database.
TEST_F(IntroInProgram, TheTitleAndPublicInformationFormsAreThere) {
  ASSERT_TRUE(started);
  ASSERT_NE(FormTitle, nullptr);
  ASSERT_NE(FormCom, nullptr);
  th::ScriptedDialogs dialogs;
  ASSERT_TRUE(FormTitle->OpenPage());
  EXPECT_EQ(th::shownText(FormTitle, "DBEditTitleNAME_OBJ"), "ТОВ \"Теплосервіс-Демо\"");
  FormTitle->ClosePage();
}

TEST_F(IntroInProgram, TheDemoDatabaseOpensWithThePageAndSavesASite) {
  ASSERT_TRUE(started);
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

}

// The fuel, site-plan, district and meteorological pages of the demo
// enterprise, each picked in the contents list; the city code comes from
// CITY.DBF through the meteorological page.
class DemoPages : public DemoProgram {
 protected:
  void prepare() override {
    auto city = Table::open(rt::os::resolvePath(db + "/CITY.DBF"), rt::tables::OpenMode::ReadWrite);
    rt::tables::Record r = city->read(0);
    r[static_cast<std::size_t>(city->fieldIndex("CITY"))] = rt::tables::Value::real(7);
    city->update(0, r);
  }
};

TEST_F(DemoPages, TheFilledPagesShowTheirData) {
  ASSERT_TRUE(started);
  EXPECT_EQ(Data->CityCode, 7);
  th::ScriptedDialogs dialogs;
  MainForm->Show();

  th::pick(MainForm, "ListViewContents", "Паливо");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormVikPal);
  EXPECT_EQ(th::cellText(FormVikPal, "DBGrid1", 2, 0), "Природний газ(тис.м3)");
  EXPECT_EQ(th::cellText(FormVikPal, "DBGrid1", 2, 1), "418,6");
  th::screenshot(MainForm, "demo-fuel.png");

  th::pick(MainForm, "ListViewContents", "Генеральний план");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormGenPlan);
  EXPECT_FALSE(FormVikPal->TableVikPal.Active());
  EXPECT_EQ(FormGenPlan->Image->picture().size(), QSize(960, 560));
  EXPECT_EQ(FormGenPlan->ImageK->picture().size(), QSize(640, 480));
  th::screenshot(MainForm, "demo-siteplan.png");
  th::pick(FormGenPlan, "PageControl1", "Ситуаційна карта-схема");
  th::screenshot(MainForm, "demo-map.png");

  th::pick(MainForm, "ListViewContents", "Район");
  EXPECT_EQ(th::shownText(FormGeo, "DBEdit1"), "49");
  th::screenshot(MainForm, "demo-district.png");

  th::pick(MainForm, "ListViewContents", "Метеоумови");
  EXPECT_EQ(th::shownText(FormMeteo, "DBEdit1"), "м. Бердичів");
  EXPECT_EQ(th::shownText(FormMeteo, "DBEdit4"), "24,9");
  th::screenshot(MainForm, "demo-meteo.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

using ProductionInProgram = DemoProgram;

// The production page shows the demo enterprise's branches, productions with
// their balances, equipment groups, products and technological links.
TEST_F(ProductionInProgram, TheDemoDatabaseShowsItsProduction) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  th::pick(MainForm, "ListViewContents", "Виробництво");
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormPro);
  ASSERT_TRUE(FormPro->QueryPro.Active());
  EXPECT_EQ(FormPro->QueryPro.RecordCount(), 2);
  EXPECT_EQ(FormPro->QueryPro.FieldByName("_IND").Text(), "Постачання пари, гарячої води та кондиційованого повітря");
  EXPECT_EQ(FormPro->QueryBalance.FieldByName("MATIN").Text(), "Газ природний");
  EXPECT_EQ(FormPro->QueryInd.RecordCount(), 2);
  EXPECT_EQ(FormPro->QueryIndEq.FieldByName("EGP").Text(), "Котли водогрійні КСВа-2.0");
  EXPECT_EQ(FormPro->QueryTlink.RecordCount(), 2);
  EXPECT_EQ(FormPro->TabProduct.RecordCount(), 2);
  EXPECT_TRUE(FormPro->Memo1->toPlainText().startsWith(QString::fromUtf8("Котельня з двома водогрійними котлами")));
  // The demo reference folder holds the classifier: its pickers are offered.
  EXPECT_FALSE(FormPro->ButtonTechnol->isHidden());
  EXPECT_FALSE(FormPro->ButtonInd->isHidden());
  MainForm->resize(1400, 860);
  th::pick(FormPro, "PageControl1", "Виробництва та матеріальні баланси");
  th::screenshot(MainForm, "production-in-program.png");
  th::pick(FormPro, "PageControl1", "Опис груп обладнання");
  EXPECT_EQ(th::cellText(FormPro, "DBGrid4", 0, 0), "Базовий (максимальний) режим");  // woodworking's one mode
  th::screenshot(MainForm, "production-equipment-in-program.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

}  // namespace
}  // namespace prep
