// The main window, the database folders, the settings dialog and the
// program block, with scripted boxes on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QMenuBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_ind.h"
#include "prep/kit/f_select.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_settings.h"
#include "prep/shell/f_small.h"
#include "prep/shell/f_start.h"
#include "prep/kit/inifiles.h"
#include "prep/shell/launch.h"
#include "prep/pages/pages.h"
#include "prep/shell/program.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/data/dataset.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::FieldType;
using rt::tables::Table;
using rt::tables::Value;
using rt::ui::BoxIcon;
using rt::ui::mrCancel;
using rt::ui::mrNo;
using rt::ui::mrOk;
using rt::ui::mrYes;
using testing::exists;
using testing::Installation;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Points at the log of the running test. FakePage and noteMade write through it without a null
// check, so a test must set it before either is used; ShellTest does that in SetUp, the
// ProgramBlock test does it itself.
std::vector<std::string>* gLog = nullptr;

// A page that records the calls it gets, with the progress position of
// BuildTables.
class FakePage : public PageForm {
 public:
  explicit FakePage(std::string name) : PageForm("FakePage"), name_(std::move(name)) {
    setObjectName(QString::fromStdString(name_));
  }
  bool BuildTables() override {
    // The position is read at the moment of the call, so "TFormPro.BuildTables@5" tells how far
    // the preparation had advanced when this page's turn came. FormProgress must exist by then.
    gLog->push_back(name_ + ".BuildTables@" + std::to_string(FormProgress->progress()));
    return true;
  }
  bool OpenPage() override {
    gLog->push_back(name_ + ".OpenPage");
    return true;
  }
  bool ClosePage() override {
    gLog->push_back(name_ + ".ClosePage");
    return true;
  }
  void SetupFilterFields() override { gLog->push_back(name_ + ".SetupFilterFields"); }
  bool ConfirmLeave() override {
    gLog->push_back(name_ + ".ConfirmLeave");
    return allowLeave;
  }
  // Set to false to act as a page that refuses to be left.
  bool allowLeave = true;

 private:
  std::string name_;
};

// The program's contents list without the page forms: the tests register
// stand-ins for the pages.
std::vector<PageEntry> contentsWithoutForms() {
  std::vector<PageEntry> pages = ContentsPages();
  // Both hooks are cleared because creation and destruction test them separately: a remaining
  // destroy would still be called for a form that was never made.
  for (auto& p : pages) p.create = nullptr, p.destroy = nullptr;
  return pages;
}

void makeCity(const std::string& folder, Value city) {
  std::string path = folder + "/CITY.DBF";
  // Installation writes CITY.DBF as plain text, which is no table, so the old file goes before a
  // real one is created. A missing file is no problem, since the result of remove is ignored.
  std::remove(path.c_str());
  Table::create(path, {{"CITY", FieldType::Float, 10, 0}, {"NAME_CITY", FieldType::String, 40, 0}});
  auto t = Table::open(path, rt::tables::OpenMode::ReadWrite);
  t->append({city, Value::string("Місто")});
}

// Gives each test a fresh installation on disk and a complete set of forms, with no real pages
// behind the contents list. The member order matters: inst is declared after dir and so is
// destroyed first, while its folder still exists.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    gLog = &log;
    // The installation comes before CreateForms so that the program folder and the settings store
    // already point into the temp folder when the forms are made.
    inst = std::make_unique<Installation>(dir);
    makeCity(inst->db, Value::real(48));
    writeFile(inst->program + "EmptyDbf/CITY.DBF", "empty city");
    writeFile(inst->program + "EmptyDbf/SOSTAV.DBF", "empty sostav");
    CreateForms(contentsWithoutForms());
    setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
    Data->NSIPath = inst->nsi;
    // Removes the splash's waiting time, which would otherwise slow down the tests that call
    // StartProgram.
    TFormStart::PauseMs = 0;
  }
  void TearDown() override {
    pages.clear();
    DestroyForms();
    gLog = nullptr;
  }
  // Registers recording pages for every contents item and the two that
  // are not in the list.
  void registerPages() {
    // Pages are added in contents order, so on an empty vector pages[i] belongs to item i. The
    // tests rely on this: pages[0] is the introduction, pages[11] the emissions, pages[17] the
    // proposals page.
    for (const PageEntry& e : MainForm->Contents()) addPage(e.className);
    MainForm->Services.EnsureRules = [this] { log.push_back("TFormVibrFill.EnsureRules"); };
    MainForm->Services.SubExclBuildTables = [this] { log.push_back("TFormSubExcl.BuildTables"); };
  }
  FakePage* addPage(const std::string& name) {
    pages.push_back(std::make_unique<FakePage>(name));
    // The main window gets a plain pointer while the fixture keeps ownership. The unique_ptr keeps
    // that pointer valid when the vector grows and moves its elements.
    MainForm->RegisterPage(name, pages.back().get());
    return pages.back().get();
  }
  // Answers the next open-database dialog: the folder, the new-folder box
  // and name, the button.
  void answerOpen(th::ScriptedDialogs& dialogs, const std::string& folder, int button = mrOk, std::string newName = {},
                  bool seeNewBox = false) {
    // Captured by value, because the lambda runs when the dialog is shown, long after answerOpen
    // has returned and its parameters are gone.
    dialogs->answerModal("FormOpen", [=](QWidget&) {
      FormOpen->setFolder(folder);
      if (seeNewBox) {
        EXPECT_TRUE(FormOpen->CheckBoxNew->isChecked());
      }
      // An empty newName leaves the edit as it was. A test that needs it empty has to clear it
      // beforehand.
      if (!newName.empty()) FormOpen->EditNewName->setText(QString::fromStdString(newName));
      th::press(FormOpen, button == mrOk ? "ButtonOpen" : "ButtonCancel");
    });
  }
  TempDir dir;
  std::unique_ptr<Installation> inst;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<FakePage>> pages;
};

TEST_F(ShellTest, MainWindowCaptionsContentsAndHints) {
  EXPECT_EQ(th::shownText(MainForm, "MainForm"), "Тарса 6 X +");
  // ASSERT rather than EXPECT, since the loop below reads items 0 to 20 and would run past a
  // shorter list.
  ASSERT_EQ(MainForm->ListViewContents->topLevelItemCount(), 21);
  const char* expected[] = {"Вступна частина", "Виробництво", "Матеріали", "Паливо", "Генеральний план", "Район",
                            "Метеоумови", "СЗЗ", "Речовини", "Джерела викидів", "Джерела виділення", "Викиди", "ГОУ",
                            "Залпові викиди", "Розрахунки розсіювання", "Потоки коштів", "Заходи",
                            "Пропозиції, контроль", "Умови дозволу", "Резюме", "Інформація"};
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(rt::ui::us(MainForm->ListViewContents->itemText(i)), expected[i]);
  }
  std::pair<const char*, const char*> hints[] = {
      {"ToolButtonOpen", "Відкрити / створити БД"}, {"ToolButtonSettings", "Налаштування"},
      {"ToolButton1", "Перейти у Тарсу 6"},        {"ToolButton3", "Перейти у Тарсу XML"},
      {"ToolButton4", "Довідник речовин з Калдор"}, {"ToolButton9", "Довідник речовин Тарси 6Х+"},
      {"ToolButton5", "Нормативи ГДВ"},             {"ToolButton6", "Коди виробництв"},
      {"ToolButton7", "Контроль"}};
  for (auto [name, hint] : hints) {
    EXPECT_EQ(rt::ui::us(th::find<QToolButton>(MainForm, name)->toolTip()), hint) << name;
  }
  EXPECT_EQ(th::shownText(MainForm, "Label1"), "  шлях до даної БД : ");
  EXPECT_EQ(rt::ui::us(MainForm->PanelRight->caption()),
            "ТАРСА 6 Х+ 1.08 (з комплексу ТАРСА 6 XML), оновлення від 16.10.16");
  std::pair<const char*, const char*> items[] = {
      {"MenuNew", "Створити..."}, {"MenuOpenExist", "Відкрити..."}, {"MenuSaveAs", "Зберегти як..."},
      {"MenuQuit", "Вийти з програми"}, {"N20", "Налаштування"}, {"N21", "Контроль"},
      {"N25", "Правила заповнення даних..."}, {"N3", "Виключити речовини..."}, {"MenuToT6", "Тарса 6"},
      {"MenuToTXML", "Тарса XML"}, {"N7", "Нормативів ГДВ"}, {"N8", "Галузей"}, {"N23", "Про програму"},
      {"N24", "Інструкція користувача"}, {"MenuMpcbase", "Відкрити"}, {"MenuPdkSave", "Зберегти копію"},
      {"MenuPdkLoad", "Відновити з копії"}};
  for (auto [name, caption] : items) {
    EXPECT_EQ(th::shownText(MainForm, name), caption) << name;
  }
  // Hidden: the user manual, the edit menu, the top-level duplicates.
  EXPECT_FALSE(MainForm->N24->isVisible());
  // The menu's action is asked, not the menu: a QMenu is a popup and counts as hidden until it is
  // opened, whatever its place in the bar.
  EXPECT_FALSE(MainForm->MenuEdit->menuAction()->isVisible());
  EXPECT_FALSE(MainForm->MenuSubst->menuAction()->isVisible());
  EXPECT_FALSE(MainForm->MenuSettings->isVisible());
  EXPECT_TRUE(MainForm->N23->isVisible());
  // Hidden entries are left out, so the result is the bar as a user sees it: five titles, without
  // the edit and substances menus checked above.
  QStringList top;
  for (QAction* a : MainForm->menuBar()->actions())
    if (a->isVisible()) top << a->text();
  EXPECT_EQ(top, (QStringList{"БД", "Сервіс", "Перехід", "Довідники", "Інформація"}));
}

