// The pages inside the program, on a copy of the demo program folder of the
// build: the open builds their tables, the contents list docks and opens
// them; on the introductory page a change is saved and the developer is
// copied through the folder dialog; the open also sets up the fill rules
// that the menu's rules editor shows; the substances page shows the demo's
// substances, and the menu the exclusion list; the measures page shows the
// demo's measures; the validation window runs from its tool button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <filesystem>
#include <map>
#include <memory>

#include "prep/control/f_check.h"
#include "prep/emissions/f_ist.h"
#include "prep/emissions/f_istvid.h"
#include "prep/emissions/f_pgo.h"
#include "prep/emissions/f_vibr.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/control/f_ctrl.h"
#include "prep/control/f_tnorm.h"
#include "prep/emissions/f_zalp.h"
#include "prep/pages/f_com.h"
#include "prep/pages/f_geo.h"
#include "prep/pages/f_gnplan.h"
#include "prep/pages/f_analizpk.h"
#include "prep/pages/f_estimate.h"
#include "prep/pages/f_intro.h"
#include "prep/pages/f_kvart.h"
#include "prep/pages/f_mat.h"
#include "prep/pages/f_meteo.h"
#include "prep/pages/f_pro.h"
#include "prep/pages/f_ref.h"
#include "prep/pages/f_resume.h"
#include "prep/pages/f_subexcl.h"
#include "prep/pages/f_subst.h"
#include "prep/pages/f_substances.h"
#include "prep/pages/f_szz.h"
#include "prep/pages/f_selumov.h"
#include "prep/pages/f_title.h"
#include "prep/pages/f_undozvik.h"
#include "prep/pages/f_vikpal.h"
#include "prep/pages/f_zachns.h"
#include "prep/pages/pages.h"
#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/kit/inifiles.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_small.h"
#include "prep/shell/f_start.h"
#include "prep/shell/program.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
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
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    started = StartProgram();
  }
  void TearDown() override {
    if (!MainForm) return;
    // What a test left unsaved goes without the question of leaving.
    if (auto* page = dynamic_cast<PageForm*>(rt::ui::Form::dockedForm(MainForm->PanelRight))) page->DropPendingEdits();
    MainForm->Close();
    DestroyForms();
  }
  bool started = false;
};

bool Holds(QLayout* layout, QWidget* widget) {
  if (layout->indexOf(widget) >= 0) return true;
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout(); inner && Holds(inner, widget)) return true;
  return false;
}

// The row of the layout of `body` that holds the component `name` fits the
// width `body` would get in the program's usual window, 1024 wide (measured
// from the window's width now, which a screen may hold narrower): laid out
// at its size hint, every caption in it is whole.
void ExpectRowFitsTheUsualWidth(QWidget* body, const char* name, const std::string& view) {
  th::processEvents();
  QWidget* widget = th::findWidget(body, name);
  const QMargins margins = body->layout()->contentsMargins();
  const int room = body->width() + (1024 - MainForm->width()) - margins.left() - margins.right();
  for (int i = 0; i < body->layout()->count(); ++i) {
    QLayout* row = body->layout()->itemAt(i)->layout();
    if (!row || !Holds(row, widget)) continue;
    EXPECT_LE(row->sizeHint().width(), room) << view << ": the row of " << name;
    return;
  }
  ADD_FAILURE() << view << ": no row holds " << name;
}

// Every band title of the grid is whole over its columns as shown.
void ExpectBandTitlesWhole(QObject* form, const char* gridName) {
  auto* grid = th::find<rt::ui::DBGrid>(form, gridName);
  const QHeaderView* header = grid->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  int bands = 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    const auto [first, last] = grid->bandSpan(c);
    if (grid->column(c).Band.empty() || c != last) continue;
    ++bands;
    int width = 0;
    for (int i = first; i <= last; ++i) width += header->sectionSize(i);
    EXPECT_GE(width, metrics.horizontalAdvance(QString::fromStdString(grid->column(c).Band)) + margins)
        << gridName << ": " << grid->column(c).Band;
  }
  EXPECT_GT(bands, 0) << gridName;
}

// The innermost layout of `layout` that holds `widget` itself.
QLayout* RowOf(QLayout* layout, QWidget* widget) {
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout())
      if (QLayout* row = RowOf(inner, widget)) return row;
  return layout->indexOf(widget) >= 0 ? layout : nullptr;
}

// The layout that holds the component `name` of the shown sheet, a row that
// widens with the window, fits the width it would get in the usual window
// (1024 wide): laid out at its size hint, every caption in it is whole.
// A layout of edits that may narrow is measured by its least width
// (`least`), where its captions and lists are still whole.
void ExpectLayoutFitsTheUsualWidth(QObject* form, const char* name, bool least = false) {
  th::processEvents();
  QWidget* widget = th::findWidget(form, name);
  QLayout* row = RowOf(widget->parentWidget()->layout(), widget);
  ASSERT_NE(row, nullptr) << name;
  const int wants = least ? row->minimumSize().width() : row->sizeHint().width();
  EXPECT_LE(wants, row->geometry().width() + (1024 - MainForm->width())) << "the row of " << name;
}

// Every column title of the grid is whole as shown.
void ExpectColumnTitlesWhole(QObject* form, const char* gridName) {
  auto* grid = th::find<rt::ui::DBGrid>(form, gridName);
  const QHeaderView* header = grid->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int c = 0; c < grid->columnCount(); ++c) {
    // A column of one pixel is kept out of sight on purpose ("Згідно з ..."
    // of the proposals and the standards): it stays at its width.
    if (grid->column(c).Width == 1) continue;
    const int title = metrics.horizontalAdvance(QString::fromStdString(grid->column(c).Title));
    EXPECT_GE(header->sectionSize(c), title + margins) << gridName << ": " << grid->column(c).Title;
  }
}

using IntroInProgram = DemoProgram;

