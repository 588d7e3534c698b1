// The XML generator's shell on copies of the build's demo program folders:
// the program on the prepared demo, the file name of the document, the
// generation command up to the run, the status of the open database, the
// exception handler with the real errors of the layers, and the settings
// dialog over the shared REPORT.INI.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ini/ini.h"
#include "runtime/os/testing/run.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/ui/finder.h"
#include "runtime/ui/testing/harness.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/main.h"
#include "xmlgen/settings.h"
#include "xmlgen/start.h"

namespace xmlgen {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;
using rt::ui::BoxIcon;
using rt::ui::mrCancel;
using rt::ui::mrNo;
using rt::ui::mrOk;
using rt::ui::mrYes;

// The folders that use() copies for a test. Tests of the early start-up checks take the built one.
// Those that need the tables of the data-preparation program take the prepared one. When the
// chosen folder is absent from the build, the test is skipped, not failed.
const std::string kBuilt = std::string(TARSA_BINARY_DIR) + "/demo-built";
const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the parent folders first, since a copied program may lack them. The stream is a temporary,
// so it is flushed and closed at the end of the statement, before the program under test opens the
// file.
void writeAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The literals here are UTF-8, while the INI and log files with Cyrillic text are read as
// Windows-1251, so such text goes through this before writeAll().
std::string cp1251(const std::string& utf8) { return rt::text::fromUtf8(utf8, rt::text::CodePage::CP1251); }

// Each test works on its own copy of a program folder and on the global forms. SetUp() prepares
// only the process. A test then calls use() for the copy, CreateForms() for the windows and, where
// it needs a running program, StartProgram(), in that order. StartProgram() meets modal dialogs,
// so their answers must be queued beforehand.
class TarsaXml : public ::testing::Test {
 protected:
  // Declared before the copy that lives inside it, so that it is destroyed after it.
  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;
  // Set by use(). The program path ends with a separator and the database path does not, hence
  // program + "REPORT.INI" but db + "/T6.INI".
  std::string program, db;

  void SetUp() override {
    // Qt needs its application object before any widget exists, so this comes ahead of every
    // CreateForms().
    th::app();
    ::setenv("TARSA_WINDOW_SOCKET_DIR", dir.path().c_str(), 1);
    // The terminated flag outlives a test: the tests of unexpected errors leave it set. Without
    // the reset, a later test in the same process would start as if the program had already ended.
    common::ui::ResetTerminated();
    common::ui::SplashWindow::PauseMs = 0;
  }
  void TearDown() override {
    // A skipped test may never have made the forms, hence the check.
    // StartUpFailsWithoutKaldorIniOrReferenceFolder destroys them itself before this runs, so
    // DestroyForms() has to bear a second call and leave MainForm null.
    if (MainForm) MainForm->hide();
    DestroyForms();
    copy.reset();
    ::unsetenv("TARSA_WINDOW_SOCKET_DIR");
  }
  // Returns false when the source folder is absent, with program and db left empty. The callers
  // turn that into a skip.
  bool use(const std::string& folder) {
    copy = std::make_unique<common::testing::ProgramCopy>(folder, dir / "prog");
    if (!copy->present) return false;
    program = copy->program;
    db = copy->db;
    return true;
  }
  // Queues the answer and returns at once; the lambda runs later, when the dialog opens, so it
  // holds the folder by value. An empty folder leaves the dialog's own proposal and just presses
  // Open.
  static void chooseFolder(th::ScriptedDialogs& dialogs, const std::string& folder = {}) {
    dialogs->answerModal("FormOpen", [folder](QWidget&) {
      if (!folder.empty()) FormOpen->setFolder(folder);
      th::press(FormOpen, "ButtonOpen");
    });
  }
  // Classes count from 1 and the radio items from 0, so class 3 selects item 2. Like
  // chooseFolder(), it only queues the answer, and must be queued when the opened database has no
  // class in its T6.INI.
  static void chooseClass(th::ScriptedDialogs& dialogs, int cls) {
    dialogs->answerModal("ObjHazardDialog", [cls](QWidget&) {
      ObjHazardDialog->rgObjHazClass->SetItemIndex(cls - 1);
      th::press(ObjHazardDialog, "Button1");
    });
  }
  // The program started on the prepared demo with class 2 in T6.INI.
  bool startOnPreparedDemo() {
    if (!use(kPrepared)) return false;
    copy->standIn("tarsa6xpl");
    // With the class already in the file the start does not ask for it, so only the folder dialog
    // is scripted below.
    rt::ini::IniFile(t6()).WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
    CreateForms();
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs);
    EXPECT_TRUE(StartProgram());
    return true;
  }
  // The class is kept with the database, the settings of REPORT.INI with the program, so opening
  // another folder changes the first but not the second.
  std::string t6() const { return db + "/T6.INI"; }
  std::string report() const { return program + "REPORT.INI"; }
  std::string status() const { return MainForm->StatusBar->currentMessage().toStdString(); }
};

