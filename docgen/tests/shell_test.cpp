// The document generator's shell on copies of the build's demo program
// folders: the start-up checks, the folder dialog and the tests of the
// chosen folder (status bar, the two text documents, the class prompt), the
// exception handler with the real errors of the layers, the settings dialog
// over REPORT.INI and T6.INI.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datrtf.h"
#include "docgen/datw.h"
#include "docgen/genrep_shell.h"
#include "docgen/main.h"
#include "docgen/settings.h"
#include "docgen/start.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ini/ini.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/finder.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;
using rt::ui::BoxIcon;
using rt::ui::mrCancel;
using rt::ui::mrOk;

const std::string kBuilt = std::string(TARSA_BINARY_DIR) + "/demo-built";
const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

const std::string kYellowText =
    "Не знайдені деякі таблиці Тарси 6 Х. Встановіть останню версію Тарси 6 Х та відкрийте в ній БД для створення "
    "цих таблиць.";
const std::string kCompleteText = "Тарса 6 Х встановлена, її БД знайдена";
const std::string kIncompleteText = "Остання версія Тарсы 6 Х НЕ встановлена або її БД НЕ створена";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class Tarsa6 : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;
  std::string program, db;

  void SetUp() override {
    th::app();
    // The window announcer's sockets stay among this test's files.
    ::setenv("TARSA_WINDOW_SOCKET_DIR", dir.path().c_str(), 1);
    common::ui::ResetTerminated();
    common::ui::SplashWindow::PauseMs = 0;
  }
  void TearDown() override {
    if (MainForm) MainForm->hide();
    DestroyForms();
    copy.reset();
    ::unsetenv("TARSA_WINDOW_SOCKET_DIR");
  }

  // A copy of a program folder of the build; false when the build has none.
  bool use(const std::string& folder) {
    copy = std::make_unique<common::testing::ProgramCopy>(folder, dir / "prog");
    if (!copy->present) return false;
    program = copy->program;
    db = copy->db;
    return true;
  }

  // The folder dialog answered "Вибрати" on `folder` (the folder KALDOR.INI
  // offers when empty), or "Відмінити".
  static void chooseFolder(th::ScriptedDialogs& dialogs, const std::string& folder = {}) {
    dialogs->answerModal("FormOpen", [folder](QWidget&) {
      if (!folder.empty()) FormOpen->setFolder(folder);
      th::press(FormOpen, "ButtonOpen");
    });
  }
  static void cancelFolder(th::ScriptedDialogs& dialogs) {
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonCancel"); });
  }
  static void chooseClass(th::ScriptedDialogs& dialogs, int cls) {
    dialogs->answerModal("ObjHazardDialog", [cls](QWidget&) {
      EXPECT_FALSE(th::find<QWidget>(ObjHazardDialog, "Button1")->isHidden());
      ObjHazardDialog->rgObjHazClass->SetItemIndex(cls - 1);
      th::press(ObjHazardDialog, "Button1");
    });
  }

  std::string t6() const { return db + "/T6.INI"; }
  std::string report() const { return program + "REPORT.INI"; }
};

// --- start-up -------------------------------------------------------------------

TEST_F(Tarsa6, StartUpFailsWithoutKaldorIniOrReferenceFolder) {
  if (!use(kBuilt)) GTEST_SKIP() << "no demo program folder in the build";
  struct Case {
    std::function<void()> damage;
    std::string box;
  } cases[] = {
      {[&] { fs::remove(program + "KALDOR.INI"); },
       "Файл KALDOR.INI не знайдений! \r\nПереконайтесь в правильності установки програми. \r\nПрограма має бути "
       "встановлена в каталог KALDOR. "},
      {[&] { writeAll(program + "KALDOR.INI", "[FOLDERS]\r\nNSI=" + program + "NONE\r\nDatabase=" + db + "\r\n"); },
       "Помилка в файлі KALDOR.INI. Довідкові бази не знайдені"},
      {[&] { writeAll(program + "KALDOR.INI", std::string((1 << 20) + 1, ';')); },
       "Файл KALDOR.INI завеликий (більше 1 МБ). \r\nПереконайтесь в правильності установки програми. "},
  };
  for (const Case& c : cases) {
    c.damage();
    CreateForms();
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrOk);
    EXPECT_FALSE(StartProgram()) << c.box;
    ASSERT_EQ(dialogs.boxes().size(), 1u) << c.box;
    EXPECT_EQ(dialogs.boxes()[0].text, c.box);
    EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
    EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
    EXPECT_FALSE(MainForm->isVisible());
    DestroyForms();
  }
}