// The forms created at start-up besides the pages, over the open database,
// with the main window's hooks connected.
TEST_F(IntroInProgram, TheFormsBesideThePagesAreThere) {
  ASSERT_TRUE(started);
  ASSERT_NE(FormTitle, nullptr);
  ASSERT_NE(FormCom, nullptr);
  EXPECT_NE(FormAnalizPK, nullptr);
  EXPECT_NE(FormVibrFill, nullptr);
  EXPECT_NE(FormSubstances, nullptr);
  const ShellServices& hooks = MainForm->Services;
  EXPECT_TRUE(hooks.EnsureRules && hooks.RulesEditor && hooks.ShowSubstances && hooks.AnalizPKCloseTables &&
              hooks.KvartReopen && hooks.KvartFillQuarters);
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

// The substances of the demo enterprise on their page, and the exclusion
// list of the program folder from the menu.
using SubstInProgram = DemoProgram;

TEST_F(SubstInProgram, TheDemoSubstancesAndTheExclusionList) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  th::pick(MainForm, "ListViewContents", "Речовини");
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormSubst);
  ASSERT_TRUE(FormSubst->QuerySubst.Active());
  EXPECT_EQ(FormSubst->QuerySubst.RecordCount(), Table::open(rt::os::resolvePath(db + "/SUBSTAN.DBF"))->recordCount());
  ASSERT_TRUE(FormSubst->QuerySubst.Locate("SUBST", rt::tables::Value::real(410)));
  EXPECT_EQ(FormSubst->QuerySubst.FieldByName("EXCL").AsString(), "6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2");
  // The names for tables 9.x, made from SUB.DB at the open.
  ASSERT_TRUE(FormSubst->QuerySubst.Locate("SUBST", rt::tables::Value::real(330)));
  EXPECT_EQ(FormSubst->QuerySubst.FieldByName("NAME_SUBST").Text(), "Сірки діоксид");
  EXPECT_EQ(FormSubst->QuerySubst.FieldByName("NAME_SUBST_GR").Text(),
            "Діоксид та триоксид сірки у перерахунку на діоксид сірки");
  EXPECT_EQ(FormSubst->QuerySubst.FieldByName("KAT").Text(), "П");
  EXPECT_EQ(FormSubst->QuerySubst.FieldByName("BG").AsFloat(), 0.021);
  dialogs->answerModal("FormSubExcl", [](QWidget& form) {
    EXPECT_EQ(FormSubExcl->TabExcl.RecordCount(), 3);
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrCancel);
  });
  th::press(MainForm, "N3");
  EXPECT_FALSE(FormSubExcl->TabExcl.Active());
}

// At the program's usual window size each row of commands of the
// substances page fits the page with every caption whole, in the plain
// view, the view for tables 9.x and the view of the exclusions.
TEST_F(SubstInProgram, EachRowOfCommandsFitsAtTheUsualSize) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1024, 720);
  th::pick(MainForm, "ListViewContents", "Речовини");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormSubst);
  QWidget* body = th::findWidget(FormSubst, "PanelBody");
  const auto expectRowsFit = [&](const std::string& view) {
    for (const char* name : {"BitBtnApply", "ButtonCurrent", "ButtonRCurrent", "ButtonExcl", "SpeedButtonT9"})
      ExpectRowFitsTheUsualWidth(body, name, view);
  };
  expectRowsFit("plain");
  th::press(FormSubst, "SpeedButtonT9");
  expectRowsFit("tables 9.x");
  th::press(FormSubst, "SpeedButtonT9");
  th::press(FormSubst, "SpeedButtonExcl");
  expectRowsFit("exclusions");
  EXPECT_TRUE(dialogs.boxes().empty());
}

// The fuel, site-plan, district and meteorological pages of the demo
// enterprise, each picked in the contents list; the city code comes from
// CITY.DBF through the meteorological page.
// REPORT.INI with options of tables 8.1, 9.x and 12.1 other than the
// defaults, and the demo's output tables missing (as in the demo): the open
// builds them by the saved options, before the page was ever shown. The
// page's own rebuild, with the options it shows, gives the same tables;
// the prepared demo, built with the defaults, differs.
class DemoWithOptions : public DemoProgram {
 protected:
  void prepare() override {
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>>{
             {"T8", "sum_2tp"}, {"T9", "spec_names"}, {"T9", "sum_2tp"}, {"T12", "period_xml"}, {"T12", "spec_names"}})
      ini::WriteInteger(program + "REPORT.INI", section, key, 0);
    ini::WriteInteger(program + "REPORT.INI", "T8", "sel_norm", 1);
  }
  static std::vector<rt::tables::Record> rows(const std::string& dozvil, const char* table) {
    const std::string path = dozvil + "/" + table;
    return Table::exists(path) ? testing::rowsOf(path) : std::vector<rt::tables::Record>{};
  }
};