// The program on the demo as the data-preparation program leaves it: the
// demo has no T6.INI, so the class is asked for and written; the status is
// green; the new format offers the file name DEMO_<class>. Its window is
// announced where the data-preparation program looks for it.
TEST_F(TarsaXml, StartsOnThePreparedDemo) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  copy->standIn("tarsa6xpl");
  // Both files are removed so that their presence after the start proves that the start made them.
  fs::remove(db + "/intNDI.db");
  fs::remove(db + "/TabXML.db");
  CreateForms();
  // Before a database is opened, the status speaks of the installed program only.
  EXPECT_EQ(status(), "Тарса 6 Х встановлена");
  th::ScriptedDialogs dialogs;
  chooseFolder(dialogs);
  chooseClass(dialogs, 3);
  ASSERT_TRUE(StartProgram());
  // Modal dialogs are recorded among the boxes too: the first is the folder dialog, the second the
  // question about the class.
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[1].title, "Тарса XML");
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_EQ(th::shownText(MainForm, "EditDBPath"), db);
  EXPECT_EQ(status(), "Тарса 6 Х встановлена, її БД знайдена");
  EXPECT_EQ(MainForm->StatusColor(), kStatusMoneyGreen);
  EXPECT_TRUE(MainForm->DocEnabled(5));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(MainForm->DocEnabled(i)) << i;
  EXPECT_EQ(Data->ObjHazardClass, 3);
  EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("OBJ_HAZARD_CLASS", "class", -1), 3);
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "(Документ не вибраний)");
  // Opening a database offers no file name by itself; the click on a format button below fills it
  // in.
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "");
  MainForm->RadioButtonNew->click();
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "DEMO_3");
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "Обгрунтування викидів (формат з технологічними нормативами)");
  MainForm->RadioButtonOld->click();
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "Обгрунтування викидів (формат без технологічних нормативів)");
  // Both tables are made; TabXML.db with its one row (read back by pxlib).
  EXPECT_TRUE(fs::exists(db + "/intNDI.db"));
  ASSERT_TRUE(fs::exists(db + "/TabXML.db"));
  const std::string rows = rt::os::testing::runMerged({PXCHECK_EXE, db + "/TabXML.db"}).out;
  std::istringstream lines(rows);
  std::string header, row, more;
  std::getline(lines, header);
  std::getline(lines, row);
  // A search backwards from position 0 can match only at the start, so this and the next check
  // test prefixes and leave the other columns free.
  EXPECT_EQ(header.rfind("UNUSED:", 0), 0u) << rows;
  EXPECT_EQ(row.rfind("NA", 0), 0u) << rows;
  // A third line may be missing or empty; text in it would mean a second row.
  EXPECT_FALSE(std::getline(lines, more) && !more.empty()) << rows;
  EXPECT_TRUE(fs::exists(rt::ui::windowSocketPath("TMainForm", "Тарса XML")));
}