TEST_F(ShellTest, SmallDialogsCaptionsAndStartState) {
  struct Text {
    QWidget* form;
    const char* name;
    const char* text;
  } texts[] = {{FormProgress, "FormProgress", "Тарса 6 Х +"},
               {FormProgress, "Panel2", "Зачекайте, будь-ласка ..."},
               {FormOpen, "FormOpen", "Відкрити БД"},
               {FormOpen, "Label1", "Оберіть каталог з файлами бази даних об'єкта"},
               {FormOpen, "CheckBoxNew", "Створити нову БД:"},
               {FormOpen, "ButtonOpen", "Вибрати"},
               {FormOpen, "ButtonCancel", "Відміна"},
               {FormSettings, "FormSettings", "Налаштування"},
               {FormSettings, "ButtonSave", "Зберегти"},
               {FormSettings, "ButtonCancel", "Відмінити"},
               {FormFilter, "Button5", "Прийняти"},
               {FormFilterAdv, "Button1", "Прийняти"},
               {FormZalpInput, "FormZalpInput", "Параметри для розрахунку"},
               {FormZalpInput, "Button1", "Прийняти"},
               {FormZgdvFill, "FormZgdvFill", "Заповнення затверджених ГДВ (мг/м3)"},
               {FormZgdvFill, "CheckBoxAll", "Застосувати для всіх записів"},
               {FormZgdvFill, "CheckBoxNoZeros", "Не присвоювати нулі"},
               {FormZgdvFill, "ButtonFill", "Заповнити"},
               {FormZgdvFill, "ButtonCancel", "Відміна"},
               {FormInput, "ButtonOK", "ОК"},
               {FormAbout, "FormAbout", "Про програму"},
               {FormAbout, "LabelTitle", "ТАРСА 6 Х+ 1.08 (з комплексу ТАРСА 6 XML), оновлення від 16.10.16"}};
  // An entry whose name equals the form's own name reads the window caption; the others read a
  // child widget. The name is streamed so a failure tells which row of the table it was.
  for (const auto& t : texts) EXPECT_EQ(th::shownText(t.form, t.name), t.text) << t.name;
  EXPECT_EQ(FormProgress->progress(), 0);
  EXPECT_EQ(FormSettings->PageControlSet->tabText(0), "Клас об'єкта");
  EXPECT_EQ(FormSettings->PageControlSet->tabText(1), "Діапазони класів небезпеки речовин");
  EXPECT_EQ(FormZgdvFill->RadioGroupIst->count(), 3);
  EXPECT_EQ(rt::ui::us(FormZgdvFill->RadioGroupIst->button(2)->text()), "Всі");
  EXPECT_EQ(FormZgdvFill->RadioGroupIst->ItemIndex(), 0);
  EXPECT_EQ(rt::ui::us(FormZgdvFill->RadioGroupVal->button(1)->text()), "Нормативу (типово для т.9.2)");
  EXPECT_EQ(FormZgdvFill->RadioGroupVal->ItemIndex(), 0);
  EXPECT_FALSE(FormZgdvFill->CheckBoxAll->isChecked());
  EXPECT_FALSE(FormZgdvFill->CheckBoxNoZeros->isChecked());
  EXPECT_TRUE(FormZalpInput->EditTime->text().isEmpty());
  // The name edit is tied to CheckBoxNew, which starts unticked.
  EXPECT_FALSE(FormOpen->EditNewName->isEnabled());
}

// Pictures of the windows for review (TARSA_SCREENSHOT_DIR, else the temp folder).
// Not a test: the pictures of the main windows for a person to look at,
// made by scripts/screenshots (into TARSA_SCREENSHOT_DIR).
TEST_F(ShellTest, DISABLED_Screenshots) {
  MainForm->resize(1100, 640);
  // The path is only written into the edit for the picture; no database is opened here.
  MainForm->EditDBPath->setText(QString::fromStdString(inst->db));
  th::screenshot(MainForm, "prep_main.png");
  FormSettings->resize(760, 520);
  th::screenshot(FormSettings, "prep_settings.png");
  FormSettings->PageControlSet->setCurrentIndex(1);
  th::screenshot(FormSettings, "prep_settings_ranges.png");
  // No dialog run precedes the picture, so the two controls that belong to creating a database are
  // shown by hand.
  FormOpen->CheckBoxNew->show();
  FormOpen->EditNewName->show();
  th::screenshot(FormOpen, "prep_open.png");
  th::screenshot(FormStart, "prep_splash.png");
  th::screenshot(FormZgdvFill, "prep_zgdv.png");
}

TEST_F(ShellTest, EmissionsFilterPickersFillTheirEdits) {
  std::optional<std::string> answer = "0301";
  std::vector<int> asked;
  // Stands in for the picker windows. It records which button asked and returns the code to fill
  // in, or an empty optional for a cancelled picker.
  FormFilter->Pick = [&](int button) {
    asked.push_back(button);
    return answer;
  };
  th::ScriptedDialogs dialogs;
  dialogs->answerModal("FormFilter", [&](QWidget&) {
    EXPECT_EQ(th::shownText(FormFilter, "FormFilter"), "Фільтр");
    th::typeInto(FormFilter, "EditVS", "12");
    // Button4 asks with 4 and gets "0301", which lands in EditSubst. The next request, from
    // Button3 with 3, gets nothing, so EditVid must stay empty, and the typed EditVS must survive
    // both.
    th::press(FormFilter, "Button4");
    answer.reset();  // the next picker is cancelled
    th::press(FormFilter, "Button3");
    th::press(FormFilter, "Button5");
  });
  EXPECT_EQ(FormFilter->ShowModal(), mrOk);
  EXPECT_EQ(asked, (std::vector<int>{4, 3}));
  EXPECT_EQ(th::shownText(FormFilter, "EditSubst"), "0301");
  EXPECT_EQ(th::shownText(FormFilter, "EditVS"), "12");
  EXPECT_EQ(th::shownText(FormFilter, "EditVid"), "");
}