TEST_F(DemoWithOptions, TheOutputTablesBuiltAtTheOpenFollowTheSavedOptions) {
  ASSERT_TRUE(started);
  const std::string dozvil = db + "/DOZVIL";
  const std::string defaults = std::string(TARSA_BINARY_DIR) + "/demo-prepared/DATA/DEMO/DOZVIL";
  const char* const tables[] = {"T81.DB", "T9X.DB", "T12.DB"};
  std::map<std::string, std::vector<rt::tables::Record>> built;
  for (const char* t : tables) {
    SCOPED_TRACE(t);
    built[t] = rows(dozvil, t);
    EXPECT_FALSE(built[t].empty());
    if (Table::exists(defaults + "/" + t)) {
      EXPECT_NE(built[t], rows(defaults, t));
    }
  }
  th::ScriptedDialogs dialogs;
  ASSERT_TRUE(FormCtrl->OpenPage());
  EXPECT_FALSE(FormCtrl->CheckBoxGr->isChecked());
  EXPECT_TRUE(FormCtrl->CheckBoxSelNorm->isChecked());
  EXPECT_FALSE(FormCtrl->CheckBoxPerX->isChecked());
  dialogs->answer(rt::ui::mrYes);
  FormCtrl->RebuildOutputTables();
  for (const char* t : tables) EXPECT_EQ(rows(dozvil, t), built[t]) << t;
  FormCtrl->ClosePage();
}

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

  // The emission sources, built from the companion's at the open, with the
  // filter dialog set up for them.
  th::pick(MainForm, "ListViewContents", "Джерела викидів");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormIstochn);
  ASSERT_TRUE(FormIstochn->QueryIstochn.Active());
  EXPECT_EQ(FormIstochn->QueryIstochn.RecordCount(),
            Table::open(rt::os::resolvePath(db + "/ISTOCHN.DBF"))->recordCount());
  EXPECT_EQ(th::cellText(FormIstochn, "DBGrid1", 0, 1), "Димова труба");
  EXPECT_EQ(th::cellText(FormIstochn, "DBGrid1", 4, 6), "Площинний");
  EXPECT_EQ(FormFilterAdv->fieldCaptions().size(), 18u);
  th::screenshot(MainForm, "demo-sources.png");

  // The emissions, built from SOST_VID.DBF at the open: one row per row of
  // it, the first source of release of the boilers' chimney carrying the
  // source's emission, and the strip showing its totals.
  th::pick(MainForm, "ListViewContents", "Викиди");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormVibr);
  ASSERT_TRUE(FormVibr->QueryVibr.Active());
  EXPECT_EQ(FormVibr->QueryVibr.RecordCount(), Table::open(rt::os::resolvePath(db + "/SOST_VID.DBF"))->recordCount());
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 0, 0), "001");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 0, 3), "301");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 0, 9), "0,22");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 1, 3), "330");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 6, 0), "002");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 6, 3), "301");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 6, 4), "52,38");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid1", 6, 9), "");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid2", 0, 2), "Азоту діоксид");
  EXPECT_EQ(th::cellText(FormVibr, "DBGrid2", 0, 5), "0,22");
  th::screenshot(MainForm, "demo-emissions.png");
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
  ExpectRowFitsTheUsualWidth(th::findWidget(FormPro, "TabSheetPro"), "DBCheckBoxBest", "productions");
  th::pick(FormPro, "PageControl1", "Опис груп обладнання");
  EXPECT_EQ(th::cellText(FormPro, "DBGrid4", 0, 0), "Базовий (максимальний) режим");  // woodworking's one mode
  th::screenshot(MainForm, "production-equipment-in-program.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

using TextAndListPages = DemoProgram;

TEST_F(TextAndListPages, TheDemoShowsItsTextsListsAndCashFlows) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 800);

  th::pick(MainForm, "ListViewContents", "Матеріали");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormMat);
  EXPECT_EQ(th::cellText(FormMat, "DBGrid1", 1, 0), "Електроди АНО-4");
  EXPECT_EQ(th::cellText(FormMat, "DBGrid1", 1, 1), "Метал");
  th::screenshot(MainForm, "demo-materials.png");

  th::pick(MainForm, "ListViewContents", "СЗЗ");
  EXPECT_EQ(th::shownText(FormSzz, "DBComboBox1"), "5");
  EXPECT_EQ(th::shownText(FormSzz, "DBEdit1"), "50");
  EXPECT_EQ(th::shownText(FormSzz, "Memo1").rfind("Розмір санітарно-захисної зони", 0), 0u) << th::shownText(FormSzz, "Memo1");
  th::screenshot(MainForm, "demo-szz.png");

  th::pick(MainForm, "ListViewContents", "Розрахунки розсіювання");
  EXPECT_EQ(th::shownText(FormEstimate, "Memo1").rfind("Розрахунок виконано за методикою ОНД-86", 0), 0u) << th::shownText(FormEstimate, "Memo1");
  th::press(FormEstimate, "RadioButton2");
  EXPECT_EQ(th::shownText(FormEstimate, "Memo1").rfind("Після", 0), 0u) << th::shownText(FormEstimate, "Memo1");
  th::screenshot(MainForm, "demo-dispersion.png");

  th::pick(MainForm, "ListViewContents", "Резюме");
  EXPECT_EQ(th::shownText(FormResume, "Memo1").rfind("ТОВ \"Теплосервіс-Демо\"", 0), 0u) << th::shownText(FormResume, "Memo1");
  EXPECT_FALSE(th::find<QCheckBox>(FormResume, "DBCheckBox3")->isChecked());
  EXPECT_TRUE(th::find<QCheckBox>(FormResume, "DBCheckBox4")->isChecked());
  th::screenshot(MainForm, "demo-summary.png");

  th::pick(MainForm, "ListViewContents", "Інформація");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormRef);
  EXPECT_EQ(FormRef->QueryRef.RecordCount(), 5);
  EXPECT_EQ(th::cellText(FormRef, "DBGrid1", 0, 1).rfind("Закон України \"Про", 0), 0u) << th::cellText(FormRef, "DBGrid1", 0, 1);
  th::screenshot(MainForm, "demo-sources.png");

  // The cash flows: the range first, then the money table made for it.
  th::pick(MainForm, "ListViewContents", "Потоки коштів");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormKvart);
  EXPECT_EQ(th::shownText(FormKvart, "DBComboBox1"), "Перший");
  EXPECT_EQ(th::shownText(FormKvart, "DBEdit4"), "2027");
  th::screenshot(MainForm, "demo-quarters.png");
  th::press(FormKvart, "ButtonZap");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormAnalizPK);
  EXPECT_EQ(Table::readFields(rt::os::resolvePath(db + "/DOZVIL/APK.DB")).size(), 10u);
  EXPECT_EQ(th::cellText(FormAnalizPK, "DBGrid1", 1, 0), "Інвестиції (за рахунок кредиту на 1 рік)");
  th::press(FormAnalizPK, "Button2");
  EXPECT_EQ(th::shownText(FormAnalizPK, "Label9"), "2027 рік");
  th::screenshot(MainForm, "demo-cashflow.png");
  // At the program's width the year's columns fit, every title whole.
  EXPECT_EQ(FormAnalizPK->DBGrid1->horizontalScrollBar()->maximum(), 0);
  for (int i = 1; i <= 12; ++i) {
    const QLabel* title = FormAnalizPK->findChild<QLabel*>("Label" + QString::number(i));
    EXPECT_TRUE(title->parentWidget()->rect().contains(title->geometry())) << i;
    EXPECT_GE(title->width(), title->sizeHint().width()) << i;
  }
  // Another page and back: the money table is shown at once.
  th::pick(MainForm, "ListViewContents", "Резюме");
  th::pick(MainForm, "ListViewContents", "Потоки коштів");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormAnalizPK);
  EXPECT_EQ(FormAnalizPK->YearShown(), 2026);

  // The substance reference book from its tool button.
  th::press(MainForm, "ToolButton9");
  ASSERT_TRUE(FormSubstances->Visible());
  EXPECT_TRUE(FormSubstances->QuerySub.Active());
  EXPECT_GT(FormSubstances->QuerySub.RecordCount(), 10);
  th::screenshot(FormSubstances, "demo-substances.png");
  FormSubstances->Close();
  EXPECT_TRUE(dialogs.boxes().empty());
}