// Each failed start-up check shows its box and ends the program before the
// main window shows.
TEST_F(TarsaXml, StartUpFailsWithoutKaldorIniOrReferenceFolder) {
  if (!use(kBuilt)) GTEST_SKIP() << "no demo program folder in the build";
  struct Case {
    std::function<void()> damage;
    std::string box;
  } cases[] = {
      {[&] { fs::remove(program + "KALDOR.INI"); },
       "Файл KALDOR.INI не знайдено! \r\nПереконайтеся в правильності установки програми. \r\nПрограма має бути "
       "встановлена в каталог KALDOR. "},
      {[&] { writeAll(program + "KALDOR.INI", "[FOLDERS]\r\nNSI=" + program + "NONE\r\nDatabase=" + db + "\r\n"); },
       "Помилка в файлі KALDOR.INI. Довідкові бази не знайдені"},
      {[&] { writeAll(program + "KALDOR.INI", std::string((1 << 20) + 1, ';')); },
       "Файл KALDOR.INI завеликий (більше 1 МБ). \r\nПереконайтеся в правильності установки програми. "},
  };
  // The cases share one copy, and each leaves KALDOR.INI in the state it needs: removed, then
  // written with a reference folder that does not exist, then one byte over the limit (1048576 +
  // 1). The forms are made anew each time, because a failed start leaves them used.
  for (const Case& c : cases) {
    c.damage();
    CreateForms();
    th::ScriptedDialogs dialogs;
    // One answer for one box: a failed check has to stop the start before the folder dialog, which
    // has no answer here.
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

// The descriptions come from Tempxml\TEMPXML.INI (one blank for a key it
// lacks); a folder without CITY.DBF is refused and the dialog comes again;
// cancelling it ends the program.
TEST_F(TarsaXml, DescriptionsAndTheFolderAskedAgain) {
  if (!use(kBuilt)) GTEST_SKIP() << "no demo program folder in the build";
  // Only two of the six descriptions are given, the first and the last, so that the four between
  // them show what a lacking key yields.
  writeAll(program + "Tempxml/TEMPXML.INI",
           cp1251("[INFOXML]\r\ninvent.xml=Інвентаризація\r\nbases.xml=Обгрунтування викидів\r\n"));
  const std::string empty = dir / "empty";
  fs::create_directories(empty);
  CreateForms();
  th::ScriptedDialogs dialogs;
  // The answers are used in the order they are queued: the folder without CITY.DBF, OK to the
  // refusal, then Cancel in the dialog that comes again.
  chooseFolder(dialogs, empty);
  dialogs->answer(mrOk);
  dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonCancel"); });
  EXPECT_FALSE(StartProgram());
  std::vector<std::string> boxes;
  for (const auto& box : dialogs.boxes()) boxes.push_back(box.title + ": " + box.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Відкрити БД: FormOpen", "Помилка: В даному каталозі БД не знайдена",
                                             "Відкрити БД: FormOpen"}));
  EXPECT_FALSE(MainForm->isVisible());
  // The position in the list is the document's number: invent.xml is 0 and bases.xml is 5, with a
  // single blank, not an empty string, for 1 to 4.
  EXPECT_EQ(MainForm->Descriptions,
            (std::vector<std::string>{"Інвентаризація", " ", " ", " ", " ", "Обгрунтування викидів"}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(MainForm->DocEnabled(i), i == 5) << i;
  EXPECT_EQ(MainForm->IniName, "T6.INI");
  EXPECT_EQ(Data->NSIPath, copy->nsi);
  // The refused folder has not replaced the database path, which is still that of the program
  // copy.
  EXPECT_EQ(Data->DBPath, db);
  MainForm->CheckListBoxDocs->setCurrentRow(0);
  EXPECT_EQ(th::shownText(MainForm, "MemoInfo"), "Інвентаризація");
}

// The windows as they show, for a look at their layout.
TEST_F(TarsaXml, Screens) {
  if (!startOnPreparedDemo()) GTEST_SKIP() << "no prepared demo in the build";
  MainForm->RadioButtonNew->click();
  for (auto [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
           {MainForm, "tarsaxml_main.png"},
           {FormSettings, "tarsaxml_settings.png"},
           {FormOpen, "tarsaxml_open.png"},
           {ObjHazardDialog, "tarsaxml_class.png"},
           {FormStart, "tarsaxml_splash.png"},
           {FormAbout, "tarsaxml_about.png"},
           {FormProgress, "tarsaxml_progress.png"}}) {
    EXPECT_FALSE(th::screenshot(widget, name).empty()) << name;
    // The other windows are hidden before the next picture; the main one is left for TearDown() to
    // hide.
    if (widget != MainForm) widget->hide();
  }
}

// The file name of the document: the folder's last component and the class;
// a folder named exactly "tarsa.dat" gives the name of the one above it.
TEST(TarsaXmlFileName, FromTheFolderAndTheClass) {
  // The comparison with "tarsa.dat" minds the letter case, so "Tarsa.dat" is kept as a name of its
  // own. Backslashes separate folders as slashes do, and class 0 is written like any other:
  // "/data/Zavod" gives "Zavod_0".
  struct Case {
    const char* folder;
    int cls;
    const char* name;
  } cases[] = {{"/data/Zavod/tarsa.dat", 2, "Zavod_2"},
               {"/data/Zavod/Tarsa.dat", 2, "Tarsa.dat_2"},
               {"/data/DEMO", 1, "DEMO_1"},
               {"C:\\KALDOR\\DB\\Zavod\\tarsa.dat", 3, "Zavod_3"},
               {"/data/Zavod", 0, "Zavod_0"}};
  for (const Case& c : cases) EXPECT_EQ(OfferedFileName(c.folder, c.cls), c.name) << c.folder;
}

// After another folder opens, the file name box is empty until a format
// button is clicked; a click on the button already checked changes nothing.
TEST_F(TarsaXml, TheFileNameAfterAnotherFolderOpens) {
  if (!startOnPreparedDemo()) GTEST_SKIP() << "no prepared demo in the build";
  MainForm->RadioButtonNew->click();
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "DEMO_2");
  const std::string other = dir / "Zavod/tarsa.dat";
  fs::create_directories(other);
  // CITY.DBF alone makes the folder acceptable as a database. It has no T6.INI, so the class is
  // asked for again, and none of the data-preparation tables, which the colour at the end shows.
  fs::copy_file(db + "/CITY.DBF", other + "/CITY.DBF");
  th::ScriptedDialogs dialogs;
  chooseFolder(dialogs, other);
  chooseClass(dialogs, 2);
  EXPECT_EQ(MainForm->OpenDatabase(), 1);
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "");
  EXPECT_TRUE(MainForm->RadioButtonNew->isChecked());
  // The button stayed checked when the folder changed, so this click is no change of state and the
  // name stays empty. The click on the other button is a change and offers a name for the new
  // folder.
  MainForm->RadioButtonNew->click();
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "");
  MainForm->RadioButtonOld->click();
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "Zavod_2");
  // The hidden list's item 5 gives the last component without the rule.
  MainForm->CheckListBoxDocs->setCurrentRow(5);
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "tarsa.dat_2");
  MainForm->CheckListBoxDocs->setCurrentRow(1);
  EXPECT_EQ(th::shownText(MainForm, "EditFileName"), "");
  // The folder without the data-preparation program's tables is yellow.
  EXPECT_EQ(MainForm->StatusColor(), kStatusYellow);
  EXPECT_FALSE(MainForm->DocEnabled(5));
}