// Without TEMPLATE.INI every table's description is one blank; the two text
// documents have their own. Cancelling the folder dialog ends the program.
TEST_F(Tarsa6, DescriptionsAndCancelAtStart) {
  if (!use(kBuilt)) GTEST_SKIP() << "no demo program folder in the build";
  fs::remove_all(program + "TEMPLATE");
  fs::remove_all(program + "Template");
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    cancelFolder(dialogs);
    EXPECT_FALSE(StartProgram());
    EXPECT_EQ(dialogs.boxes().size(), 1u);
  }
  EXPECT_FALSE(MainForm->isVisible());
  ASSERT_EQ(MainForm->Descriptions.size(), 25u);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(MainForm->Descriptions[i], " ") << i;
  EXPECT_EQ(MainForm->Descriptions[23],
            "Обґрунтовуючі матеріали для отримання дозволу на викиди забруднюючих речовин в атмосферне повітря "
            "стаціонарними джерелами");
  EXPECT_EQ(MainForm->Descriptions[24],
            "Дозвіл на викиди забруднюючих речовин в атмосферне повітря стаціонарними джерелами");
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(MainForm->DocEnabled(i)) << i;
  EXPECT_EQ(MainForm->IniName, "T6.INI");
  EXPECT_EQ(Data->NSIPath, copy->nsi);
  EXPECT_EQ(Data->DBPath, db);

  // A TEMPLATE.INI gives the descriptions it holds; the list shows one when
  // its item is picked.
  DestroyForms();
  fs::create_directories(program + "TEMPLATE");
  rt::ini::IniFile(program + "TEMPLATE/TEMPLATE.INI").WriteString("INFO", "t6_2.xlt", "Викиди від джерел");
  CreateForms();
  th::ScriptedDialogs dialogs;
  cancelFolder(dialogs);
  EXPECT_FALSE(StartProgram());
  EXPECT_EQ(MainForm->Descriptions[8], "Викиди від джерел");
  EXPECT_EQ(MainForm->Descriptions[9], " ");
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "(Документ не вибраний)");
  MainForm->CheckListBoxDocs->setCurrentRow(8);
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "Викиди від джерел");
}

// --- the database folder --------------------------------------------------------

// The demo as built: no SUBA.DB yet (the data-preparation program has not
// opened it): yellow, the two text documents as they were; no T6.INI: the
// class is asked for and written at once. A folder without CITY.DBF is
// refused and the dialog shown again.
TEST_F(Tarsa6, DemoAsBuiltShowsYellowAndAsksForTheClass) {
  if (!use(kBuilt)) GTEST_SKIP() << "no demo program folder in the build";
  copy->standIn("tarsa6xpl");
  fs::create_directories(dir / "empty");
  CreateForms();
  th::ScriptedDialogs dialogs;
  chooseFolder(dialogs, dir / "empty");
  dialogs->answer(mrOk);
  chooseFolder(dialogs, db);
  chooseClass(dialogs, 2);
  ASSERT_TRUE(StartProgram());
  ASSERT_EQ(dialogs.boxes().size(), 4u);
  EXPECT_EQ(dialogs.boxes()[1].text, "В даному каталозі БД не знайдена");
  EXPECT_EQ(dialogs.boxes()[1].title, "Помилка");
  EXPECT_EQ(dialogs.boxes()[1].icon, BoxIcon::Error);
  EXPECT_EQ(dialogs.boxes()[3].text, "ObjHazardDialog");
  EXPECT_EQ(dialogs.boxes()[3].title, "Тарса 6");
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_EQ(Data->DBPath, db);
  EXPECT_EQ(th::shownText(MainForm, "EditDBPath"), db);
  EXPECT_EQ(MainForm->StatusBar->currentMessage().toStdString(), kYellowText);
  EXPECT_EQ(MainForm->StatusColor(), kStatusYellow);
  EXPECT_TRUE(MainForm->DocEnabled(23));
  EXPECT_TRUE(MainForm->DocEnabled(24));
  EXPECT_EQ(Data->ObjHazardClass, 2);
  EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("OBJ_HAZARD_CLASS", "class", -1), 2);
  // The engines read the open database.
  EXPECT_EQ(genrepShell().DBPath(), db);
  EXPECT_EQ(DataRtf->Generator.DBPath, db);
  ASSERT_NE(DataW, nullptr);
  EXPECT_EQ(DataW->Generator.DBPath(), db);
  // The main window is announced under its class and caption, where the
  // data-preparation program looks for it.
  EXPECT_TRUE(fs::exists(rt::ui::windowSocketPath("TMainForm", "Тарса 6")));
}