// Every column title of the substance reference book is whole.
TEST_F(TextAndListPages, TheSubstanceReferenceBookShowsEveryColumnTitleWhole) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  th::press(MainForm, "ToolButton9");
  ASSERT_TRUE(FormSubstances->Visible());
  auto* grid = th::find<rt::ui::DBGrid>(FormSubstances, "DBGrid");
  const QHeaderView* header = grid->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  ASSERT_EQ(grid->model()->columnCount(), 21);
  for (int i = 0; i < grid->model()->columnCount(); ++i) {
    const QString title = grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(title) + margins) << title.toStdString();
  }
  FormSubstances->Close();
  EXPECT_TRUE(dialogs.boxes().empty());
}

using PermitInProgram = DemoProgram;

// The permit conditions of the demo database, and the standard conditions of
// the demo program folder added through the transfer dialog.
TEST_F(PermitInProgram, TheDemoConditionsAndTheStandardOnes) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 800);
  th::pick(MainForm, "ListViewContents", "Умови дозволу");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), Formundozvik);
  EXPECT_EQ(Formundozvik->TableUmDozVik.RecordCount(), 10);
  EXPECT_EQ(th::shownText(Formundozvik, "Memo1"), "Загальні умови");
  EXPECT_EQ(th::cellText(Formundozvik, "DBGrid", 9, 3), "б");
  th::screenshot(MainForm, "demo-permit.png");

  dialogs->answer(rt::ui::mrYes);
  dialogs->answerModal("FormSelUmov", [](QWidget&) {
    EXPECT_EQ(FormSelUmov->DataSourceUmDozVik.DataSet()->RecordCount(), 9);
    th::screenshot(FormSelUmov, "demo-permit-transfer.png");
    FormSelUmov->GroupReplace->SetItemIndex(TFormSelUmov::KeepExisting);
    th::press(FormSelUmov, "ButtonOk");
  });
  th::press(Formundozvik, "Button2");
  // The items whose codes the demo has already are kept; the two lettered
  // points 2.1.1.а and 2.1.1.б come in, and "Зберегти" puts them in place.
  EXPECT_EQ(Formundozvik->TableUmDozVik.RecordCount(), 12);
  th::press(Formundozvik, "BitBtnApply");
  Formundozvik->TableUmDozVik.First();
  Formundozvik->TableUmDozVik.MoveBy(5);
  EXPECT_EQ(th::cellText(Formundozvik, "DBGrid", 5, 3), "а");
  EXPECT_EQ(th::shownText(Formundozvik, "Memo1"), "інструментальним методом - на організованих джерелах;");

  // The items of the demo's technological standards, under item 2.1.0.0.
  Formundozvik->TableUmDozVik.First();
  Formundozvik->TableUmDozVik.MoveBy(4);
  dialogs->answerModal("FormSelUmov", rt::ui::mrCancel);
  th::press(Formundozvik, "Button4");
  rt::data::ClientDataSet& items = Formundozvik->ClientDataSet1;
  ASSERT_GT(items.RecordCount(), 1);
  items.First();
  EXPECT_EQ(items.FieldByName("Code1").AsString() + "." + items.FieldByName("Code2").AsString() + "." +
                items.FieldByName("Code3").AsString(),
            "2.1.1");
  const std::string heading = prep::TData::DecodeStoredText(items.FieldByName("TextMemo").AsString());
  EXPECT_EQ(heading.rfind("На джерелі утворення \"001.", 0), 0u) << heading;
  EXPECT_NE(heading.find("Наказ №309 від 27.06.2006 \"Про затвердження нормативів"), std::string::npos) << heading;
  EXPECT_EQ(dialogs.boxes().size(), 3u);
}

using MeasuresInProgram = DemoProgram;

// The measures page shows the demo's emergency measures with their memos,
// the best technologies and the reduction measures by production number.
TEST_F(MeasuresInProgram, TheDemoShowsItsMeasures) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  th::pick(MainForm, "ListViewContents", "Заходи");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormZachNS);
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid1", 0, 0), "Склад лакофарбових матеріалів");
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid1", 0, 7), "Ксилол");
  EXPECT_EQ(th::shownText(FormZachNS, "MemoN").rfind("Зберігання у закритій тарі", 0), 0u) << th::shownText(FormZachNS, "MemoN");
  th::screenshot(MainForm, "demo-measures-emergency.png");
  ExpectBandTitlesWhole(FormZachNS, "DBGrid1");
  th::pick(FormZachNS, "PageControl1", "Кращі технології");
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid2", 1, 0), "303");  // the repair's production code
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid2", 1, 2), "3");
  th::screenshot(MainForm, "demo-measures-best.png");
  ExpectBandTitlesWhole(FormZachNS, "DBGrid2");
  th::pick(FormZachNS, "PageControl1", "Скорочення викидів");
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid3", 1, 1), "4");
  EXPECT_EQ(th::cellText(FormZachNS, "DBGrid3", 1, 2), "2026,3");
  EXPECT_EQ(th::shownText(FormZachNS, "Memo4"), "Заходи включено до графіка планово-попереджувальних ремонтів на 2026 рік.");
  th::screenshot(MainForm, "demo-measures-reductions.png");
  ExpectBandTitlesWhole(FormZachNS, "DBGrid3");
  EXPECT_TRUE(dialogs.boxes().empty());
}

using ReleasesAndCleaningInProgram = DemoProgram;