TEST_F(ShellTest, FilterListKeepsTheRowBeingTyped) {
  FormFilterAdv->setFieldCaptions({"Код речовини", "Назва"});
  EXPECT_EQ(FormFilterAdv->fieldCaptions(), (std::vector<std::string>{"Код речовини", "Назва"}));
  th::ScriptedDialogs dialogs;
  dialogs->answerModal("FormFilterAdv", [&](QWidget&) {
    EXPECT_EQ(th::shownText(FormFilterAdv, "FormFilterAdv"), "Фільтр");
    // The inserted row is never posted by the test. Accepting the dialog has to do it, which is
    // why the dataset must be back in Browse state with one record afterwards.
    th::press(FormFilterAdv, "DBNavigator1Insert");
    FormFilterAdv->DS.FieldByName("FieldName").SetAsString("Код речовини");
    FormFilterAdv->DS.FieldByName("Constraint").SetAsString("> 300");
    th::press(FormFilterAdv, "Button1");
  });
  EXPECT_EQ(FormFilterAdv->ShowModal(), mrOk);
  EXPECT_EQ(FormFilterAdv->DS.State(), rt::data::DataSetState::Browse);
  ASSERT_EQ(FormFilterAdv->DS.RecordCount(), 1);
  // Kept between showings.
  dialogs->answerModal("FormFilterAdv", mrOk);
  // The second showing changes nothing; the row must still be in the dataset that belongs to the
  // form, not to one showing.
  FormFilterAdv->ShowModal();
  FormFilterAdv->DS.First();
  EXPECT_EQ(FormFilterAdv->DS.FieldByName("Constraint").AsString(), "> 300");
}

TEST_F(ShellTest, CommandStatesFollowFileTests) {
  // Two flags are set and the other three keep their false default. ToT6 and the two other program
  // flags each steer a tool button together with its menu entry, so both are checked; the two
  // backup flags steer a menu entry alone.
  CommandStates s;
  s.ToT6 = true;
  s.MenuPdkSave = true;
  MainForm->SetCommandStates(s);
  EXPECT_TRUE(MainForm->ToolButton1->isEnabled());
  EXPECT_TRUE(MainForm->MenuToT6->isEnabled());
  EXPECT_FALSE(MainForm->ToolButton3->isEnabled());
  EXPECT_FALSE(MainForm->MenuToTXML->isEnabled());
  EXPECT_FALSE(MainForm->ToolButton4->isEnabled());
  EXPECT_FALSE(MainForm->MenuMpcbase->isEnabled());
  EXPECT_TRUE(MainForm->MenuPdkSave->isEnabled());
  EXPECT_FALSE(MainForm->MenuPdkLoad->isEnabled());
}

TEST_F(ShellTest, PrepareAllPagesInOrderWithProgressSteps) {
  registerPages();
  // PrepareAllPages is called directly here, outside the opening of a database, so the test shows
  // and closes the progress window around it.
  FormProgress->Show();
  MainForm->PrepareAllPages();
  FormProgress->Close();
  // The two service hooks come first, then 21 pages. The position moves by 5 after the
  // introduction, Geo, IstVid, Vibr, Estimate, Ctrl and Resume: seven steps, which gives the final
  // 35. Pages between two steps log the same number.
  const std::vector<std::string> expected = {
      "TFormVibrFill.EnsureRules", "TFormSubExcl.BuildTables", "TFormIntro.BuildTables@0",
      "TFormPro.BuildTables@5",    "TFormMat.BuildTables@5",   "TFormVikPal.BuildTables@5",
      "TFormGenPlan.BuildTables@5", "TFormGeo.BuildTables@5",  "TFormMeteo.BuildTables@10",
      "TFormKvart.BuildTables@10", "TFormundozvik.BuildTables@10", "TFormSubst.BuildTables@10",
      "TFormIstochn.BuildTables@10", "TFormIstVid.BuildTables@10", "TFormVibr.BuildTables@15",
      "TFormPGO.BuildTables@20",   "TFormZalp.BuildTables@20", "TFormSzz.BuildTables@20",
      "TFormEstimate.BuildTables@20", "TFormZachNS.BuildTables@25", "TFormCtrl.BuildTables@25",
      "TFormRef.BuildTables@30",   "TFormResume.BuildTables@30"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(FormProgress->progress(), 35);
}

TEST_F(ShellTest, CloseAllPagesClosesNineteenPagesInOrder) {
  registerPages();
  MainForm->CloseAllPages();
  // Two of the 21 registered pages, TFormPGO and TFormZalp, get no call. TFormMat closes near the
  // end although it is among the first to be built, so the closing order is a list of its own. No
  // ConfirmLeave appears either.
  const std::vector<std::string> expected = {
      "TFormIntro.ClosePage",   "TFormPro.ClosePage",   "TFormVikPal.ClosePage", "TFormGenPlan.ClosePage",
      "TFormGeo.ClosePage",     "TFormMeteo.ClosePage", "TFormKvart.ClosePage",  "TFormundozvik.ClosePage",
      "TFormSubst.ClosePage",   "TFormIstochn.ClosePage", "TFormIstVid.ClosePage", "TFormVibr.ClosePage",
      "TFormSzz.ClosePage",     "TFormEstimate.ClosePage", "TFormZachNS.ClosePage", "TFormCtrl.ClosePage",
      "TFormMat.ClosePage",     "TFormRef.ClosePage",   "TFormResume.ClosePage"};
  EXPECT_EQ(log, expected);
}

TEST_F(ShellTest, ContentsPickLeavesAndEntersPages) {
  registerPages();
  th::pick(MainForm, "ListViewContents", "Вступна частина");
  // Nothing was docked before the first pick, so no ClosePage precedes the OpenPage.
  EXPECT_EQ(log, (std::vector<std::string>{"TFormIntro.OpenPage"}));
  EXPECT_EQ(MainForm->CurrentPage, 0);
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), pages[0].get());
  log.clear();
  th::pick(MainForm, "ListViewContents", "Викиди");
  // The old page closes before the new one opens. SetupFilterFields follows for the emissions
  // page, while the introduction above was opened without it.
  EXPECT_EQ(log, (std::vector<std::string>{"TFormIntro.ClosePage", "TFormVibr.OpenPage", "TFormVibr.SetupFilterFields"}));
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), pages[11].get());
  EXPECT_FALSE(pages[0]->isVisible());
  // The pointer must be back to normal once the switch is done.
  EXPECT_EQ(rt::ui::screenCursor(), rt::ui::Cursor::Default);
}

TEST_F(ShellTest, ProposalsPageMayRefuseToBeLeft) {
  registerPages();
  th::pick(MainForm, "ListViewContents", "Пропозиції, контроль");
  pages[17]->allowLeave = false;
  log.clear();
  th::pick(MainForm, "ListViewContents", "Резюме");
  // The refusal stops the switch at the question: neither ClosePage nor OpenPage is called.
  EXPECT_EQ(log, (std::vector<std::string>{"TFormCtrl.ConfirmLeave"}));
  EXPECT_EQ(MainForm->CurrentPage, 17);
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), pages[17].get());
  // The click had already moved the selection to the summary, so the list must be set back to 17
  // to agree with the page still shown.
  EXPECT_EQ(MainForm->ListViewContents->ItemIndex(), 17);
  pages[17]->allowLeave = true;
  log.clear();
  th::pick(MainForm, "ListViewContents", "Резюме");
  // With consent the order is question, close, open. Closing first and asking afterwards would
  // leave a refusing page docked but closed.
  EXPECT_EQ(log, (std::vector<std::string>{"TFormCtrl.ConfirmLeave", "TFormCtrl.ClosePage", "TFormResume.OpenPage"}));
}