// The demo as the data-preparation program leaves it: complete when that
// program is in the program folder under any of its names, else not.
TEST_F(Tarsa6, PreparedDemoIsCompleteWithTheDataPreparationProgram) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    ASSERT_TRUE(StartProgram());
  }
  EXPECT_EQ(MainForm->StatusBar->currentMessage().toStdString(), kIncompleteText);
  EXPECT_EQ(MainForm->StatusColor(), QApplication::palette().color(QPalette::Button));
  EXPECT_FALSE(MainForm->DocEnabled(23));
  EXPECT_FALSE(MainForm->DocEnabled(24));
  EXPECT_TRUE(MainForm->DocEnabled(22));
  // "Вибрати все" passes over the disabled items; "Зняти вибране" clears them all.
  th::press(MainForm, "BitBtnCheckAll");
  EXPECT_TRUE(MainForm->DocChecked(0));
  EXPECT_TRUE(MainForm->DocChecked(22));
  EXPECT_FALSE(MainForm->DocChecked(23));
  MainForm->CheckListBoxDocs->item(24)->setCheckState(Qt::Checked);
  th::press(MainForm, "BitBtnClearAll");
  for (int i = 0; i < 25; ++i) EXPECT_FALSE(MainForm->DocChecked(i)) << i;

  for (const char* name : {"tarsa6xpl", "tarsa6xpl.exe", "tarsa6x.exe", "tarsa6x"}) {
    copy->standIn(name);
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs, db);
    EXPECT_EQ(MainForm->OpenDatabase(), 1) << name;
    EXPECT_EQ(MainForm->StatusBar->currentMessage().toStdString(), kCompleteText) << name;
    EXPECT_EQ(MainForm->StatusColor(), kStatusSkyBlue) << name;
    EXPECT_TRUE(MainForm->DocEnabled(23)) << name;
    EXPECT_TRUE(MainForm->DocEnabled(24)) << name;
    fs::remove(program + name);
    MainForm->SetDocEnabled(23, false);
  }
  // A file of the list missing: not complete.
  copy->standIn("tarsa6xpl");
  fs::remove(db + "/DOZVIL/T12.DB");
  th::ScriptedDialogs dialogs;
  chooseFolder(dialogs, db);
  EXPECT_EQ(MainForm->OpenDatabase(), 1);
  EXPECT_EQ(MainForm->StatusBar->currentMessage().toStdString(), kIncompleteText);
  EXPECT_FALSE(MainForm->DocEnabled(24));
}

// The data modules read the open database and the settings of TData: the
// Word-route sets' calculated fields through their link, the companion
// queries through theirs.
TEST_F(Tarsa6, TheDataModulesReadTheOpenDatabaseAndTheSettings) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    ASSERT_TRUE(StartProgram());
  }
  Data->T62proMode = 3;
  Data->T12PerMode = 1;
  Data->T92NMode = 1;
  Data->T92SMode = 1;
  Data->T13Group2TP = 1;
  const DataWLink& link = DataW->Generator;
  EXPECT_EQ(link.DBPath(), Data->DBPath);
  EXPECT_EQ(link.T62proMode(), 3);
  EXPECT_EQ(link.T12PerMode(), 1);
  EXPECT_EQ(link.T92NMode(), 1);
  EXPECT_EQ(link.T92SMode(), 1);
  EXPECT_EQ(link.T13Group2TP(), 1);
  EXPECT_EQ(&link.LastSourceName(), &Data->LastSourceName);
  Data->Usual[5] = 7;
  Data->Hazard[0] = 1000;
  EXPECT_EQ(Data->Companion.DBPath(), Data->DBPath);
  EXPECT_EQ(Data->Companion.NSIPath(), Data->NSIPath);
  EXPECT_EQ(Data->Companion.Usual(5), 7);
  EXPECT_EQ(Data->Companion.Hazard(0), 1000);
  // A companion query opens on the open database and its reference folder.
  Data->Query_5_3.Open();
  EXPECT_EQ(Data->Query_5_3.DatabaseName(), Data->DBPath);
  EXPECT_NE(Data->Query_5_3.SQL.Text().find(Data->NSIPath), std::string::npos);
  EXPECT_GT(Data->Query_5_3.RecordCount(), 0);
  Data->Query_5_3.Close();
}

// A folder whose working substance table can be neither made nor opened is
// not opened: the database open before stays, and a box says why.
TEST_F(Tarsa6, FolderWithoutItsWorkingTableKeepsTheOpenDatabase) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  const std::string other = dir / "other";
  fs::create_directories(other);
  fs::copy_file(db + "/CITY.DBF", other + "/CITY.DBF");
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    ASSERT_TRUE(StartProgram());
  }
  // No SUBSTAN.DBF there: intNDI.db cannot be built.
  const std::string status = MainForm->StatusBar->currentMessage().toStdString();
  th::ScriptedDialogs dialogs;
  chooseFolder(dialogs, other);
  dialogs->answer(mrOk);
  EXPECT_EQ(MainForm->OpenDatabase(), 3);
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[1].text,
            "Не вдалося створити або відкрити робочу таблицю INTNDI.DB у каталозі\n" + other + "\nБД не відкрита.");
  EXPECT_EQ(dialogs.boxes()[1].title, "Помилка");
  EXPECT_EQ(dialogs.boxes()[1].icon, BoxIcon::Error);
  EXPECT_EQ(Data->DBPath, db);
  EXPECT_EQ(th::shownText(MainForm, "EditDBPath"), db);
  EXPECT_EQ(MainForm->StatusBar->currentMessage().toStdString(), status);
  EXPECT_FALSE(fs::exists(other + "/T6.INI"));
  EXPECT_FALSE(fs::exists(other + "/intNDI.db"));
}