// The sources of release and the gas cleaning of the demo enterprise, each
// picked in the contents list.
TEST_F(ReleasesAndCleaningInProgram, TheDemoShowsItsSourcesOfReleaseAndGasCleaning) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 640);
  th::pick(MainForm, "ListViewContents", "Джерела виділення");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormIstVid);
  ASSERT_TRUE(FormIstVid->QueryIstVid.Active());
  EXPECT_EQ(FormIstVid->QueryIstVid.RecordCount(), 6);
  EXPECT_EQ(th::cellText(FormIstVid, "DBGrid1", 0, 1), "Котел КСВа-2.0 №1");
  EXPECT_EQ(th::cellText(FormIstVid, "DBGrid1", 0, 10), "Газохід котла №1 перед шибером");
  th::screenshot(MainForm, "demo-releases.png");

  th::pick(MainForm, "ListViewContents", "ГОУ");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormPGO);
  EXPECT_FALSE(FormIstVid->QueryIstVid.Active());
  EXPECT_EQ(FormPGO->QuerySpis.RecordCount(), 4);
  EXPECT_EQ(th::cellText(FormPGO, "DBGrid1", 2, 2), "Фільтр рукавний ФРКІ-30");
  th::screenshot(MainForm, "demo-pgo-types.png");
  th::pick(FormPGO, "PageControl1", "Джерела пилогазочистки");
  EXPECT_EQ(th::cellText(FormPGO, "DBGrid2", 0, 4), "Гідрофільтр");
  th::screenshot(MainForm, "demo-pgo-units.png");
  th::pick(FormPGO, "PageControl1", "Ефективність очистки");
  EXPECT_EQ(th::cellText(FormPGO, "DBGrid3", 1, 5), "Циклон ЦН-15");
  EXPECT_EQ(th::cellText(FormPGO, "DBGrid3", 1, 9), "85");
  th::screenshot(MainForm, "demo-pgo-efficiency.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

using SalvoInProgram = DemoProgram;

// The demo's salvo emission of carbon monoxide from the chimney, with its
// concentration and multiplicity from ISTZV.DB.
TEST_F(SalvoInProgram, TheDemoShowsItsSalvoEmission) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 640);
  th::pick(MainForm, "ListViewContents", "Залпові викиди");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormZalp);
  ASSERT_TRUE(FormZalp->QueryZV.Active());
  EXPECT_EQ(FormZalp->QueryZV.RecordCount(), 1);
  const struct {
    int column;
    const char* text;
  } cells[] = {{0, "1"}, {1, "Димова труба"}, {2, "337"}, {3, "Вуглецю оксид"}, {4, "20"},
               {5, "0,3"}, {6, "107,1"}, {7, "0,45"}, {8, "0,0162"}, {9, "3"}};
  for (const auto& c : cells) EXPECT_EQ(th::cellText(FormZalp, "DBGrid1", 0, c.column), c.text) << c.column;
  th::screenshot(MainForm, "demo-salvo.png");
  // Recalculated from the emission totals the emissions page made: the
  // chimney's 0.15 g/s three times, twenty salvos of 30 minutes.
  th::press(FormZalp, "ButtonRecalc");
  EXPECT_EQ(th::cellText(FormZalp, "DBGrid1", 0, 7), "0,45");
  EXPECT_EQ(th::cellText(FormZalp, "DBGrid1", 0, 8), "0,0162");
  // The concentration as the totals give it (0.15 g/s in 4.2 m3/s), not
  // multiplied while "кратність Х мг/м3 ?" is clear.
  EXPECT_EQ(th::cellText(FormZalp, "DBGrid1", 0, 6), "35,7142857142857");
  EXPECT_TRUE(dialogs.boxes().empty());
}

using ControlInProgram = DemoProgram;

// The proposals of the demo enterprise's organised sources on the
// proposals-and-control page, with their limits.
TEST_F(ControlInProgram, TheDemoShowsItsProposals) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 640);
  th::pick(MainForm, "ListViewContents", "Пропозиції, контроль");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormCtrl);
  ASSERT_TRUE(FormCtrl->QueryCtrl.Active());
  EXPECT_EQ(FormCtrl->QueryCtrl.RecordCount(), 17);
  // The open built tables 9.1 and 9.2 from the proposals: a 2-TP group's
  // heading before its members.
  ASSERT_TRUE(FormCtrl->Tab9.Active());
  EXPECT_EQ(FormCtrl->Tab9.RecordCount(), 23);
  FormCtrl->Tab9.First();
  FormCtrl->Tab9.MoveBy(2);
  EXPECT_EQ(FormCtrl->Tab9.FieldByName("FLAG").AsString(), "2ТП");
  EXPECT_EQ(FormCtrl->Tab9.FieldByName("NAME_SUBST").DisplayText(), "Сполуки азоту, в т.ч.:");
  FormCtrl->Tab9.Next();
  EXPECT_EQ(FormCtrl->Tab9.FieldByName("SUBST").AsString(), "301");
  FormCtrl->Tab9.First();
  EXPECT_EQ(th::cellText(FormCtrl, "DBGrid5", 0, 0), "1");
  EXPECT_EQ(th::cellText(FormCtrl, "DBGrid5", 0, 1), "Азоту діоксид");
  // The boiler chimney's nitrogen dioxide: its limit of 240 mg/m3 and its
  // 0.22 g/s, 792 g/h.
  EXPECT_EQ(th::cellText(FormCtrl, "DBGridRight", 0, 0), "240");
  EXPECT_EQ(th::cellText(FormCtrl, "DBGridRight", 0, 1), "0,22");
  EXPECT_EQ(th::cellText(FormCtrl, "DBGridRight", 0, 2), "792");
  th::screenshot(MainForm, "demo-proposals.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

// At the program's usual window size every tab of the page shows its
// commands, options and column titles whole, the output tables' sheets of
// manual editing too.
TEST_F(ControlInProgram, EveryTabIsWholeAtTheUsualSize) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1024, 720);
  th::pick(MainForm, "ListViewContents", "Пропозиції, контроль");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormCtrl);
  if (!FormCtrl->SpeedButtonTab->isChecked()) th::press(FormCtrl, "SpeedButtonTab");
  const struct {
    const char* tab;
    std::vector<const char*> grids, rows, edits;
  } tabs[] = {
      {"Пропозиції та контроль", {"DBGrid5", "DBGridRight"}, {"CheckBoxAll", "ButtonEnd"}, {}},
      {"Тех. нормативи", {"DBGrid3", "DBGridRightT"}, {"CheckBoxAll2", "Button10", "DBComboEquip2"}, {"DBEditSec"}},
      {"т. 8.1", {"DBGrid8"}, {"CheckBox8Subst", "CheckBox8Null", "BitBtn4"}, {}},
      {"т. 9.1 / 9.2", {"DBGrid1"}, {"CheckBoxSortGrNorm", "CheckBoxSumCl", "CheckBoxMg", "BitBtn1"}, {}},
      {"т. 12.1", {"DBGrid2"}, {"CheckBox3000", "BitBtn3"}, {}},
  };
  ExpectRowFitsTheUsualWidth(th::findWidget(FormCtrl, "PanelBody"), "SpeedButtonTab", "manual editing");
  int shot = 0;
  for (const auto& t : tabs) {
    th::pick(FormCtrl, "PageControl1", t.tab);
    th::screenshot(MainForm, "demo-control-" + std::to_string(++shot) + ".png");
    for (const char* grid : t.grids) ExpectColumnTitlesWhole(FormCtrl, grid);
    for (const char* row : t.rows) ExpectLayoutFitsTheUsualWidth(FormCtrl, row);
    for (const char* row : t.edits) ExpectLayoutFitsTheUsualWidth(FormCtrl, row, true);
  }
  // "Згідно з ..." of both wide grids stays one pixel wide, out of sight.
  for (const char* grid : {"DBGridRight", "DBGridRightT"}) {
    auto* g = th::find<rt::ui::DBGrid>(FormCtrl, grid);
    int hidden = 0;
    for (int c = 0; c < g->columnCount(); ++c)
      if (g->column(c).Title == "Згідно з ...") hidden += g->column(c).Width == 1;
    EXPECT_EQ(hidden, 1) << grid;
  }
  EXPECT_TRUE(dialogs.boxes().empty());
}