// --- the generation command -----------------------------------------------------------

class TarsaXmlGenerate : public TarsaXml {
 protected:
  // Counts the calls of the replaced generation over the whole test, not for each case.
  int runs = 0;
  // The decimal separator seen inside the run; 0 means that no run took place.
  char separatorInRun = 0;
  void SetUp() override {
    TarsaXml::SetUp();
    if (!startOnPreparedDemo()) GTEST_SKIP() << "no prepared demo in the build";
    // A comma is set so that the change to a point during the run, and the return to the comma
    // after it, can both be seen. With a point from the start neither would show.
    rt::text::FormatSettings s = rt::text::formatSettings();
    s.decimalSeparator = ',';
    rt::text::setFormatSettings(s);
    // Replaces the real generation, so these tests cover only the command around it. It can be set
    // only after startOnPreparedDemo(), since CreateForms() makes Data. The checks inside see the
    // window as it is in the middle of a run.
    Data->GenerateBasesDocument = [this](TData&) {
      ++runs;
      separatorInRun = rt::text::formatSettings().decimalSeparator;
      // One run at a time, on the format and the name it was started with.
      for (QWidget* w : {static_cast<QWidget*>(MainForm->BitBtn1), static_cast<QWidget*>(MainForm->PanelFormat),
                         static_cast<QWidget*>(MainForm->EditFileName)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
      for (QAction* a : {MainForm->MenuOpen, MainForm->MenuSettings, MainForm->N1,
                         MainForm->ToolButtonDocs->defaultAction()})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
      // The generator's shared settings must be complete before the call. The name has no
      // extension here, while the progress window shows "DEMO_2.xml".
      EXPECT_EQ(Generator.DBPath, db);
      EXPECT_EQ(Generator.FileName, us(MainForm->EditFileName->text()));
      EXPECT_EQ(Generator.FormProgress, FormProgress);
    };
  }
  static std::string us(const QString& s) { return s.toStdString(); }
  std::string log() const { return db + "/DOZVIL/CHECK.TXT"; }
};

TEST_F(TarsaXmlGenerate, NoFormatOrABadNameIsRefused) {
  struct Case {
    const char* name;
    const char* box;
  } cases[] = {
      {"", "Не вказане ім'я файла."},
      {"../DEMO_2",
       "Ім'я файла не може містити \"/\", \"\\\" або \"..\": файл записується лише в каталог xml бази даних."},
      {"sub/DEMO_2",
       "Ім'я файла не може містити \"/\", \"\\\" або \"..\": файл записується лише в каталог xml бази даних."},
      {"..", "Ім'я файла не може містити \"/\", \"\\\" або \"..\": файл записується лише в каталог xml бази даних."},
  };
  {
    // No format button has been clicked yet, so the command is refused for the missing document
    // before the file name matters.
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrOk);
    th::press(MainForm, "BitBtn1");
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text, "Не вибраний документ для формування");
    EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
    EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
  }
  // The click selects the document and offers a valid name. Each case then overwrites only the
  // name, so the name alone causes the refusal.
  MainForm->RadioButtonNew->click();
  for (const Case& c : cases) {
    MainForm->EditFileName->setText(QString::fromStdString(c.name));
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrOk);
    EXPECT_FALSE(MainForm->Generate()) << c.name;
    ASSERT_EQ(dialogs.boxes().size(), 1u) << c.name;
    EXPECT_EQ(dialogs.boxes()[0].text, c.box);
    EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
  }
  // A refusal comes before anything is touched: no call, no xml folder, no change of the
  // separator.
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(fs::exists(db + "/xml"));
  EXPECT_EQ(rt::text::formatSettings().decimalSeparator, ',');
  // A click on a format button makes this 0, as AnErrorInTheRunEndsTheProgram shows; by the end of
  // the refusals it is back at -1.
  EXPECT_EQ(MainForm->CurDoc, -1);
}