TEST_F(ShellTest, CashFlowItemDocksQuartersOrAnalysis) {
  registerPages();
  // Set directly, as no database is opened in this test; the item looks for its two files under
  // this path.
  Data->DozvilPath = dir / "DOZVIL";
  testing::makeDirs(Data->DozvilPath);
  MainForm->Services.AnalizPKCloseTables = [this] { log.push_back("AnalizPK.Close"); };
  MainForm->Services.KvartReopen = [this] { log.push_back("Kvart.Reopen"); };
  MainForm->Services.KvartFillQuarters = [this] { log.push_back("Kvart.FillQuarters"); };
  th::pick(MainForm, "ListViewContents", "Потоки коштів");
  // This item works through the service hooks: the analysis tables are closed and the quarters
  // reopened, with no OpenPage on the docked page. The fill hook is silent because APK.DB and
  // KVART.DB do not exist yet.
  EXPECT_EQ(log, (std::vector<std::string>{"AnalizPK.Close", "Kvart.Reopen"}));
  EXPECT_EQ(rt::ui::Form::dockedForm(MainForm->PanelRight), pages[15].get());
  // One byte of text is no table, so what counts here is that the files are present. With both in
  // place KvartFillQuarters is called as a third step.
  writeFile(dir / "DOZVIL/APK.DB", "x");
  writeFile(dir / "DOZVIL/KVART.DB", "x");
  log.clear();
  th::pick(MainForm, "ListViewContents", "Вступна частина");  // item 15 is left without a call
  th::pick(MainForm, "ListViewContents", "Потоки коштів");
  EXPECT_EQ(log, (std::vector<std::string>{"TFormIntro.OpenPage", "TFormIntro.ClosePage", "AnalizPK.Close",
                                           "Kvart.Reopen", "Kvart.FillQuarters"}));
}

TEST_F(ShellTest, ClosingTheWindowClosesEveryPageWithoutQuestion) {
  registerPages();
  MainForm->Show();
  th::pick(MainForm, "ListViewContents", "Пропозиції, контроль");
  // The page would refuse to be left, which makes the test meaningful: quitting must not even ask
  // it.
  pages[17]->allowLeave = false;
  log.clear();
  th::ScriptedDialogs dialogs;
  th::press(MainForm, "MenuQuit");
  EXPECT_FALSE(MainForm->isVisible());
  // The same 19 pages that CloseAllPages closes; with no ConfirmLeave among them, each entry is a
  // ClosePage.
  EXPECT_EQ(log.size(), 19u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "TFormCtrl.ConfirmLeave"), 0);
  EXPECT_TRUE(dialogs.boxes().empty());
}

// A page that fails to close does not keep the program from ending.
TEST_F(ShellTest, QuitEndsEvenWhenAPageFailsToClose) {
  struct Failing : FakePage {
    Failing() : FakePage("TFormIntro") {}
    bool ClosePage() override { throw std::runtime_error("Таблиця DOZVIL\\PRPL.DB зайнята"); }
  } failing;
  MainForm->RegisterPage("TFormIntro", &failing);
  MainForm->Show();
  th::ScriptedDialogs dialogs;
  // Queued before the press, because the message box opens and waits for its answer inside the
  // press.
  dialogs->answer(mrOk);
  th::press(MainForm, "MenuQuit");
  EXPECT_FALSE(MainForm->isVisible());
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].text, "Таблиця DOZVIL\\PRPL.DB зайнята");
  // Unregistered while failing still exists. It is a local object and is gone by the time TearDown
  // frees the main window.
  MainForm->RegisterPage("TFormIntro", nullptr);
}

// Replaces the start of other programs with a log. Reporting that no window was found pushes the
// caller on to its next step, starting the program; start answers 1 as if that had worked, and no
// process is ever reported as running.
struct RecordingLauncher final : Launcher {
  std::vector<std::string> calls;
  bool activateWindow(const std::string& cls, const std::string& caption) override {
    calls.push_back("find " + cls + " " + caption);
    return false;
  }
  int start(const std::string& program, const std::vector<std::string>&) override {
    calls.push_back("start " + program);
    return 1;
  }
  bool running(int) override { return false; }
  bool activateProcess(int) override { return false; }
  bool open(const std::string& document) override {
    calls.push_back("open " + document);
    return true;
  }
};

TEST_F(ShellTest, ToolButtonsSwitchToTheOtherPrograms) {
  RecordingLauncher rec;
  // The launcher is process-wide and rec is local, so the previous one must be put back before the
  // test ends. The checks in between are EXPECTs, which do not leave the function early.
  Launcher* previous = setLauncher(&rec);
  // Written without .exe, which FindExecutable accepts. It enables the XML command, while tarsa6
  // is absent and its button stays disabled.
  writeFile(inst->program + "tarsaxml", "#!/bin/sh\n");
  MainForm->SetCommandStates(TestCommandFiles(*Data));
  MainForm->Show();
  EXPECT_FALSE(MainForm->ToolButton1->isEnabled());
  th::press(MainForm, "ToolButton3");
  th::press(MainForm, "N8");
  // The XML button first looks for an open window and, finding none, starts the file by the name
  // it has on disk. N8 gets no further than the window search here.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"find TMainForm Тарса XML", "start " + inst->program + "tarsaxml",
                                                 "find TMainForm Перелік виробництв"}));
  setLauncher(previous);
}

TEST_F(ShellTest, UncaughtErrorIsReportedAndCursorRestored) {
  struct Failing : FakePage {
    Failing() : FakePage("TFormIntro") {}
    bool OpenPage() override { throw std::runtime_error("Таблиця DOZVIL\\PRPL.DB пошкоджена"); }
  } failing;
  MainForm->RegisterPage("TFormIntro", &failing);
  th::ScriptedDialogs dialogs;
  dialogs->answer(mrOk);
  th::pick(MainForm, "ListViewContents", "Вступна частина");
  // ASSERT, because the lines below index the first box.
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
  EXPECT_EQ(dialogs.boxes()[0].text, "Таблиця DOZVIL\\PRPL.DB пошкоджена");
  EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
  EXPECT_EQ(rt::ui::screenCursor(), rt::ui::Cursor::Default);
  // A page that failed while opening does not become the current one; -1 means no page.
  EXPECT_EQ(MainForm->CurrentPage, -1);

  // An operation abandoned on purpose shows nothing.
  Guarded([] { throw rt::data::Abort(); });
  // Still the one box from the failed page: Guarded ends an Abort without a message.
  EXPECT_EQ(dialogs.boxes().size(), 1u);
}

// --- database folders ----------------------------------------------------------