// The class is asked for when T6.INI holds none or 0, never for 1 to 3; the
// contents' defaults are filled after it.
TEST_F(Tarsa6, ClassPromptOnlyWithoutAClass) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  CreateForms();
  int filled = 0;
  MainForm->Services.FillDefaults = [&] {
    EXPECT_NE(Data->ObjHazardClass, 0);
    ++filled;
  };
  {
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    chooseClass(dialogs, 3);
    ASSERT_TRUE(StartProgram());
  }
  EXPECT_EQ(filled, 1);
  struct Case {
    const char* t6;  // T6.INI's text, nullptr: no file
    bool asked;
    int cls;
  } cases[] = {{nullptr, true, 1},
               {"[OBJ_HAZARD_CLASS]\r\nclass=0\r\n", true, 2},
               {"[OBJ_HAZARD_CLASS]\r\nclass=3\r\n", false, 3},
               {"[PRPL]\r\nprpl_total=2\r\n", true, 3}};
  for (const Case& c : cases) {
    fs::remove(t6());
    if (c.t6) writeAll(t6(), c.t6);
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs, db);
    if (c.asked) chooseClass(dialogs, c.cls);
    EXPECT_EQ(MainForm->OpenDatabase(), 1);
    EXPECT_EQ(dialogs.boxes().size(), c.asked ? 2u : 1u) << (c.t6 ? c.t6 : "no T6.INI");
    EXPECT_EQ(Data->ObjHazardClass, c.cls);
    EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("OBJ_HAZARD_CLASS", "class", -1), c.cls);
  }
  EXPECT_EQ(filled, 5);
  // T6.INI's other sections stay.
  EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("PRPL", "prpl_total", -1), 2);
}

// The windows as they show, for a look at their layout.
TEST_F(Tarsa6, Screens) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  copy->standIn("tarsa6xpl");
  rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
  CreateForms();
  {
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    ASSERT_TRUE(StartProgram());
  }
  MainForm->CheckListBoxDocs->setCurrentRow(23);
  for (auto [widget, name] :
       std::initializer_list<std::pair<QWidget*, const char*>>{{MainForm, "tarsa6_main.png"},
                                                               {FormSettings, "tarsa6_settings.png"},
                                                               {FormOpen, "tarsa6_open.png"},
                                                               {ObjHazardDialog, "tarsa6_class.png"},
                                                               {FormStart, "tarsa6_splash.png"},
                                                               {FormAbout, "tarsa6_about.png"},
                                                               {FormProgress, "tarsa6_progress.png"}}) {
    EXPECT_FALSE(th::screenshot(widget, name).empty()) << name;
    if (widget != MainForm) widget->hide();
  }
}

// --- the exception handler ---------------------------------------------------------