// The compatibility log: missing, or with a line holding an incompatibility,
// asks first; No generates nothing, and the separator is as before.
TEST_F(TarsaXmlGenerate, TheCompatibilityLogAsksFirst) {
  MainForm->RadioButtonOld->click();
  const std::string missingText =
      "Не знайдено файл з результатами перевірки сумісності введених даних по об'єкту зі схемою XML.\n"
      "Рекомендовано попередньо виконувати перевірку сумісності у програмі Тарса 6 X+ для уникнення можливих "
      "помилок.\nПродовжити формувати файл (не рекомендується)?";
  const std::string errorText =
      "Файл з результатами перевірки сумісності введених даних показав наявність помилок.\n"
      "Рекомендовано їх усунути та повторити перевірку сумісності у програмі Тарса 6 X+.\n"
      "Продовжити формувати файл (НЕ РЕКОМЕНДУЄТЬСЯ)?";
  struct Case {
    const char* what;
    std::function<void()> log;
    std::string question;  // empty: none
    int answer;
    int runs;
  } cases[] = {
      {"no log, No", [&] { fs::remove(log()); }, missingText, mrNo, 0},
      {"no log, Yes", [&] { fs::remove(log()); }, missingText, mrYes, 1},
      {"an error line, No",
       [&] { writeAll(log(), cp1251("*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***\r\nНЕСУМІСНА ПОМИЛКА: тип даних\r\n")); }, errorText,
       mrNo, 1},
      {"an error line, Yes",
       [&] { writeAll(log(), cp1251("*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***\r\nНЕСУМІСНА ПОМИЛКА: тип даних\r\n")); }, errorText,
       mrYes, 2},
      {"a log without errors",
       [&] { writeAll(log(), cp1251("*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***\r\nВсього зауважень: 2\r\n")); }, "", 0, 3},
  };
  // The cases run in order on one window, so the expected run counts add up: 0, 1, 1, 2, 3. A No
  // leaves the count as it was. In the last case the log reports two remarks but no
  // incompatibility, and the run starts without a question.
  for (const Case& c : cases) {
    c.log();
    // Cleared for each case, so that a point left by an earlier run cannot pass for this one's.
    separatorInRun = 0;
    th::ScriptedDialogs dialogs;
    if (!c.question.empty()) dialogs->answer(c.answer);
    MainForm->Generate();
    ASSERT_EQ(dialogs.boxes().size(), c.question.empty() ? 0u : 1u) << c.what;
    if (!c.question.empty()) {
      EXPECT_EQ(dialogs.boxes()[0].text, c.question) << c.what;
      EXPECT_EQ(dialogs.boxes()[0].title, "Сумісність XML") << c.what;
      EXPECT_EQ(dialogs.boxes()[0].buttons, (std::vector<int>{mrYes, mrNo})) << c.what;
    }
    EXPECT_EQ(runs, c.runs) << c.what;
    // The last case has answer 0, which is not No, so its separator is checked too. After a No
    // there was no run and the value is still 0.
    if (c.answer != mrNo) {
      EXPECT_EQ(separatorInRun, '.') << c.what;
    }
    EXPECT_EQ(rt::text::formatSettings().decimalSeparator, ',') << c.what;
    EXPECT_TRUE(MainForm->BitBtn1->isEnabled()) << c.what;
    EXPECT_TRUE(MainForm->MenuOpen->isEnabled()) << c.what;
    EXPECT_TRUE(MainForm->EditFileName->isEnabled()) << c.what;
    // Disabled before the run, so after it.
    EXPECT_FALSE(MainForm->BitBtnCheckAll->isEnabled()) << c.what;
    // This holds even for the first case, which ends with No and no run, so the label is set
    // before the question is asked.
    EXPECT_EQ(FormProgress->LabelInfo->text().toStdString(), "DEMO_2.xml") << c.what;
  }
}

// --- the status of the open database ------------------------------------------------------

TEST_F(TarsaXml, StatusColours) {
  if (!startOnPreparedDemo()) GTEST_SKIP() << "no prepared demo in the build";
  EXPECT_EQ(MainForm->StatusColor(), kStatusMoneyGreen);
  struct Case {
    const char* what;
    std::function<void()> change;
    QColor colour;
    std::string text;
  } cases[] = {
      {"no T12.DB", [&] { fs::rename(db + "/DOZVIL/T12.DB", dir / "T12.DB"); }, kStatusRed,
       "Остання версія Тарси 6 Х НЕ встановлена або її БД НЕ створена"},
      {"no SUBA.DB, every other table",
       [&] {
         // Puts back what the case before took away, so only SUBA.DB is missing now. Reordering
         // the cases would break this chain.
         fs::rename(dir / "T12.DB", db + "/DOZVIL/T12.DB");
         fs::rename(db + "/DOZVIL/SUBA.DB", dir / "SUBA.DB");
       },
       kStatusYellow,
       "Не знайдені деякі таблиці Тарси 6 Х. Встановіть останню версію Тарси 6 Х та відкрийте в ній БД для створення "
       "цих таблиць."},
      {"no data-preparation program",
       [&] {
         fs::rename(dir / "SUBA.DB", db + "/DOZVIL/SUBA.DB");
         // The database is whole again here, so the red comes from the missing program alone. The
         // last case brings in the other accepted name, tarsa6x.exe, and tarsa6xpl stays removed.
         fs::remove(program + "tarsa6xpl");
       },
       kStatusRed, "Остання версія Тарси 6 Х НЕ встановлена або її БД НЕ створена"},
      {"all there", [&] { copy->standIn("tarsa6x.exe"); }, kStatusMoneyGreen, "Тарса 6 Х встановлена, її БД знайдена"},
  };
  // The same folder is opened again after each change, which makes the window judge it anew.
  // Opening succeeds with 1 in every colour; only green enables the document. A missing T12.DB
  // gives red, a missing SUBA.DB only yellow.
  for (const Case& c : cases) {
    c.change();
    th::ScriptedDialogs dialogs;
    chooseFolder(dialogs, db);
    EXPECT_EQ(MainForm->OpenDatabase(), 1) << c.what;
    EXPECT_EQ(MainForm->StatusColor(), c.colour) << c.what;
    EXPECT_EQ(status(), c.text) << c.what;
    EXPECT_EQ(MainForm->DocEnabled(5), c.colour == kStatusMoneyGreen) << c.what;
  }
}