TEST_F(ShellTest, OpenExistingFolderPreparesIt) {
  registerPages();
  // Returns 51 while CITY.DBF holds 48, so the city code checked below shows that the hook's
  // answer is used and not the table.
  MainForm->Services.MeteoCity = [this] {
    log.push_back("QueryMeteo.CITY");
    return Value::real(51);
  };
  // SOSTAV.DBF exists in both the database and EmptyDbf with different text, while VENT_S.DBF
  // exists in EmptyDbf alone. The first must be kept, the second supplied.
  writeFile(inst->db + "/SOSTAV.DBF", "own sostav");
  writeFile(inst->program + "EmptyDbf/VENT_S.DBF", "empty vent systems");
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db);
  EXPECT_EQ(MainForm->OpenDatabase(), 1);
  EXPECT_EQ(readFile(inst->db + "/VENT_S.DBF"), "empty vent systems");  // a missing one is supplied
  EXPECT_EQ(Data->DBPath, inst->db);
  EXPECT_EQ(Data->DozvilPath, inst->db + "\\DOZVIL");
  EXPECT_EQ(Data->FilesPath, inst->db + "\\FILES");
  EXPECT_TRUE(exists(inst->db + "/DOZVIL"));
  EXPECT_TRUE(exists(inst->db + "/FILES"));
  EXPECT_EQ(readFile(inst->db + "/SOSTAV.DBF"), "own sostav");  // companion tables never replaced
  // The database's own CITY.DBF must survive as well, although EmptyDbf has one to offer.
  EXPECT_NE(readFile(inst->db + "/CITY.DBF"), "empty city");
  EXPECT_EQ(ini::ReadString(inst->program + "KALDOR.INI", "FOLDERS", "Database", ""), inst->db);
  // Writing the Database entry must leave the other entry of the section as it was.
  EXPECT_EQ(ini::ReadString(inst->program + "KALDOR.INI", "FOLDERS", "NSI", ""), inst->nsi);
  EXPECT_EQ(th::shownText(MainForm, "EditDBPath"), inst->db);
  EXPECT_EQ(Data->CityCode, 51);
  EXPECT_EQ(MainForm->CurrentPage, -1);
  EXPECT_EQ(MainForm->ListViewContents->ItemIndex(), -1);
  EXPECT_FALSE(FormOpen->CheckBoxNew->isVisible());
  EXPECT_FALSE(FormProgress->isVisible());
  // Every page closed, then prepared, then the quarter page opened.
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.front(), "TFormIntro.ClosePage");
  // Read backwards, the tail is: quarters opened, weather page opened, city asked, weather page
  // closed. The weather page is opened just long enough to ask for the city.
  EXPECT_EQ(log.back(), "TFormMeteo.ClosePage");
  EXPECT_EQ(log[log.size() - 2], "QueryMeteo.CITY");
  EXPECT_EQ(log[log.size() - 3], "TFormMeteo.OpenPage");
  EXPECT_EQ(log[log.size() - 4], "TFormKvart.OpenPage");
}

// KALDOR.INI holds text in code page 1251: a folder it cannot name is
// reported, and the open still stands.
TEST_F(ShellTest, OpenStandsWhenKaldorIniCannotTakeTheFolder) {
  // The letter é has no place in code page 1251, so this path cannot be written to KALDOR.INI.
  const std::string other = dir / "café";
  testing::makeDirs(other);
  makeCity(other, Value::real(5));
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db);
  // A first, ordinary open puts a known folder into KALDOR.INI. The last check compares against it
  // to show that the failed write left the old entry intact.
  ASSERT_EQ(MainForm->OpenDatabase(), 1);
  answerOpen(dialogs, other);
  dialogs->answer(mrOk);
  EXPECT_EQ(MainForm->OpenDatabase(), 1);
  EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
  EXPECT_EQ(dialogs.boxes().back().icon, BoxIcon::Error);
  EXPECT_EQ(Data->DBPath, other);
  // 5 comes from the new folder's CITY.DBF, so the open went through to the end despite the error
  // box.
  EXPECT_EQ(Data->CityCode, 5);
  EXPECT_EQ(MainForm->ListViewContents->ItemIndex(), -1);
  EXPECT_EQ(ini::ReadString(inst->program + "KALDOR.INI", "FOLDERS", "Database", ""), inst->db);
}

TEST_F(ShellTest, OpenRefusedWithoutCityTableOrCancelled) {
  th::ScriptedDialogs dialogs;
  testing::makeDirs(dir / "empty");
  answerOpen(dialogs, dir / "empty");
  dialogs->answer(mrOk);
  // Given a known value so that a rejected open which changed the path would be noticed.
  Data->DBPath = inst->db;
  // The results used throughout: 1 opened, 2 cancelled, 3 rejected with a message. StartProgram
  // repeats the dialog for 3.
  EXPECT_EQ(MainForm->OpenDatabase(), 3);
  EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
  EXPECT_EQ(dialogs.boxes().back().text, "В даному каталозі БД не знайдена");
  EXPECT_EQ(Data->DBPath, inst->db);
  answerOpen(dialogs, dir / "empty", mrCancel);
  EXPECT_EQ(MainForm->OpenDatabase(), 2);

  // From the menu the dialog is shown once.
  MainForm->Show();
  const std::size_t before = dialogs.boxes().size();
  answerOpen(dialogs, dir / "empty");
  dialogs->answer(mrOk);
  th::press(MainForm, "MenuOpenExist");
  // Modal forms are recorded among the boxes too, with the form's name as text. The two new
  // entries are therefore one showing of FormOpen and one message; a repeated dialog would add a
  // third.
  ASSERT_EQ(dialogs.boxes().size(), before + 2);
  EXPECT_EQ(dialogs.boxes()[before].text, "FormOpen");
  EXPECT_EQ(dialogs.boxes().back().text, "В даному каталозі БД не знайдена");
  EXPECT_FALSE(FormOpen->isVisible());
  EXPECT_EQ(Data->DBPath, inst->db);
}

TEST_F(ShellTest, CreateNewDatabaseFolder) {
  th::ScriptedDialogs dialogs;
  FormOpen->CheckBoxNew->setChecked(true);
  EXPECT_TRUE(FormOpen->EditNewName->isEnabled());
  // A name that is no single folder level is refused as a missing name.
  for (const char* bad : {"", "a/b", "..", "."}) {
    // Ticked again in each round, since a rejected attempt leaves the box unticked, as the end of
    // the loop checks.
    FormOpen->CheckBoxNew->setChecked(true);
    answerOpen(dialogs, dir.path(), mrOk, bad, true);
    // answerOpen does not touch the edit for an empty name, so text from earlier would otherwise
    // remain and the case would not be tested.
    if (std::string(bad).empty()) FormOpen->EditNewName->clear();
    dialogs->answer(mrOk);
    EXPECT_EQ(MainForm->OpenDatabase(), 3) << bad;
    EXPECT_EQ(dialogs.boxes().back().text, "Назву каталогу з новою БД не задано") << bad;
    EXPECT_FALSE(FormOpen->CheckBoxNew->isChecked());
    EXPECT_FALSE(FormOpen->EditNewName->isEnabled());
  }
  // "a/b" must be refused before the disk is touched; even its first level may not appear.
  EXPECT_FALSE(exists(dir / "a"));
  // An existing folder cannot be created again.
  FormOpen->CheckBoxNew->setChecked(true);
  // Installation already made DB in this folder, so the name is valid but taken.
  answerOpen(dialogs, dir.path(), mrOk, "DB");
  dialogs->answer(mrOk);
  EXPECT_EQ(MainForm->OpenDatabase(), 3);
  EXPECT_EQ(dialogs.boxes().back().text, "Помилка при створенні БД в даному каталозі:\n" + dir.path() + "/DB");
  // A new one gets the empty companion tables.
  FormOpen->CheckBoxNew->setChecked(true);
  answerOpen(dialogs, dir.path(), mrOk, "Завод");
  EXPECT_EQ(MainForm->OpenDatabase(), 1);
  EXPECT_EQ(Data->DBPath, dir.path() + "/Завод");
  // The text comes from EmptyDbf in the program folder, the template for a new database.
  EXPECT_EQ(readFile(dir / "Завод/CITY.DBF"), "empty city");
  EXPECT_TRUE(exists(dir / "Завод/DOZVIL"));
  EXPECT_EQ(ini::ReadString(inst->program + "KALDOR.INI", "FOLDERS", "Database", ""), dir.path() + "/Завод");
  EXPECT_EQ(Data->CityCode, 1);  // not a table the engine reads: the default
}