// Each case is an error that a layer raises for real, passed to the
// application's handler as an event handler would pass it.
TEST_F(Tarsa6, ErrorsOfTheLayers) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  CreateForms();
  common::ui::setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  writeAll(db + "/BROKEN.DB", std::string(40, '\x7f'));
  std::string brokenMessage;
  try {
    rt::tables::Table::open(db + "/BROKEN.DB");
  } catch (const std::exception& e) {
    brokenMessage = e.what();
  }
  ASSERT_FALSE(brokenMessage.empty());
  const std::string missing = db + "/DOZVIL/NONE.DB";
  struct Box {
    std::string text, title;
  };
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::vector<Box> boxes;
    bool ends;
  } cases[] = {
      {"a bad number in a field",
       [] {
         rt::data::ClientDataSet cds;
         cds.FieldDefs().Add("VIBR", rt::data::FieldType::Float, 0);
         cds.CreateDataSet();
         cds.Append();
         cds.FieldByName("VIBR").SetAsString("1,2,3");
       },
       {{"Введене невірне значення.", "Помилка"}},
       false},
      {"a missing table through the table layer",
       [&] { rt::tables::Table::open(missing); },
       {{"База даних пошкоджена.", "Помилка"}, {"Не знайдено файл :  " + missing, "Помилка БД"}},
       true},
      {"a missing table through the SQL layer",
       [&] {
         rt::data::Query q;
         q.SetDatabaseName(db);
         q.SQL.Add("select * from \"DOZVIL\\NONE.DB\"");
         q.Open();
       },
       {{"База даних пошкоджена.", "Помилка"}, {"Не знайдено файл :  " + missing, "Помилка БД"}},
       true},
      {"a missing reference field",
       [] {
         rt::data::ClientDataSet cds;
         cds.FieldDefs().Add("SUBST", rt::data::FieldType::Float, 0);
         cds.CreateDataSet();
         cds.FieldByName("GR_OBLIK");
       },
       {{"База речовин пошкоджена. Перевстановіть Тарсу 6 Х", "Помилка"}},
       true},
      {"any other error",
       [&] { rt::tables::Table::open(db + "/BROKEN.DB"); },
       {{"Помилка програми.", "Помилка"}, {brokenMessage + "::-1", "Надішліть копію екрана з цим вікном"}},
       true},
  };
  Data->DBPath = db;
  Data->NSIPath = copy->nsi;
  for (const Case& c : cases) {
    common::ui::ResetTerminated();
    ASSERT_TRUE(Data->OpenInterNDI());
    th::ScriptedDialogs dialogs;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) dialogs->answer(mrOk);
    rt::ui::setScreenCursor(rt::ui::Cursor::HourGlass);
    common::ui::Guarded(c.fail);
    ASSERT_EQ(dialogs.boxes().size(), c.boxes.size()) << c.what;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(dialogs.boxes()[i].text, c.boxes[i].text) << c.what;
      EXPECT_EQ(dialogs.boxes()[i].title, c.boxes[i].title) << c.what;
      EXPECT_EQ(dialogs.boxes()[i].icon, BoxIcon::Error) << c.what;
    }
    EXPECT_EQ(common::ui::Terminated(), c.ends) << c.what;
    // Ending closes the working table.
    EXPECT_EQ(Data->TableInterNDI.Active(), !c.ends) << c.what;
    EXPECT_EQ(rt::ui::screenCursor(), rt::ui::Cursor::Default) << c.what;
  }
  // A run under way names its document.
  common::ui::ResetTerminated();
  MainForm->CurDoc = 7;
  th::ScriptedDialogs dialogs;
  dialogs->answer(mrOk).answer(mrOk);
  common::ui::Guarded([&] { rt::tables::Table::open(db + "/BROKEN.DB"); });
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[1].text, brokenMessage + "::7");
}

// "Вийти" closes the working table and ends the program; closing the main
// window sets the closing flag too.
TEST_F(Tarsa6, ExitAndClose) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  CreateForms();
  Data->DBPath = db;
  Data->NSIPath = copy->nsi;
  ASSERT_TRUE(Data->OpenInterNDI());
  th::findAction(MainForm, "N1")->trigger();
  EXPECT_TRUE(common::ui::Terminated());
  EXPECT_FALSE(Data->TableInterNDI.Active());
  EXPECT_FALSE(Data->Closing);
  ASSERT_TRUE(Data->OpenInterNDI());
  MainForm->Show();
  MainForm->close();
  EXPECT_TRUE(Data->Closing);
  EXPECT_FALSE(Data->TableInterNDI.Active());
}

// --- the generation run ---------------------------------------------------------------

// "Сформувати" on the prepared demo, with the table engine and the text
// routes recording what they are asked for.
class Tarsa6Run : public Tarsa6 {
 protected:
  std::vector<std::string> calls;
  // Whether the commands were enabled while a table was made.
  std::vector<bool> commandsDuringRun;
  std::function<void(const std::string&)> onTable;

  void SetUp() override {
    Tarsa6::SetUp();
    if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
    copy->standIn("tarsa6xpl");
    rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
    CreateForms();
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    ASSERT_TRUE(StartProgram());
    Data->TableEngine = [this](const std::string& templ, const std::string& suffix) {
      commandsDuringRun.push_back(MainForm->BitBtn1->isEnabled() || MainForm->ToolButtonDocs->isEnabled() ||
                                  th::findAction(MainForm, "MenuOpen")->isEnabled() ||
                                  MainForm->BitBtnCheckAll->isEnabled() || MainForm->EditSrcFrom->isEnabled());
      const std::string name = fs::path(rt::text::replaceAll(templ, "\\", "/")).filename().string();
      calls.push_back(name + suffix);
      if (onTable) onTable(name);
    };
    MainForm->Services.RtfBuildBases = [this] { calls.push_back("rtf bases"); };
    MainForm->Services.RtfBuildPermit = [this] { calls.push_back("rtf permit"); };
    MainForm->Services.RtfBuildApplication = [this] { calls.push_back("rtf application"); };
    DataW->WordRoute.WordBuildBases = [this] { calls.push_back("word bases"); };
    DataW->WordRoute.WordBuildPermit = [this] { calls.push_back("word permit"); };
    DataW->WordRoute.WordBuildApplication = [this] { calls.push_back("word application"); };
  }
  void tick(std::initializer_list<int> items) {
    th::press(MainForm, "BitBtnClearAll");
    for (int i : items) MainForm->CheckListBoxDocs->item(i)->setCheckState(Qt::Checked);
  }
};