// The standards sheet on the demo, and its picker over the sample of the
// demo program folder's technorm: a current and a perspective standard of
// the boiler chimney's nitrogen dioxide picked from the second document.
TEST_F(ControlInProgram, TheDemoStandardsArePickedFromTheSampleStandards) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->resize(1280, 640);
  th::pick(MainForm, "ListViewContents", "Пропозиції, контроль");
  ASSERT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormCtrl);
  FormCtrl->PageControl1->setCurrentWidget(FormCtrl->TabSheet1);
  ASSERT_TRUE(FormCtrl->QueryTN.Active());
  EXPECT_EQ(th::cellText(FormCtrl, "DBGrid3", 0, 0), "1");
  EXPECT_EQ(th::cellText(FormCtrl, "DBGrid3", 0, 3), "Азоту діоксид");
  EXPECT_EQ(th::cellText(FormCtrl, "DBGridRightT", 0, 0), "240");
  ASSERT_TRUE(FormTNorm->NormsOpen());
  EXPECT_EQ(FormTNorm->QueryTNDoc.RecordCount(), 2);
  const auto choose = [&](const char* sec) {
    dialogs->answerModal("FormTNorm", [&, sec](QWidget& form) {
      ASSERT_TRUE(FormTNorm->QueryTNDoc.Locate("NUMBER", {rt::tables::Value::string("541")}));
      ASSERT_TRUE(FormTNorm->QueryTNSec.Locate("SEC", {rt::tables::Value::string(sec)}));
      EXPECT_EQ(FormTNorm->QueryTNSub.FieldByName("NAME").Text(), "Азоту діоксид");
      th::screenshot(&form, std::string("demo-tnorm-") + sec + ".png");
      static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
    });
  };
  FormCtrl->QueryTN.First();
  choose("2.1");
  th::press(FormCtrl, "Button12");
  choose("4");
  th::press(FormCtrl, "Button13");
  EXPECT_EQ(dialogs.boxes().size(), 2u) << "the picker twice, no question";
  rt::data::Query& tn = FormCtrl->QueryTN;
  EXPECT_EQ(tn.FieldByName("DOC_NUM").AsString(), "541");
  EXPECT_EQ(tn.FieldByName("TNORM").AsString(), "1000");
  EXPECT_EQ(tn.FieldByName("FUEL").Text(), "кам'яне вугілля");
  EXPECT_EQ(tn.FieldByName("CONDITION_F").Text(),
            "Вміст кисню 6 %, тверде паливо, паливо - кам'яне вугілля, поточний норматив, існуюча установка (п.2.1)");
  EXPECT_EQ(tn.FieldByName("TNORM2").AsString(), "200");
  EXPECT_EQ(tn.FieldByName("CONDITION_F2").Text(), "перспективний норматив, нова установка (п.4)");
  th::screenshot(MainForm, "demo-standards.png");
}

// Edits not yet saved are offered to be saved before their page is left,
// on a one-row page (the sanitary zone), a grid page (the materials) and a
// page of several tabs (the introductory part), and before the program
// closes: Yes saves and leaves only when the save went through, No drops
// the edits and leaves, Cancel stays on the page with them.
using LeaveInProgram = DemoProgram;