// --- the exception handler --------------------------------------------------------------

// Each case is an error that a layer raises for real, passed to the
// application's handler as an event handler would pass it; only an error
// that no case recognises ends the program.
TEST_F(TarsaXml, ErrorsOfTheLayers) {
  if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
  CreateForms();
  MainForm->CurDoc = -1;
  // This test does not call StartProgram(), so it installs the handler itself. Guarded() below
  // catches what a case throws and hands it to this handler.
  common::ui::setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  // Raises the error once outside the handler to learn its text, so the expected boxes follow the
  // layer's own wording. It returns an empty string if nothing was thrown.
  const auto messageOf = [](const std::function<void()>& fail) {
    try {
      fail();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  const auto missingField = [&] {
    rt::data::Query q;
    q.SetDatabaseName(db);
    q.SQL.Add("select NOPE from \"DOZVIL\\SUB.DB\"");
    q.Open();
  };
  const auto missingDataField = [] {
    rt::data::ClientDataSet cds;
    cds.FieldDefs().Add("SUBST", rt::data::FieldType::Float, 0);
    cds.CreateDataSet();
    cds.FieldByName("NAME_SUBST");
  };
  // The same failure as the one above with another field name. The handler tells them apart by
  // that name: GR_OBLIK blames the substance reference base, NAME_SUBST an outdated database.
  const auto missingReferenceField = [] {
    rt::data::ClientDataSet cds;
    cds.FieldDefs().Add("SUBST", rt::data::FieldType::Float, 0);
    cds.CreateDataSet();
    cds.FieldByName("GR_OBLIK");
  };
  // Has to exist before the cases are listed, because messageOf(broken) opens it while the list is
  // being built. Forty equal bytes do not make a table, so opening it fails with an error that has
  // no box of its own.
  writeAll(db + "/BROKEN.DB", std::string(40, '\x7f'));
  const auto broken = [&] { rt::tables::Table::open(db + "/BROKEN.DB"); };
  const std::string apkx = db + "/DOZVIL/APKX.DB";
  const std::string none = db + "/DOZVIL/NONE.DB";
  const std::string fieldBox =
      "Не знайдено поле таблиці. Можливо, БД не була успішно оновлена до останньої версії (відкрийте БД у Тарсі 6 Х+ "
      "тої ж версії, що і Тарса XML).";
  struct Box {
    std::string text, title;
  };
  // The boxes are listed in the order they must appear, and ends tells whether the program is to
  // be terminated afterwards.
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::vector<Box> boxes;
    bool ends;
  } cases[] = {
      {"a bad number in a field",
       [] {
         // Two commas cannot be read as one number, so setting the text fails in the data set
         // itself.
         rt::data::ClientDataSet cds;
         cds.FieldDefs().Add("VIBR", rt::data::FieldType::Float, 0);
         cds.CreateDataSet();
         cds.Append();
         cds.FieldByName("VIBR").SetAsString("1,2,3");
       },
       {{"Введене неправильне значення.", "Помилка"}},
       false},
      {"a missing table through the table layer",
       [&] { rt::tables::Table::open(none); },
       {{"База даних пошкоджена.", "Помилка"}, {"Не знайдено файл :  " + none, "Помилка БД"}},
       false},
      {"the missing cash flows through the SQL layer",
       [&] {
         // The missing file gives the same two boxes as in the table layer's case. The name APKX
         // adds a third, which sends the user to make the cash-flow table.
         rt::data::Query q;
         q.SetDatabaseName(db);
         q.SQL.Add("select * from \"DOZVIL\\APKX.DB\"");
         q.Open();
       },
       {{"База даних пошкоджена.", "Помилка"},
        {"Не знайдено файл :  " + apkx, "Помилка БД"},
        {"Для даної групи об'єктів обов'язково слід сформувати таблицю \"Потоки коштів\" в Тарсі 6 Х+", "Помилка БД"}},
       false},
      {"a missing reference field",
       missingReferenceField,
       {{messageOf(missingReferenceField) + "База речовин пошкоджена. Перевстановіть Тарсу 6 Х", "Помилка"}},
       false},
      {"a missing column of a statement",
       missingField,
       {{fieldBox, "Помилка"}, {"-1::" + messageOf(missingField), "Надішліть копію екрану з цим вікном"}},
       false},
      {"a missing field of a data set",
       missingDataField,
       {{fieldBox, "Помилка"}, {"-1::" + messageOf(missingDataField), "Надішліть копію екрану з цим вікном"}},
       false},
      {"any other error",
       broken,
       {{"Помилка програми", "Помилка"}, {"-1::" + messageOf(broken), "Надішліть копію екрану з цим вікном"}},
       true},
  };
  for (const Case& c : cases) {
    // The flag stays set once the program is told to end, so it is cleared for each case;
    // otherwise one ending case would spoil those after it.
    common::ui::ResetTerminated();
    th::ScriptedDialogs dialogs;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) dialogs->answer(mrOk);
    common::ui::Guarded(c.fail);
    ASSERT_EQ(dialogs.boxes().size(), c.boxes.size()) << c.what;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(dialogs.boxes()[i].text, c.boxes[i].text) << c.what;
      EXPECT_EQ(dialogs.boxes()[i].title, c.boxes[i].title) << c.what;
      EXPECT_EQ(dialogs.boxes()[i].icon, BoxIcon::Error) << c.what;
    }
    EXPECT_EQ(common::ui::Terminated(), c.ends) << c.what;
  }
}