TEST_F(Tarsa6Run, NothingTickedIsAnError) {
  th::ScriptedDialogs dialogs;
  dialogs->answer(mrOk);
  EXPECT_FALSE(MainForm->Generate());
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].text, "Не вибраний документ для формування");
  EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
  EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(MainForm->CurDoc, -1);
}

// The ticked items in list order, the text documents by the route of
// TData.DocMode; after each text document the progress window is hidden
// with its step labels cleared.
TEST_F(Tarsa6Run, TickedItemsInListOrderAndTheTextRoutes) {
  struct Case {
    const char* what;
    std::initializer_list<int> items;
    int docMode;
    std::vector<std::string> calls;
  } cases[] = {
      {"items 2 and 0: the title page first", {2, 0}, 0, {"title.xlt", "t4_1.xlt"}},
      {"the RTF route", {24, 23}, 0, {"rtf bases", "rtf permit", "rtf application"}},
      {"the Word route", {23, 24}, 1, {"word bases", "word permit", "word application"}},
      {"a hand-edited DocMode: the text documents make nothing", {23, 24}, 2, {}},
      {"a table and a text document", {23, 3}, 1, {"t4_2.xlt", "word bases"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    tick(c.items);
    Data->DocMode = c.docMode;
    FormProgress->Show();
    FormProgress->SetSubInfo("крок");
    FormProgress->SetSubSubInfo("підкрок");
    rt::ui::setScreenCursor(rt::ui::Cursor::Default);
    th::ScriptedDialogs dialogs;
    th::press(MainForm, "BitBtn1");
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(MainForm->CurDoc, -1);
    EXPECT_EQ(rt::ui::screenCursor(), rt::ui::Cursor::Default);
    // The caption of the last item produced.
    const int last = *std::max_element(c.items.begin(), c.items.end());
    EXPECT_EQ(FormProgress->LabelInfo->text().toStdString(), kDocCaptions[last]);
    if (last >= 23) {
      EXPECT_FALSE(FormProgress->Visible());
      EXPECT_EQ(FormProgress->LabelSubInfo->text().toStdString(), "");
      EXPECT_EQ(FormProgress->LabelSubSubInfo->text().toStdString(), "");
    }
  }
  // The tool button runs the same.
  calls.clear();
  tick({0});
  MainForm->ToolButtonDocs->defaultAction()->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"title.xlt"});
}

// A ticked item that is disabled (the open folder lacks what it reads) is
// passed over; the commands are disabled while the run lasts and come back
// as they were.
TEST_F(Tarsa6Run, DisabledItemsArePassedOverAndCommandsWaitForTheRun) {
  tick({0, 23, 24});
  MainForm->SetDocEnabled(23, false);
  MainForm->SetDocEnabled(24, false);
  Data->DocMode = 1;
  const bool contents = MainForm->ButtonCont->isEnabled();
  EXPECT_TRUE(MainForm->Generate());
  EXPECT_EQ(calls, std::vector<std::string>{"title.xlt"});
  EXPECT_EQ(commandsDuringRun, std::vector<bool>{false});
  for (const char* name : {"BitBtn1", "BitBtnCheckAll", "BitBtnClearAll", "EditSrcFrom", "EditSrcTo", "GroupFormat"})
    EXPECT_TRUE(th::findWidget(MainForm, name)->isEnabled()) << name;
  for (const char* name : {"MenuOpen", "MenuSettings", "N1"}) EXPECT_TRUE(th::findAction(MainForm, name)->isEnabled()) << name;
  EXPECT_TRUE(MainForm->ToolButtonDocs->isEnabled());
  EXPECT_EQ(MainForm->ButtonCont->isEnabled(), contents);
}

// An error that a routine does not handle ends the run at its item: the
// program-error box names the item, and the commands come back.
TEST_F(Tarsa6Run, AnErrorEndsTheRunAndNamesTheItem) {
  tick({0, 2, 5});
  onTable = [](const std::string& name) {
    if (name == "t4_1.xlt") throw std::runtime_error("збій таблиці");
  };
  th::ScriptedDialogs dialogs;
  dialogs->answer(mrOk).answer(mrOk);
  th::press(MainForm, "BitBtn1");
  EXPECT_EQ(calls, (std::vector<std::string>{"title.xlt", "t4_1.xlt"}));
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[0].text, "Помилка програми.");
  EXPECT_EQ(dialogs.boxes()[1].text, "збій таблиці::2");
  EXPECT_EQ(dialogs.boxes()[1].title, "Надішліть копію екрана з цим вікном");
  EXPECT_TRUE(common::ui::Terminated());
  EXPECT_TRUE(MainForm->BitBtn1->isEnabled());
}