TEST_F(ShellTest, MenuCommandsTickOrUntickTheNewFolderBox) {
  MainForm->Show();
  th::ScriptedDialogs dialogs;
  // The checks sit inside the answer because the state of the box is of interest while the dialog
  // is up; it is hidden again once the dialog ends.
  dialogs->answerModal("FormOpen", [&](QWidget&) {
    EXPECT_TRUE(FormOpen->CheckBoxNew->isVisible());
    EXPECT_TRUE(FormOpen->CheckBoxNew->isChecked());
    EXPECT_TRUE(FormOpen->EditNewName->isEnabled());
    th::press(FormOpen, "ButtonCancel");
  });
  th::press(MainForm, "MenuNew");
  // MenuNew left the box ticked, so this also shows that the open command resets it and does not
  // inherit the last state.
  dialogs->answerModal("FormOpen", [&](QWidget&) {
    EXPECT_FALSE(FormOpen->CheckBoxNew->isChecked());
    EXPECT_FALSE(FormOpen->EditNewName->isEnabled());
    th::press(FormOpen, "ButtonCancel");
  });
  th::press(MainForm, "ToolButtonOpen");
  EXPECT_FALSE(FormOpen->CheckBoxNew->isVisible());
  EXPECT_EQ(FormOpen->ModalResult(), mrCancel);
}

TEST_F(ShellTest, SaveAsCopiesAndOpensTheCopy) {
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db);
  ASSERT_EQ(MainForm->OpenDatabase(), 1);
  // Written after the open, so the text can reach the target through the copy alone.
  writeFile(inst->db + "/DOZVIL/VIBR.DB", "emissions");
  // The target starts with one file the source lacks and one it also has. After the confirmed save
  // the first must remain and the second must be replaced.
  writeFile(dir / "target/copy/VIBR.TXT", "stays");
  writeFile(dir / "target/copy/DOZVIL/VIBR.DB", "old");

  // The target exists: anything but "Так" keeps it.
  dialogs->answerModal("FormOpen", [&](QWidget&) {
    EXPECT_EQ(FormOpen->Caption(), "Зберегти як...");
    EXPECT_FALSE(FormOpen->CheckBoxNew->isVisible());
    EXPECT_TRUE(FormOpen->EditNewName->isVisible());
    FormOpen->setFolder(dir / "target");
    FormOpen->EditNewName->setText("copy");
    th::press(FormOpen, "ButtonOpen");
  });
  dialogs->answer(mrNo);
  // Declining counts as a rejection (3), not as a cancelled dialog (2), and the old file is
  // untouched.
  EXPECT_EQ(MainForm->SaveDatabaseAs(), 3);
  EXPECT_EQ(dialogs.boxes().back().title, "Каталог вже існує!");
  EXPECT_EQ(dialogs.boxes().back().text, "Замінити існуючі файли?\n\nТак - продовжити збереження,\nНі - відмінити збереження");
  EXPECT_EQ(dialogs.boxes().back().icon, BoxIcon::None);
  EXPECT_EQ(readFile(dir / "target/copy/DOZVIL/VIBR.DB"), "old");
  // The save command borrows the open dialog under another caption and must give it back with its
  // own.
  EXPECT_EQ(FormOpen->Caption(), "Відкрити БД");

  answerOpen(dialogs, dir / "target", mrOk, "copy");
  dialogs->answer(mrYes);
  EXPECT_EQ(MainForm->SaveDatabaseAs(), 1);
  // After a save the program works on the copy, not on the folder it was made from.
  EXPECT_EQ(Data->DBPath, dir.path() + "/target/copy");
  EXPECT_EQ(Data->CityCode, 48);  // the first row of the copy's CITY.DBF
  EXPECT_EQ(readFile(dir / "target/copy/DOZVIL/VIBR.DB"), "emissions");
  EXPECT_EQ(readFile(dir / "target/copy/VIBR.TXT"), "stays");
  EXPECT_EQ(ini::ReadString(inst->program + "KALDOR.INI", "FOLDERS", "Database", ""), dir.path() + "/target/copy");

  // Cancelled: nothing changes.
  answerOpen(dialogs, dir.path(), mrCancel);
  EXPECT_EQ(MainForm->SaveDatabaseAs(), 2);
}

TEST_F(ShellTest, SaveAsIntoOwnSubfolderIsRefused) {
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db);
  ASSERT_EQ(MainForm->OpenDatabase(), 1);
  // The target would be the database folder plus "inner", inside the very folder being copied.
  answerOpen(dialogs, inst->db, mrOk, "inner");
  dialogs->answer(mrOk);
  EXPECT_EQ(MainForm->SaveDatabaseAs(), 3);
  EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
  EXPECT_EQ(dialogs.boxes().back().text, "Помилка при копіюванні БД до \n" + inst->db + "/inner");
  // The refusal must come before the target folder is created, and the old database stays current.
  EXPECT_FALSE(exists(inst->db + "/inner"));
  EXPECT_EQ(Data->DBPath, inst->db);
}

TEST_F(ShellTest, SaveAsStoppedByAPageErrorClosesTheProgressWindow) {
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db);
  ASSERT_EQ(MainForm->OpenDatabase(), 1);
  struct Failing : FakePage {
    Failing() : FakePage("TFormIntro") {}
    // Pages are closed before the copy, so this error strikes after the progress window is up and
    // before the path has changed.
    bool ClosePage() override { throw std::runtime_error("Таблиця DOZVIL\\PRPL.DB зайнята"); }
  } failing;
  MainForm->RegisterPage("TFormIntro", &failing);
  MainForm->Show();
  answerOpen(dialogs, dir.path(), mrOk, "copy");
  dialogs->answer(mrOk);
  // Pressed through the menu so that the error ends in a message box, as it does for a user, and
  // the test can go on to look at the progress window.
  th::press(MainForm, "MenuSaveAs");
  EXPECT_FALSE(FormProgress->isVisible());
  ASSERT_FALSE(dialogs.boxes().empty());
  EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
  EXPECT_EQ(dialogs.boxes().back().text, "Таблиця DOZVIL\\PRPL.DB зайнята");
  EXPECT_EQ(Data->DBPath, inst->db);
  // Unregistered before the local page goes out of scope; the main window outlives it until
  // TearDown.
  MainForm->RegisterPage("TFormIntro", nullptr);
}

// Without the meteorological page the first row of CITY.DBF is read.
TEST_F(ShellTest, CityCodeIsOneWithoutRowOrCity) {
  th::ScriptedDialogs dialogs;
  const std::string city = inst->db + "/CITY.DBF";
  std::remove(city.c_str());
  // A real table with the CITY column and no rows. The first case uses it as it is, so that case
  // must stay first: makeCity replaces the file in the later ones.
  Table::create(city, {{"CITY", FieldType::Float, 10, 0}});
  struct Case {
    std::optional<Value> firstCity;  // none: no row at all
    int expected;
  } cases[] = {{std::nullopt, 1}, {Value::null(), 1}, {Value::real(12), 12}};
  for (const auto& c : cases) {
    if (c.firstCity) makeCity(inst->db, *c.firstCity);
    // A value that no case expects. If the open left the code alone, 7 would remain and the check
    // would fail.
    Data->CityCode = 7;
    answerOpen(dialogs, inst->db);
    ASSERT_EQ(MainForm->OpenDatabase(), 1);
    EXPECT_EQ(Data->CityCode, c.expected);
  }
}

// --- settings ------------------------------------------------------------------