TEST_F(LeaveInProgram, UnsavedEditsAreOfferedToBeSavedFirst) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  const auto docked = [] { return rt::ui::Form::dockedForm(MainForm->PanelRight); };
  const auto size = [&] { return testing::pxlibRecords(db + "/DOZVIL/SZZ.DB").at(0).at("SIZESZZ"); };
  const auto use = [&] { return testing::pxlibRecords(db + "/DOZVIL/MATER.DB").at(0).at("QUON_SM"); };
  th::pick(MainForm, "ListViewContents", "СЗЗ");
  ASSERT_EQ(docked(), FormSzz);
  EXPECT_EQ(size(), "50");

  th::typeInto(FormSzz, "DBEdit1", "60");
  dialogs->answer(rt::ui::mrCancel);
  th::pick(MainForm, "ListViewContents", "Матеріали");
  EXPECT_EQ(dialogs.boxes().back().title, "Увага!");
  EXPECT_EQ(docked(), FormSzz);
  EXPECT_EQ(MainForm->CurrentPage, 7);
  EXPECT_EQ(MainForm->ListViewContents->ItemIndex(), 7);
  EXPECT_EQ(th::shownText(FormSzz, "DBEdit1"), "60");
  EXPECT_EQ(size(), "50");

  dialogs->answer(rt::ui::mrYes);
  th::pick(MainForm, "ListViewContents", "Матеріали");
  EXPECT_EQ(docked(), FormMat);
  EXPECT_EQ(size(), "60");

  th::typeIntoCell(FormMat, "DBGrid1", 0, 4, "1500");
  dialogs->answer(rt::ui::mrNo);
  th::pick(MainForm, "ListViewContents", "Вступна частина");
  EXPECT_EQ(docked(), FormIntro);
  EXPECT_EQ(use(), "1420");

  // A save the page refuses (an object on the territory without a name)
  // keeps the page and the edit.
  th::pick(FormIntro, "PageControl1", "Інші суб’єкти на території");
  FormIntro->QueryOth.Append();
  FormIntro->QueryOth.FieldByName("TOWN").SetText("Київ");
  dialogs->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::pick(MainForm, "ListViewContents", "Матеріали");
  EXPECT_EQ(dialogs.boxes().back().text, "Недопустима назва об'єкта на території");
  EXPECT_EQ(docked(), FormIntro);
  EXPECT_EQ(MainForm->CurrentPage, 0);
  EXPECT_EQ(FormIntro->QueryOth.State(), rt::data::DataSetState::Insert);
  dialogs->answer(rt::ui::mrNo);
  th::pick(MainForm, "ListViewContents", "СЗЗ");
  EXPECT_EQ(docked(), FormSzz);

  // Closing the program: Cancel keeps it open, Yes saves and closes.
  th::typeInto(FormSzz, "DBEdit1", "70");
  dialogs->answer(rt::ui::mrCancel);
  MainForm->Close();
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_EQ(th::shownText(FormSzz, "DBEdit1"), "70");
  dialogs->answer(rt::ui::mrYes);
  MainForm->Close();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(size(), "70");
  EXPECT_EQ(dialogs.boxes().size(), 8u);
}

// Ctrl+S saves the page shown wherever the focus is in the window: here the
// contents list, where the focus stays after a page is picked.
TEST_F(LeaveInProgram, CtrlSSavesThePageFromAnywhereInTheWindow) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  th::pick(MainForm, "ListViewContents", "СЗЗ");
  FormSzz->QuerySzz.Edit();
  FormSzz->QuerySzz.FieldByName("SIZESZZ").SetAsInteger(80);
  th::pressKey(MainForm, "ListViewContents", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(FormSzz->HasPendingEdits());
  EXPECT_EQ(testing::pxlibRecords(db + "/DOZVIL/SZZ.DB").at(0).at("SIZESZZ"), "80");
  EXPECT_TRUE(dialogs.boxes().empty());
}

// Opening another database with edits not yet saved asks first too; Cancel
// keeps the open database and the page.
TEST_F(LeaveInProgram, OpeningAnotherDatabaseAsksFirst) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  th::pick(MainForm, "ListViewContents", "СЗЗ");
  th::typeInto(FormSzz, "DBEdit1", "60");
  dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
  dialogs->answer(rt::ui::mrCancel);
  th::press(MainForm, "ToolButtonOpen");
  EXPECT_EQ(dialogs.boxes().back().title, "Увага!");
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), FormSzz);
  EXPECT_EQ(th::shownText(FormSzz, "DBEdit1"), "60");
  dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
  dialogs->answer(rt::ui::mrYes);
  th::press(MainForm, "ToolButtonOpen");
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), nullptr);
  EXPECT_EQ(testing::pxlibRecords(db + "/DOZVIL/SZZ.DB").at(0).at("SIZESZZ"), "60");
}

// A text a field cannot take is told in Ukrainian when the field is left,
// naming the field as the page labels it and the text as typed; the text
// stays for the user to correct and nothing is written. A character the
// table's code page cannot hold is told when the page saves, with the field
// and the character, never the table's path or a statement.
using BadValuesInProgram = DemoProgram;