// --- settings ------------------------------------------------------------------------

class Tarsa6Settings : public Tarsa6 {
 protected:
  void SetUp() override {
    Tarsa6::SetUp();
    if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
    CreateForms();
    Data->DBPath = db;
    Data->NSIPath = copy->nsi;
    MainForm->IniName = "T6.INI";
  }
  // Shows the dialog and presses one of its buttons after `change`.
  void showAndPress(const char* button, const std::function<void()>& change = {}) {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormSettings", [&](QWidget&) {
      if (change) change();
      th::press(FormSettings, button);
    });
    FormSettings->ShowModal();
  }
};

// Every key of this program with its default, in the order they are saved.
const std::vector<std::pair<std::string, int>> kDefaults = {
    {"TAB9X/T9Mode", 1},     {"TAB9X/T9SMode", 0},  {"TABLES/NumMode", 0},    {"TAB12/T12Mode", 0},
    {"TAB12/T12PerMode", 0}, {"TAB62/T62Mode", 0},  {"TAB62/T62proMode", 0},  {"TAB62/T62tgMode", 0},
    {"TAB63/T63Mode", 0},    {"TAB63/T63TN", 1},    {"DOC/DocMode", 0},       {"TAB9X/T92SMode", 0},
    {"TAB9X/T92NMode", 0},   {"TAB9X/T92short", 0}, {"TAB13/T13Group2TP", 0}, {"TABLES/T6Include", 1},
    {"TABLES/delay", 3000},  {"TABLES/pack", 0},    {"DOC/Version", 0},       {"TABLES/TNMode", 1},
    {"TABLES/TNUMode", 1}};

TEST_F(Tarsa6Settings, DefaultsAndTheFirstSaveWritingEveryKey) {
  fs::remove(report());
  FormSettings->LoadSettings();
  EXPECT_EQ(Data->T9Mode, 1);
  EXPECT_EQ(Data->T63TN, 1);
  EXPECT_EQ(Data->T6Include, 1);
  EXPECT_EQ(Data->Delay, 3000);
  EXPECT_EQ(Data->TNMode, 1);
  EXPECT_EQ(Data->TNUMode, 1);
  for (int v : {Data->T9SMode, Data->NumMode, Data->T12Mode, Data->T12PerMode, Data->T62Mode, Data->T62proMode,
                Data->T62tgMode, Data->T63Mode, Data->DocMode, Data->T92SMode, Data->T92NMode, Data->T92short,
                Data->T13Group2TP, Data->Pack, Data->Version})
    EXPECT_EQ(v, 0);
  EXPECT_TRUE(FormSettings->CheckBox63TN->isChecked());
  EXPECT_EQ(FormSettings->Group9->ItemIndex(), 1);
  EXPECT_EQ(MainForm->GroupFormat->ItemIndex(), 0);
  int filled = 0;
  MainForm->Services.FillDefaults = [&] { ++filled; };
  fs::remove(db + "/intNDI.db");
  showAndPress("ButtonSave", [] {
    EXPECT_EQ(FormSettings->PageControl->currentWidget(), FormSettings->TabTables);
    EXPECT_FALSE(
        FormSettings->PageControl->isTabVisible(FormSettings->PageControl->indexOf(FormSettings->TabHazardClass)));
    EXPECT_TRUE(FormSettings->Group9->isHidden());
    FormSettings->rgObjHazClass->SetItemIndex(2);
    // The working table is open while the dialog shows (built, as the
    // folder had none); an edit under way is posted by the save.
    ASSERT_TRUE(Data->TableInterNDI.Active());
    Data->TableInterNDI.First();
    Data->TableInterNDI.Edit();
    Data->TableInterNDI.FieldByName("TYPE_GR_SUBST").SetText("Органічні сполуки");
  });
  EXPECT_EQ(filled, 1);
  EXPECT_FALSE(Data->TableInterNDI.Active());
  ASSERT_TRUE(Data->OpenInterNDI());
  Data->TableInterNDI.First();
  EXPECT_EQ(Data->TableInterNDI.FieldByName("TYPE_GR_SUBST").AsInteger(), 5);
  Data->CloseInterNDI();
  const rt::ini::IniFile ini(report());
  for (const auto& [name, value] : kDefaults) {
    const auto slash = name.find('/');
    EXPECT_TRUE(ini.ValueExists(name.substr(0, slash), name.substr(slash + 1))) << name;
    EXPECT_EQ(ini.ReadInteger(name.substr(0, slash), name.substr(slash + 1), -1), value) << name;
  }
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(ini.ReadInteger("HAZARD_CLASS", "Usual" + std::to_string(i), -1), 0);
    EXPECT_EQ(ini.ReadInteger("HAZARD_CLASS", "Hazard" + std::to_string(i), -1), 0);
  }
  EXPECT_FALSE(ini.ValueExists("HAZARD_CLASS", "Usual14"));
  EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("OBJ_HAZARD_CLASS", "class", -1), 3);
  EXPECT_EQ(Data->ObjHazardClass, 3);
}