TEST_F(ShellTest, SettingsRoundTripThroughReportAndT6Ini) {
  // Some bounds are given and others, such as Hazard6, are missing, and a foreign section follows.
  // The missing ones must show as 0 and the foreign section must survive the save.
  writeFile(inst->program + "REPORT.INI", "[HAZARD_CLASS]\r\nUsual0=1\r\nUsual29=29\r\nHazard5=7\r\n[Other]\r\nx=1\r\n");
  Data->DBPath = inst->db;
  MainForm->Show();
  th::ScriptedDialogs dialogs;
  dialogs->answerModal("FormSettings", [&](QWidget&) {
    EXPECT_EQ(th::shownText(FormSettings, "EditUsual0"), "1");
    EXPECT_EQ(th::shownText(FormSettings, "EditUsual29"), "29");
    EXPECT_EQ(th::shownText(FormSettings, "EditHazard5"), "7");
    EXPECT_EQ(th::shownText(FormSettings, "EditHazard6"), "0");
    EXPECT_EQ(FormSettings->rgObjHazClass->ItemIndex(), -1);  // no class yet
    th::typeInto(FormSettings, "EditHazard6", "12");
    th::pick(FormSettings, "rgObjHazClass", "2-й. Без заходів по впровадженню кращих технологій та аналізу потоків коштів.");
    th::press(FormSettings, "ButtonSave");
  });
  th::press(MainForm, "ToolButtonSettings");
  EXPECT_EQ(Data->Hazard[6], 12);
  // The class is one more than the list index: the second item has index 1 and is stored as 2.
  EXPECT_EQ(Data->ObjHazardClass, 2);
  EXPECT_EQ(ini::ReadInteger(inst->program + "REPORT.INI", "HAZARD_CLASS", "Hazard6", -1), 12);
  // Usual13 was not in the file. Reading 0 and not the default -1 shows that saving writes bounds
  // the user never touched.
  EXPECT_EQ(ini::ReadInteger(inst->program + "REPORT.INI", "HAZARD_CLASS", "Usual13", -1), 0);
  EXPECT_EQ(ini::ReadString(inst->program + "REPORT.INI", "Other", "x", ""), "1");
  // The class belongs to the database and goes into T6.INI in its folder, while the bounds go into
  // REPORT.INI in the program folder.
  EXPECT_EQ(ini::ReadInteger(inst->db + "/T6.INI", "OBJ_HAZARD_CLASS", "class", -1), 2);

  // Cancelled edits are discarded: the next showing reads the files again.
  dialogs->answerModal("FormSettings", [&](QWidget&) {
    EXPECT_EQ(FormSettings->rgObjHazClass->ItemIndex(), 1);
    th::typeInto(FormSettings, "EditUsual3", "99");
    th::press(FormSettings, "ButtonCancel");
  });
  th::press(MainForm, "ToolButtonSettings");
  dialogs->answerModal("FormSettings", [&](QWidget&) {
    // 99 was typed and cancelled, so the edit must come from the file again, where saving had put
    // 0.
    EXPECT_EQ(th::shownText(FormSettings, "EditUsual3"), "0");
    th::press(FormSettings, "ButtonCancel");
  });
  th::press(MainForm, "ToolButtonSettings");
  EXPECT_EQ(Data->Usual[3], 0);
}

TEST_F(ShellTest, SettingsWithABadBoundStayOpenOnIt) {
  Data->DBPath = inst->db;
  MainForm->Show();
  th::ScriptedDialogs dialogs;
  // A bad bound keeps the dialog open on its edit with the other entries,
  // saving nothing; corrected, everything is saved.
  dialogs->answerModal("FormSettings", [&](QWidget&) {
    th::typeInto(FormSettings, "EditUsual1", "5");
    th::typeInto(FormSettings, "EditUsual2", "п'ять");
    th::pick(FormSettings, "rgObjHazClass", "1-й. Всі пункти обгрунтовуючих матеріалів.");
    // Brings the other tab to the front, so that the return to the tab with the faulty edit can be
    // seen after the failed save.
    th::pick(FormSettings, "PageControlSet", "Клас об'єкта");
    dialogs->answer(mrOk);
    th::press(FormSettings, "ButtonSave");
    EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
    EXPECT_EQ(dialogs.boxes().back().text, "Межа діапазону має бути цілим числом, а не «п'ять».");
    // mrNone keeps a modal dialog open, so the entries typed so far are still there to correct.
    EXPECT_EQ(FormSettings->ModalResult(), rt::ui::mrNone);
    EXPECT_EQ(FormSettings->PageControlSet->currentWidget(), FormSettings->TabHazardClass);
    EXPECT_EQ(th::shownText(FormSettings, "EditUsual1"), "5");
    EXPECT_EQ(FormSettings->rgObjHazClass->ItemIndex(), 0);
    // Usual1 was valid, yet it is not stored: the entries are checked before the first one is
    // written, so a failed save leaves memory and both files unchanged.
    EXPECT_EQ(Data->Usual[1], 0);
    EXPECT_FALSE(exists(inst->program + "REPORT.INI"));
    EXPECT_EQ(ini::ReadInteger(inst->db + "/T6.INI", "OBJ_HAZARD_CLASS", "class", -1), -1);
    th::typeInto(FormSettings, "EditUsual2", "7");
    th::press(FormSettings, "ButtonSave");
  });
  th::press(MainForm, "ToolButtonSettings");
  EXPECT_FALSE(FormSettings->isVisible());
  // The list of boxes also holds the showing of FormSettings itself, so the error messages are
  // counted by title. One means that the second, corrected save raised none.
  EXPECT_EQ(std::count_if(dialogs.boxes().begin(), dialogs.boxes().end(),
                          [](const rt::ui::BoxRequest& b) { return b.title == "Помилка"; }),
            1);
  EXPECT_EQ(Data->Usual[1], 5);
  EXPECT_EQ(ini::ReadInteger(inst->program + "REPORT.INI", "HAZARD_CLASS", "Usual2", -1), 7);
  EXPECT_EQ(ini::ReadInteger(inst->db + "/T6.INI", "OBJ_HAZARD_CLASS", "class", -1), 1);
}

TEST_F(ShellTest, SettingsWithoutSectionOrClassGiveZeros) {
  writeFile(inst->program + "REPORT.INI", "[Other]\r\nx=1\r\n");
  writeFile(inst->db + "/T6.INI", "[Other]\r\nx=1\r\n");
  Data->DBPath = inst->db;
  // A leftover from earlier that the dialog must overwrite with 0 when the section is missing.
  Data->Usual[4] = 9;
  MainForm->Show();
  th::ScriptedDialogs dialogs;
  dialogs->answerModal("FormSettings", [&](QWidget&) {
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(rt::ui::us(FormSettings->EditUsual[i]->text()), "0") << i;
      EXPECT_EQ(rt::ui::us(FormSettings->EditHazard[i]->text()), "0") << i;
    }
    EXPECT_EQ(FormSettings->rgObjHazClass->ItemIndex(), -1);
    th::press(FormSettings, "ButtonSave");  // no class chosen
  });
  th::press(MainForm, "ToolButtonSettings");
  EXPECT_EQ(Data->Usual[4], 0);
  // No selection has index -1, which by the same offset of one gives class 0.
  EXPECT_EQ(Data->ObjHazardClass, 0);
  // The default asked for is -1, so a 0 means that the entry was really written.
  EXPECT_EQ(ini::ReadInteger(inst->db + "/T6.INI", "OBJ_HAZARD_CLASS", "class", -1), 0);
  EXPECT_EQ(ini::ReadInteger(inst->program + "REPORT.INI", "HAZARD_CLASS", "Hazard29", -1), 0);
}

// --- program block ------------------------------------------------------------------

TEST_F(ShellTest, StartShowsDialogAgainWhileRejected) {
  th::ScriptedDialogs dialogs;
  testing::makeDirs(dir / "empty");
  // The answers are used in the order they are queued: a folder without CITY.DBF, the message
  // about it, then the proper folder in the repeated dialog.
  answerOpen(dialogs, dir / "empty");
  dialogs->answer(mrOk);  // "В даному каталозі БД не знайдена"
  answerOpen(dialogs, inst->db);
  EXPECT_TRUE(StartProgram());
  // 1 means that the start-up checks passed; the next test gets 2 from a failed one.
  EXPECT_EQ(FormStart->StartResult(), 1);
  EXPECT_FALSE(FormStart->isVisible());
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_EQ(Data->DBPath, inst->db);
  // Set by the start-up routine through its hook, so it shows that the checks ran as part of
  // StartProgram.
  EXPECT_EQ(MainForm->DbIniName, "T6.INI");
  MainForm->Close();
}