// An unexpected error during a generation ends the program after
// "Помилка програми" and "-1::" with the message.
TEST_F(TarsaXml, AnErrorInTheRunEndsTheProgram) {
  if (!startOnPreparedDemo()) GTEST_SKIP() << "no prepared demo in the build";
  // An empty log exists and holds no incompatibility, so no question comes before the run and the
  // two boxes below are the error's alone.
  writeAll(db + "/DOZVIL/CHECK.TXT", "");
  writeAll(db + "/BROKEN.DB", std::string(40, '\x7f'));
  std::string message;
  Data->GenerateBasesDocument = [&](TData&) {
    try {
      rt::tables::Table::open(db + "/BROKEN.DB");
    } catch (const std::exception& e) {
      // The text is kept for the comparison, and the bare throw passes the original exception on
      // to the handler, type included.
      message = e.what();
      throw;
    }
  };
  MainForm->RadioButtonNew->click();
  EXPECT_EQ(MainForm->CurDoc, 0);
  th::ScriptedDialogs dialogs;
  dialogs->answer(mrOk).answer(mrOk);
  th::press(MainForm, "BitBtn1");
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[0].text, "Помилка програми");
  EXPECT_EQ(dialogs.boxes()[1].text, "-1::" + message);
  EXPECT_TRUE(common::ui::Terminated());
  // The command gives its controls back even when the run leaves by an exception.
  EXPECT_TRUE(MainForm->BitBtn1->isEnabled());
}

// --- settings ------------------------------------------------------------------------

class TarsaXmlSettings : public TarsaXml {
 protected:
  // The dialog is tested without a start of the program. The database path and the INI name, which
  // StartProgram() would have set, are therefore given by hand; the class is saved to the file
  // they name.
  void SetUp() override {
    TarsaXml::SetUp();
    if (!use(kPrepared)) GTEST_SKIP() << "no prepared demo in the build";
    CreateForms();
    Data->DBPath = db;
    MainForm->IniName = "T6.INI";
  }
  // The change runs inside the open dialog, after it has loaded its values and before the button
  // is pressed, so it can both check controls and alter them. Capturing by reference is sound
  // because ShowModal() returns before this function does.
  void showAndPress(const char* button, const std::function<void()>& change = {}) {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormSettings", [&](QWidget&) {
      if (change) change();
      th::press(FormSettings, button);
    });
    FormSettings->ShowModal();
  }
};