// A file holding every key saves unchanged byte for byte: the shared
// section's bounds 14 to 29 of the data-preparation program, its other
// sections and comments stay; the format choice writes at once; a
// hand-edited T63TN of 2 is read as it is, shown unchecked and saved 0.
TEST_F(Tarsa6Settings, ASaveKeepsTheSharedFile) {
  std::string text = "; settings of the three programs\r\n[HAZARD_CLASS]\r\n";
  for (int i = 0; i < 30; ++i) text += "Usual" + std::to_string(i) + "=" + std::to_string(i * 3) + "\r\n";
  for (int i = 0; i < 30; ++i) text += "Hazard" + std::to_string(i) + " = " + std::to_string(100 + i) + "\r\n";
  text += "\r\n[PREP]\r\nShowHints=1\r\n\r\n";
  std::map<std::string, std::string> sections;
  for (const auto& [name, value] : kDefaults) {
    const auto slash = name.find('/');
    sections[name.substr(0, slash)] += name.substr(slash + 1) + "=" + std::to_string(value) + "\r\n";
  }
  for (const auto& [section, keys] : sections) text += "[" + section + "]\r\n" + keys + "\r\n";
  writeAll(report(), text);
  showAndPress("ButtonSave");
  EXPECT_EQ(readAll(report()), text);
  EXPECT_EQ(Data->Usual[13], 39);
  EXPECT_EQ(Data->Hazard[13], 113);

  // The format choice is stored at once.
  MainForm->GroupFormat->button(1)->click();
  EXPECT_EQ(rt::ini::IniFile(report()).ReadInteger("DOC", "DocMode", -1), 1);
  EXPECT_EQ(Data->DocMode, 1);

  rt::ini::IniFile(report()).WriteInteger("TAB63", "T63TN", 2);
  showAndPress("ButtonSave", [] {
    EXPECT_FALSE(FormSettings->CheckBox63TN->isChecked());
    EXPECT_EQ(Data->T63TN, 2);
  });
  EXPECT_EQ(rt::ini::IniFile(report()).ReadInteger("TAB63", "T63TN", -1), 0);
  const std::string after = readAll(report());
  for (int i = 14; i < 30; ++i) {
    EXPECT_NE(after.find("\r\nUsual" + std::to_string(i) + "=" + std::to_string(i * 3) + "\r\n"), std::string::npos);
    EXPECT_NE(after.find("\r\nHazard" + std::to_string(i) + " = " + std::to_string(100 + i) + "\r\n"),
              std::string::npos);
  }
}

// "Відмінити" writes nothing; the fields keep the files' values.
TEST_F(Tarsa6Settings, CancelWritesNothing) {
  rt::ini::IniFile(report()).WriteInteger("TAB12", "T12Mode", 1);
  rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
  const std::string reportBefore = readAll(report()), t6Before = readAll(t6());
  showAndPress("ButtonCancel", [] {
    EXPECT_TRUE(Data->TableInterNDI.Active());
    EXPECT_EQ(FormSettings->Group12->ItemIndex(), 1);
    EXPECT_EQ(FormSettings->rgObjHazClass->ItemIndex(), 1);
    FormSettings->Group12->SetItemIndex(0);
    FormSettings->rgObjHazClass->SetItemIndex(0);
    FormSettings->CheckBoxTN->setChecked(!FormSettings->CheckBoxTN->isChecked());
  });
  EXPECT_EQ(readAll(report()), reportBefore);
  EXPECT_EQ(readAll(t6()), t6Before);
  EXPECT_EQ(Data->T12Mode, 1);
  EXPECT_EQ(Data->ObjHazardClass, 2);
  EXPECT_FALSE(Data->TableInterNDI.Active());
}

// The working table cannot be opened: the dialog closes as it shows, with
// the result 2, and reads nothing.
TEST_F(Tarsa6Settings, ClosesAtOnceWithoutTheWorkingTable) {
  // A folder without SUBSTAN.DBF: intNDI.db cannot be built.
  Data->DBPath = dir / "other";
  fs::create_directories(Data->DBPath);
  rt::ini::IniFile(report()).WriteInteger("TAB12", "T12Mode", 1);
  Data->T12Mode = 0;
  th::ScriptedDialogs dialogs;
  dialogs->answerModal("FormSettings", [](QWidget&) { th::processEvents(); });
  EXPECT_EQ(FormSettings->ShowModal(), mrCancel);
  EXPECT_EQ(Data->T12Mode, 0);
}

}  // namespace
}  // namespace docgen