TEST_F(ShellTest, StartEndsOnFailedCheckOrCancel) {
  {
    // Without this file Initialize shows its message and returns false, so the open dialog is not
    // reached.
    std::remove((inst->program + "KALDOR.INI").c_str());
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrOk);
    EXPECT_FALSE(StartProgram());
    EXPECT_EQ(FormStart->StartResult(), 2);
    EXPECT_FALSE(MainForm->isVisible());
  }
  // The forms are made anew because the splash has already run and keeps its result. The inner
  // block has ended by now, so the first set of scripted answers does not reach into the second
  // start.
  DestroyForms();
  CreateForms(contentsWithoutForms());
  // The Database entry is left out: a start without a previously opened folder still gets as far
  // as the dialog.
  inst->writeKaldor("[FOLDERS]\r\nNSI=" + inst->nsi + "\r\n");
  th::ScriptedDialogs dialogs;
  answerOpen(dialogs, inst->db, mrCancel);
  // Here the checks pass and the cancelled dialog ends the program, so a false result has two
  // different causes in this test.
  EXPECT_FALSE(StartProgram());
  EXPECT_FALSE(MainForm->isVisible());
}

// Logs a form made, with the shell's forms that stand made by then.
void noteMade(const char* name) {
  // A form's global pointer is null until the form is made, so the added words show how far the
  // start-up order had come at this call.
  gLog->push_back(std::string(name) + (Data ? " Data" : "") + (FormSelect ? " Select" : "") +
                  (FormZalpInput ? " ZalpInput" : "") + (IndForm ? " Ind" : "") + (FormFilterAdv ? " FilterAdv" : "") +
                  (FormZgdvFill ? " ZgdvFill" : ""));
}

// Every form is made in its place in the start-up order, the pages and the
// pages' other forms among the shell's forms, and freed in the reverse
// order.
TEST(ProgramBlock, FormsAreMadeInTheStartUpOrder) {
  th::app();
  std::vector<std::string> log;
  gLog = &log;
  std::vector<PageEntry> pages = contentsWithoutForms();
  for (PageEntry& p : pages) {
    // This entry gets a create hook without a destroy hook. It must appear in the log when made
    // and be passed over, without a crash, when the forms are freed.
    if (std::string_view(p.className) == "TFormMeteo")
      p.create = []() -> PageForm* {
        noteMade("TFormMeteo");
        return nullptr;
      };
    if (std::string_view(p.className) != "TFormMat") continue;
    p.create = []() -> PageForm* {
      noteMade("TFormMat");
      return nullptr;
    };
    p.destroy = [] { gLog->push_back("~TFormMat"); };
  }
  // Listed in an order unlike the start-up order, with TFormTitle last although it is made first,
  // so the log can match only if the start-up order decides and not this table.
  const std::vector<FormEntry> forms = {
      {"TFormSubstances", [] { noteMade("TFormSubstances"); }, [] { gLog->push_back("~TFormSubstances"); }},
      {"TFormVibrFill", [] { noteMade("TFormVibrFill"); }, [] { gLog->push_back("~TFormVibrFill"); }},
      {"TFormAnalizPK", [] { noteMade("TFormAnalizPK"); }, [] { gLog->push_back("~TFormAnalizPK"); }},
      {"TFormTitle", [] { noteMade("TFormTitle"); }, [] { gLog->push_back("~TFormTitle"); }},
  };
  CreateForms(pages, forms);
  DestroyForms();
  // TFormTitle comes before the data module and has no suffix. TFormMat stands before TFormSelect
  // and sees Data alone, TFormVibrFill comes after TFormZalpInput but before TIndForm, and
  // TFormSubstances comes just before TFormZgdvFill, which is why that word appears nowhere.
  EXPECT_EQ(log, (std::vector<std::string>{"TFormTitle", "TFormMeteo Data", "TFormAnalizPK Data", "TFormMat Data",
                                           "TFormVibrFill Data Select ZalpInput",
                                           "TFormSubstances Data Select ZalpInput Ind FilterAdv", "~TFormSubstances",
                                           "~TFormVibrFill", "~TFormMat", "~TFormAnalizPK", "~TFormTitle"}));
  // The pointers must be cleared and not just freed, because noteMade and a later CreateForms in
  // the same process go by them.
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(Data, nullptr);
  gLog = nullptr;
}

// The program on a copy of the demo program folder of the build: start-up,
// the open of the demo database, its vent-share tables.
TEST(DemoStart, OpensTheDemoDatabase) {
  th::app();
  TempDir dir;
  testing::DemoProgram demo(dir, std::string(TARSA_BINARY_DIR) + "/demo-run");
  // The demo folder is optional, so its absence skips the test and does not fail it. This comes
  // before CreateForms, which leaves nothing to free.
  if (!demo.present) GTEST_SKIP() << "no demo program folder in the build";
  const std::string program = demo.program;
  const std::string db = demo.db;
  TFormStart::PauseMs = 0;
  CreateForms(contentsWithoutForms());
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) {
      // The test sets no folder itself; the dialog has to offer the one named in the demo's
      // KALDOR.INI.
      EXPECT_EQ(FormOpen->Folder(), db);  // the folder opened last
      th::press(FormOpen, "ButtonOpen");
    });
    EXPECT_TRUE(StartProgram());
  }
  EXPECT_EQ(Data->DBPath, db);
  EXPECT_EQ(Data->CityCode, 1);
  EXPECT_TRUE(exists(db + "/DOZVIL"));
  // Made by the start-up routine, which copies the reference table when the backup lacks it.
  EXPECT_TRUE(exists(program + "backup/pdk.dbf"));
  // The tables must hold rows after the open, not merely exist.
  EXPECT_GT(Table::open(rt::os::resolvePath(db + "/NSOST_VID.DB"))->recordCount(), 0);
  EXPECT_GT(Table::open(rt::os::resolvePath(db + "/NSOSTAV.DB"))->recordCount(), 0);
  EXPECT_TRUE(MainForm->MenuPdkSave->isEnabled());
  MainForm->Close();
  // There is no fixture here, so the test frees the forms itself, after closing the main window.
  DestroyForms();
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// The folder chosen in the dialog stays chosen while other folders beside it
// come and go (other programs and tests make and remove temporary folders
// beside a database all the time), even when it was made just before it was
// chosen and the folder list read before it existed arrives after.
TEST(OpenDialog, TheChosenFolderStaysWhileItsNeighboursComeAndGo) {
  th::app();
  // A dialog of the test's own, separate from the global FormOpen, so no other form has to be
  // created.
  TFormOpen form;
  TempDir parent;
  form.setFolder(parent.path());
  // Gives the listing of the parent folder time to arrive, so the loop starts from a tree that
  // already knows it.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  int moved = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string neighbour = parent.path() + "/n" + std::to_string(i);
    testing::makeDirs(neighbour);
    const std::string chosen = parent.path() + "/c" + std::to_string(i);
    // Made immediately before it is chosen, so a listing read a moment earlier does not contain it
    // yet. This is the case in which the selection could slip.
    testing::makeDirs(chosen);
    form.setFolder(chosen);
    // Short event rounds let late listings arrive while the choice is still fresh, without waiting
    // for them to settle.
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Losses are counted over the 200 rounds, so a failure shows how often the choice slipped.
    if (form.Folder() != chosen) ++moved;
    // The neighbour goes but the chosen folders stay, so the parent sees both an addition and a
    // removal in each round while its listing keeps growing.
    std::filesystem::remove_all(neighbour);
  }
  EXPECT_EQ(moved, 0);
  // The tree shows the chosen folder again once the listings have settled.
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The cast is unchecked and holds as long as the folder tree uses a QFileSystemModel.
  const auto* model = static_cast<const QFileSystemModel*>(form.DirectoryListBox->model());
  EXPECT_EQ(model->filePath(form.DirectoryListBox->currentIndex()).toStdString(), form.Folder());
}

}  // namespace
}  // namespace prep