TEST_F(BadValuesInProgram, AreToldInUkrainianAndKept) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->activateWindow();
  th::processEvents();
  th::pick(MainForm, "ListViewContents", "Вступна частина");
  const std::string obj = db + "/DOZVIL/OBJ.DB";
  const auto before = testing::pxlibRecords(obj);
  const struct {
    const char* edit;
    const char* typed;
    const char* box;
  } cases[] = {
      {"DBEditObjP_INDEX", "ab12c", "Поле «Пошт.інд.» не може прийняти значення «ab12c»: потрібне число."},
      {"DBEditObjP_INDEX", "1e400", "Поле «Пошт.інд.» не може прийняти значення «1e400»: число завелике."},
      {"DBEditObjDATE_R", "31.02.2024", "Поле «Дата отрим.» не може прийняти значення «31.02.2024»: потрібна дата у вигляді ДД.ММ.РРРР."},
      {"DBEditObjDATE_R_END", "завтра", "Поле «Термін» не може прийняти значення «завтра»: потрібна дата у вигляді ДД.ММ.РРРР."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.script().clear();
    th::typeInto(FormIntro, c.edit, c.typed);
    dialogs->answer(rt::ui::mrOk);
    th::findWidget(FormIntro, "DBEditObjTEL")->setFocus();  // the field is left
    th::processEvents();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
    EXPECT_EQ(dialogs.boxes()[0].text, c.box);
    EXPECT_EQ(th::shownText(FormIntro, c.edit), c.typed);
    // Saving tells it once more, once, and writes nothing.
    dialogs->answer(rt::ui::mrOk);
    th::press(FormIntro, "BitBtnApply");
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.boxes()[1].text, c.box);
    EXPECT_EQ(testing::pxlibRecords(obj), before);
    FormIntro->DropPendingEdits();
  }

  dialogs.script().clear();
  th::typeInto(FormIntro, "DBEditObjNAME_OBJ", "ТОВ «Теплосервіс-Демо» €");
  dialogs->answer(rt::ui::mrOk);
  th::press(FormIntro, "BitBtnApply");
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].text,
            "Поле «Назва об'єкта» не може зберегти символ «€»: його немає в кодуванні таблиці. Замініть або вилучіть "
            "його.");
  EXPECT_EQ(th::shownText(FormIntro, "DBEditObjNAME_OBJ"), "ТОВ «Теплосервіс-Демо» €");
  EXPECT_EQ(testing::pxlibRecords(obj), before);
  FormIntro->DropPendingEdits();

  // In a grid: the cell keeps the text, its editor open on it.
  th::pick(MainForm, "ListViewContents", "Матеріали");
  const std::string mater = db + "/DOZVIL/MATER.DB";
  const auto rows = testing::pxlibRecords(mater);
  dialogs.script().clear();
  dialogs->answer(rt::ui::mrOk);
  th::typeIntoCell(FormMat, "DBGrid1", 0, 4, "півтори");
  th::processEvents();
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].text, "Поле «Викор. (на рік)» не може прийняти значення «півтори»: потрібне число.");
  EXPECT_TRUE(FormMat->DBGrid1->EditorMode());
  auto* editor = qobject_cast<QLineEdit*>(FormMat->DBGrid1->indexWidget(FormMat->DBGrid1->currentIndex()));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text().toStdString(), "півтори");
  EXPECT_EQ(FormMat->DBGrid1->currentGridRow(), 0);
  EXPECT_EQ(testing::pxlibRecords(mater), rows);
}

// The validation window: "Контроль" in the menu shows it without a run, the
// tool button shows it and runs the validation of the open database, whose
// log becomes DOZVIL\CHECK.TXT line for line.
using CheckInProgram = DemoProgram;

TEST_F(CheckInProgram, TheMenuShowsTheWindowAndTheToolButtonRunsIt) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  const std::string file = db + "/DOZVIL/CHECK.TXT";

  th::press(MainForm, "N21");
  ASSERT_NE(FormCheck, nullptr);
  EXPECT_TRUE(FormCheck->Visible());
  EXPECT_EQ(th::shownText(FormCheck, "FormCheck"), "Перевірка даних");
  EXPECT_TRUE(FormCheck->RichInfo->lines().empty());
  EXPECT_FALSE(testing::exists(file));
  th::press(FormCheck, "BitBtnClose");
  EXPECT_FALSE(FormCheck->Visible());

  th::press(MainForm, "ToolButton7");
  EXPECT_TRUE(FormCheck->Visible());
  const std::vector<std::string> lines = FormCheck->RichInfo->lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.end()[-4], "*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***");
  EXPECT_EQ(lines.end()[-3], "Всього зауважень: " + std::to_string(FormCheck->RemarkCount));
  EXPECT_EQ(lines.end()[-2], "Всього помилок сумісності: " + std::to_string(FormCheck->ErrorCount));
  std::string text;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) text += lines[i] + "\r\n";
  EXPECT_EQ(rt::text::toUtf8(testing::readFile(file), rt::text::CodePage::CP1251), text + "\r\n");
  th::screenshot(FormCheck, "check-in-program.png");
  // Both commands whole, side by side.
  const QWidget* run = th::findWidget(FormCheck, "BitBtnCheck");
  const QWidget* close = th::findWidget(FormCheck, "BitBtnClose");
  EXPECT_GE(run->width(), run->sizeHint().width());
  EXPECT_GE(close->width(), close->sizeHint().width());
  EXPECT_GT(close->x(), run->geometry().right());
  FormCheck->Close();
  EXPECT_TRUE(dialogs.boxes().empty());
}

// The validation window, the rules editor and the exclusion dialog open in
// the middle of the main window, not over its menu; Esc closes the first two.
TEST_F(CheckInProgram, TheServiceWindowsOpenCentredAndEscClosesThem) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  MainForm->setGeometry(60, 40, 1024, 700);
  th::processEvents();
  const auto expectCentred = [](QWidget* w) {
    const QPoint d = w->frameGeometry().center() - MainForm->frameGeometry().center();
    EXPECT_LE(d.manhattanLength(), 16) << w->objectName().toStdString();  // the window frame's few pixels
  };
  th::press(MainForm, "N21");
  ASSERT_TRUE(FormCheck->Visible());
  expectCentred(FormCheck);
  th::pressKey(FormCheck, "RichInfo", Qt::Key_Escape);
  EXPECT_FALSE(FormCheck->Visible());

  FormVibrFill->Show();  // as the menu's modal showing places it
  expectCentred(FormVibrFill);
  th::pressKey(FormVibrFill, "DBGridFill", Qt::Key_Escape);
  EXPECT_FALSE(FormVibrFill->isVisible());

  FormSubExcl->Show();
  expectCentred(FormSubExcl);
  FormSubExcl->Close();
  EXPECT_TRUE(dialogs.boxes().empty());
}

// The demo database passes the validation without a compatibility error: it
// is what a new user sees first and what the XML generator's run reads.
TEST_F(CheckInProgram, TheDemoHasNoCompatibilityError) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  th::press(MainForm, "ToolButton7");
  ASSERT_TRUE(FormCheck->Visible());
  const std::string log = FormCheck->RichInfo->text("\n");
  EXPECT_EQ(FormCheck->ErrorCount, 0) << log;
  EXPECT_EQ(log.find("НЕСУМІСНА ПОМИЛКА"), std::string::npos) << log;
  EXPECT_EQ(rt::text::toUtf8(testing::readFile(db + "/DOZVIL/CHECK.TXT"), rt::text::CodePage::CP1251)
                .find("НЕСУМІСНА ПОМИЛКА"),
            std::string::npos);
  FormCheck->Close();
  EXPECT_TRUE(dialogs.boxes().empty());
}

}  // namespace
}  // namespace prep