TEST_F(TarsaXmlSettings, DefaultsAndTheFirstSave) {
  // Without the file, the values loaded are the built-in defaults: T9NMode is 1 and the others are
  // 0.
  fs::remove(report());
  FormSettings->LoadSettings();
  EXPECT_EQ(Data->T9NMode, 1);
  for (int v :
       {Data->T9SMode, Data->T62Mode, Data->T63Mode, Data->T63TN, Data->T9RMode, Data->T92SMode, Data->T13Group2TP})
    EXPECT_EQ(v, 0);
  showAndPress("ButtonSave", [] {
    EXPECT_EQ(FormSettings->PageControl->currentWidget(), FormSettings->TabTables);
    EXPECT_EQ(FormSettings->Group9n->ItemIndex(), 1);
    EXPECT_FALSE(FormSettings->CheckBox63TN->isChecked());
    // Item -1 means that nothing is chosen. The saved class is one more than the item, so the
    // T6.INI check at the end expects 0.
    FormSettings->rgObjHazClass->SetItemIndex(-1);
  });
  const rt::ini::IniFile ini(report());
  const std::vector<std::pair<std::string, int>> keys = {
      {"TAB9X/T9SMode", 0}, {"TAB62/T62Mode", 0}, {"TAB63/T63Mode", 0},  {"TAB63/T63TN", 0},
      {"TAB9X/T9RMode", 0}, {"TAB9X/T9NMode", 1}, {"TAB9X/T92SMode", 0}, {"TAB13/T13Group2TP", 0}};
  // Each name is split at the slash: "TAB9X/T9SMode" is key T9SMode of section TAB9X. Reading with
  // the default -1 keeps an absent key from passing for a saved 0.
  for (const auto& [name, value] : keys) {
    const auto slash = name.find('/');
    EXPECT_TRUE(ini.ValueExists(name.substr(0, slash), name.substr(slash + 1))) << name;
    EXPECT_EQ(ini.ReadInteger(name.substr(0, slash), name.substr(slash + 1), -1), value) << name;
  }
  // The first save also writes both hazard lists, numbered 0 to 13, though the dialog was not
  // asked to change them.
  for (int i = 0; i < 14; ++i) {
    EXPECT_TRUE(ini.ValueExists("HAZARD_CLASS", "Usual" + std::to_string(i)));
    EXPECT_TRUE(ini.ValueExists("HAZARD_CLASS", "Hazard" + std::to_string(i)));
  }
  // The document generator's own keys are not this program's.
  EXPECT_FALSE(ini.ValueExists("TAB9X", "T9Mode"));
  EXPECT_FALSE(ini.SectionExists("DOC"));
  // No class chosen: 0.
  EXPECT_EQ(rt::ini::IniFile(t6()).ReadInteger("OBJ_HAZARD_CLASS", "class", -1), 0);
}

// A save keeps the lines of the other programs byte for byte; a hand-edited
// T63TN of 2 shows unchecked and saves 0; Cancel keeps the values loaded.
TEST_F(TarsaXmlSettings, ASaveKeepsTheOtherProgramsKeys) {
  // The lists have 30 entries, more than the 14 that the first save is checked for, and each value
  // differs from its neighbours, so a dropped, added or renumbered line would show. Further down,
  // "delay = 2500" keeps its blanks to catch a save that rewrites the spacing.
  std::string text = "[HAZARD_CLASS]\r\n";
  for (int i = 0; i < 30; ++i) text += "Usual" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 30; ++i) text += "Hazard" + std::to_string(i) + "=" + std::to_string(50 + i) + "\r\n";
  text +=
      "\r\n[TAB9X]\r\nT9Mode=2\r\nT9SMode=1\r\nT92NMode=1\r\nT92short=1\r\nT9RMode=1\r\nT9NMode=0\r\nT92SMode=1\r\n"
      "\r\n[TABLES]\r\nNumMode=3\r\ndelay = 2500\r\n\r\n[TAB62]\r\nT62Mode=1\r\nT62proMode=4\r\n\r\n[TAB63]\r\n"
      "T63Mode=3\r\nT63TN=2\r\n\r\n[TAB13]\r\nT13Group2TP=1\r\n\r\n[DOC]\r\nDocMode=1\r\n";
  writeAll(report(), text);
  showAndPress("ButtonSave", [] {
    // A check box knows only on and off: 2 is not 1, so it shows unchecked while the loaded value
    // remains 2. The save takes the box, not the value, and writes 0.
    EXPECT_FALSE(FormSettings->CheckBox63TN->isChecked());
    EXPECT_EQ(Data->T63TN, 2);
    EXPECT_EQ(FormSettings->Group63->ItemIndex(), 3);
  });
  // The whole file must come back with this one character changed. The other keys this program
  // writes are saved with the values they had.
  std::string expected = text;
  const std::string from = "T63TN=2", to = "T63TN=0";
  expected.replace(expected.find(from), from.size(), to);
  EXPECT_EQ(readAll(report()), expected);

  // Cancel after changes keeps the values of the last load.
  showAndPress("ButtonCancel", [] {
    FormSettings->Group62->SetItemIndex(0);
    FormSettings->CheckBoxT13gr2tp->setChecked(false);
  });
  EXPECT_EQ(readAll(report()), expected);
  // The controls were changed to 0 and unchecked, yet the data module still holds 1 and 1, so only
  // Save carries the controls over.
  EXPECT_EQ(Data->T62Mode, 1);
  EXPECT_EQ(Data->T13Group2TP, 1);
  // Shown again, the dialog reloads the files.
  showAndPress("ButtonCancel", [] {
    EXPECT_EQ(FormSettings->Group62->ItemIndex(), 1);
    EXPECT_TRUE(FormSettings->CheckBoxT13gr2tp->isChecked());
  });
}

}  // namespace
}  // namespace xmlgen
