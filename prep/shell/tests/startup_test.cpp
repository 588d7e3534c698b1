/*
 * Runs the start-up checks and the launching of companion programs against an installation made in
 * a temporary folder. The start-up tests queue their dialog answers first, call Initialize through
 * the local helper, and then look at the boxes shown, the folders read and the files copied. The
 * launching tests put a recording launcher in place of the real one and read back which windows
 * were looked for and which programs were started. Program folder, settings and launcher are
 * shared by the whole process, so a test that replaces the launcher puts the former one back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "prep/kit/dat.h"
#include "prep/shell/launch.h"
#include "prep/shell/startup.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

using rt::ui::BoxIcon;
using rt::ui::mrNo;
using rt::ui::mrOk;
using rt::ui::mrYes;
using rt::ui::testing::ScriptedDialogs;
using testing::exists;
using testing::Installation;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// What one start left behind: the return value and whatever the callbacks received. commands stays
// empty unless applyCommands was called, which tells a start that broke off from one that reached
// the commands and disabled them.
struct StartRun {
  bool result = false;
  bool settingsLoaded = false;
  std::string dbIniName;
  std::optional<CommandStates> commands;
};

// Runs one start with recording callbacks. They write into the local r by reference, so they are
// valid only while Initialize runs.
StartRun initialize(TData& data) {
  StartRun r;
  StartupSteps steps;
  steps.loadSettings = [&] { r.settingsLoaded = true; };
  steps.applyCommands = [&](const CommandStates& c) { r.commands = c; };
  steps.setDbIniName = [&](const std::string& n) { r.dbIniName = n; };
  r.result = Initialize(data, steps);
  return r;
}

TEST(Startup, SucceedsAndReadsFolders) {
  TempDir dir;
  Installation inst(dir);
  TData data;
  ScriptedDialogs dialogs;
  StartRun r = initialize(data);
  EXPECT_TRUE(r.result);
  EXPECT_TRUE(r.settingsLoaded);
  EXPECT_EQ(r.dbIniName, "T6.INI");
  EXPECT_EQ(data.NSIPath, inst.nsi);
  EXPECT_EQ(data.DBPath, inst.db);
  EXPECT_EQ(data.BackupPath, inst.program + "backup");
  EXPECT_EQ(data.DefaultsPath, inst.program + "defaults");
  EXPECT_EQ(readFile(inst.program + "backup/pdk.dbf"), "pdk");  // found without regard to case
  EXPECT_EQ(readFile(inst.program + "backup/oblik.dbf"), "oblik");
  // Nothing was queued for this run, and a normal start is expected to ask nothing, the driver
  // question included.
  EXPECT_TRUE(dialogs.boxes().empty());
}

TEST(Startup, MissingKaldorIni) {
  TempDir dir;
  Installation inst(dir);
  // The installation is complete apart from this one file, so the refusal below can have no other
  // cause.
  std::remove((inst.program + "KALDOR.INI").c_str());
  TData data;
  ScriptedDialogs dialogs;
  // The answer is queued before the start because the box is shown and answered inside Initialize.
  dialogs->answer(mrOk);
  StartRun r = initialize(data);
  EXPECT_FALSE(r.result);
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
  EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::Error);
  EXPECT_EQ(dialogs.boxes()[0].text,
            "Файл KALDOR.INI не знайдено! \nПереконайтеся у правильності установки програми. \n"
            "Програма повинна бути встановлена в каталог KALDOR. ");
  // The refusal comes before the backup step, so a start from a wrong folder leaves no backup
  // folder there.
  EXPECT_FALSE(exists(inst.program + "backup"));
}

// A KALDOR.INI that names no reference folder, or one of megabytes (not
// read), refuses the start with its box.
TEST(Startup, ReferenceFolderMissingOrNotNamedOrKaldorIniOfMegabytes) {
  const std::string noFolder = "Помилка в файлі KALDOR.INI. Довідкові бази не знайдені";
  struct Case {
    std::function<std::string(const Installation&)> body;
    std::string text;
  };
  // Each case supplies a whole KALDOR.INI. The third names a good reference folder and then adds a
  // comment line of 2 << 20 = 2,097,152 characters, so its size alone can refuse it.
  const Case cases[] = {
      {[](const Installation&) { return "[FOLDERS]\r\nDatabase=/x\r\n"; }, noFolder},
      {[](const Installation&) { return "[FOLDERS]\r\nNSI=/no/such/folder\r\n"; }, noFolder},
      {[](const Installation& inst) { return "[FOLDERS]\r\nNSI=" + inst.nsi + "\r\n;" + std::string(2 << 20, 'x') + "\r\n"; },
       "Файл KALDOR.INI завеликий (більше 1 МБ). \nПереконайтеся у правильності установки програми. "},
  };
  // Folder, installation and data are made anew for each case, so no path read in one case can
  // show up in the next.
  for (const Case& c : cases) {
    TempDir dir;
    Installation inst(dir);
    inst.writeKaldor(c.body(inst));
    TData data;
    ScriptedDialogs dialogs;
    dialogs->answer(mrOk);
    EXPECT_FALSE(initialize(data).result);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].title, "Помилка");
    EXPECT_EQ(dialogs.boxes()[0].text, c.text);
    // The oversized file is the one case with a usable NSI entry, so an empty NSIPath shows that
    // the refusal came before its keys were taken.
    if (c.text != noFolder) {
      EXPECT_EQ(data.NSIPath, "");  // not read
    }
  }
}

TEST(Startup, WithoutDatabaseKeyStartsWithEmptyFolder) {
  TempDir dir;
  Installation inst(dir);
  // Section and key are in lower case here and in upper case elsewhere, so this start also relies
  // on names being matched without regard to case.
  inst.writeKaldor("[folders]\r\nnsi=" + inst.nsi + "\r\n");
  TData data;
  // A value left from before must be replaced by the empty folder. With an empty start value the
  // test could not tell replaced from untouched.
  data.DBPath = "stale";
  ScriptedDialogs dialogs;
  EXPECT_TRUE(initialize(data).result);
  EXPECT_EQ(data.DBPath, "");
}

// The full text of the driver question, shared by the test that answers Yes and the one that
// answers No.
const char* const kDriverQuestion =
    "Невірно налаштований BDE. Налаштувати BDE програмно? (При зміні налаштувань BDE таблиці, що заповнені на "
    "невірних налаштуваннях, не будут коректно працювати. Їх слід перезаповнити). Для Windows 7 та вище або у "
    "випадку, коли після натискання \"Так\" програма не відповідатиме тривалий час, запустіть її від імені "
    "адміністратора (одноразово).";

// Right means both values match to the letter: the same names in another case, an empty value or
// another driver on either side all fail.
TEST(Startup, DriverCheckIsExact) {
  TempDir dir;
  Installation inst(dir, false);
  if (!testing::settingsStoreWritable()) GTEST_SKIP() << "settings store not writable in this build";
  struct Case {
    const char* paradox;
    const char* dbase;
    bool right;
  } cases[] = {{"db866ru0", "DBWINUS0", true},  {"DB866RU0", "DBWINUS0", false}, {"db866ru0", "dbwinus0", false},
               {"db866ru0", "", false},         {"", "DBWINUS0", false},         {"ascii", "DBWINUS0", false}};
  for (const auto& c : cases) {
    // Both values are written for every case, so that none depends on what the case before it left
    // in the settings.
    rt::os::settingsWrite("PARADOX", "LANGDRIVER", c.paradox);
    rt::os::settingsWrite("DBASE", "LANGDRIVER", c.dbase);
    EXPECT_EQ(CheckBdeDrivers(), c.right) << c.paradox << " " << c.dbase;
  }
}

TEST(Startup, WrongDriversFixedOnYesAndProgramEnds) {
  TempDir dir;
  Installation inst(dir, false);
  if (!testing::settingsStoreWritable()) GTEST_SKIP() << "settings store not writable in this build";
  // Paradox is already right and only dBase is wrong, which shows that one wrong driver is enough
  // to bring up the question.
  rt::os::settingsWrite("PARADOX", "LANGDRIVER", "db866ru0");
  rt::os::settingsWrite("DBASE", "LANGDRIVER", "ascii");
  TData data;
  ScriptedDialogs dialogs;
  // Answers are used in the order queued: Yes to the question, then OK to the notice that the
  // changes were taken.
  dialogs->answer(mrYes).answer(mrOk);
  // The start ends with false although the fix worked, because the new drivers count from the next
  // start.
  EXPECT_FALSE(initialize(data).result);
  ASSERT_EQ(dialogs.boxes().size(), 2u);
  EXPECT_EQ(dialogs.boxes()[0].title, "Увага");
  EXPECT_EQ(dialogs.boxes()[0].text, kDriverQuestion);
  EXPECT_EQ(dialogs.boxes()[0].icon, BoxIcon::None);
  EXPECT_EQ(dialogs.boxes()[0].buttons, (std::vector<int>{mrYes, mrNo}));
  EXPECT_EQ(dialogs.boxes()[1].title, "Зміни прийняті");
  EXPECT_EQ(dialogs.boxes()[1].text, "Для збереження змін в налаштуваннях BDE програма має бути перезапущена.");
  // The section was written as PARADOX and is read as Paradox, so the two spellings must lead to
  // the same entry.
  EXPECT_EQ(rt::os::settingsRead("Paradox", "LANGDRIVER"), "db866ru0");
  EXPECT_EQ(rt::os::settingsRead("dBase", "LANGDRIVER"), "DBWINUS0");
  EXPECT_TRUE(CheckBdeDrivers());
}

// The table engine creates Paradox tables in the code page of the driver
// set when the program started; the fix takes effect at the next start.
TEST(Startup, EngineHonoursTheDriverSetting) {
  TempDir dir;
  Installation inst(dir, false);
  // Deliberately the driver that CheckBdeDrivers rejects for Paradox: it gives code page 1251,
  // which can be told from the 866 of the fixed setting.
  rt::os::settingsWrite("PARADOX", "LANGDRIVER", "DBWINUS0");
  common::UseBdeDrivers();
  rt::tables::Table::create(dir / "a.db", {{"NAME", rt::tables::FieldType::String, 10, 0}});
  EXPECT_EQ(rt::tables::Table::open(dir / "a.db")->codePage(), rt::text::CodePage::CP1251);
  // Changes the stored setting alone. The engine goes on with what UseBdeDrivers last took up, so
  // b.db still comes out in 1251.
  FixBdeDrivers();
  rt::tables::Table::create(dir / "b.db", {{"NAME", rt::tables::FieldType::String, 10, 0}});
  EXPECT_EQ(rt::tables::Table::open(dir / "b.db")->codePage(), rt::text::CodePage::CP1251);
  // Plays the part of the next start: the engine reads the setting again, and the third table is
  // made in 866.
  common::UseBdeDrivers();
  rt::tables::Table::create(dir / "c.db", {{"NAME", rt::tables::FieldType::String, 10, 0}});
  EXPECT_EQ(rt::tables::Table::open(dir / "c.db")->codePage(), rt::text::CodePage::CP866);
}

TEST(Startup, WrongDriversKeptOnNo) {
  TempDir dir;
  Installation inst(dir, false);
  TData data;
  ScriptedDialogs dialogs;
  dialogs->answer(mrNo);
  // No is not a refusal: the start runs to its end with the wrong drivers, and the commands are
  // set as usual.
  StartRun r = initialize(data);
  EXPECT_TRUE(r.result);
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].text, kDriverQuestion);
  EXPECT_FALSE(CheckBdeDrivers());
  EXPECT_TRUE(r.commands.has_value());
}

TEST(Startup, BackupsNeverOverwritten) {
  TempDir dir;
  Installation inst(dir);
  // One backup exists before the start and the other does not, so a single run shows both
  // outcomes: the first is kept and the second is made.
  writeFile(inst.program + "backup/pdk.dbf", "older copy");
  TData data;
  ScriptedDialogs dialogs;
  EXPECT_TRUE(initialize(data).result);
  EXPECT_EQ(readFile(inst.program + "backup/pdk.dbf"), "older copy");
  EXPECT_EQ(readFile(inst.program + "backup/oblik.dbf"), "oblik");
  // The source changes after its backup was made. A second start must still keep the first copy,
  // or a damaged table would replace the good one.
  writeFile(inst.nsi + "/OBLIK.DBF", "changed");
  EXPECT_TRUE(initialize(data).result);
  EXPECT_EQ(readFile(inst.program + "backup/oblik.dbf"), "oblik");
}

TEST(Startup, CommandsEnabledByFileTests) {
  TempDir dir;
  Installation inst(dir);
  TData data;
  ScriptedDialogs dialogs;
  StartRun none = initialize(data);
  ASSERT_TRUE(none.commands);
  EXPECT_TRUE(none.commands->MenuPdkLoad);  // the backup was just made
  EXPECT_TRUE(none.commands->MenuPdkSave);
  EXPECT_FALSE(none.commands->ToT6);
  EXPECT_FALSE(none.commands->ToTXML);
  EXPECT_FALSE(none.commands->Mpcbase);

  // One name has no extension and the other ends in .exe. Both forms must count as the program
  // being there.
  writeFile(inst.program + "tarsa6", "x");
  writeFile(inst.program + "tarsaxml.exe", "x");
  // The substance base lies two levels above the reference folder.
  testing::makeDirs(dir / "KALDOR/BASES/NSI");
  writeFile(dir / "KALDOR/BASES/NSI/PDK.DBF", "pdk");
  // Two levels above KALDOR/BASES/NSI is KALDOR, so the program is expected at
  // KALDOR/UTILS/mpcbase.exe.
  writeFile(dir / "KALDOR/UTILS/mpcbase.exe", "x");
  inst.writeKaldor("[FOLDERS]\r\nNSI=" + (dir / "KALDOR/BASES/NSI") + "\r\n");
  // A second full start is needed because the reference folder changed: it reads the rewritten
  // KALDOR.INI before testing for the files.
  StartRun all = initialize(data);
  EXPECT_TRUE(all.commands->ToT6);
  EXPECT_TRUE(all.commands->ToTXML);
  EXPECT_TRUE(all.commands->Mpcbase);
}

// --- Launching -------------------------------------------------------------

struct FakeLauncher final : Launcher {
  std::vector<std::pair<std::string, std::string>> windows;  // announced: class, caption
  // Logs in call order: searches as class|caption, command lines (documents with "open " in
  // front), and process ids brought to the front.
  std::vector<std::string> looked, started, activated;
  std::set<int> alive;  // processes started that still run
  // Raised before use, so the first process gets 101 and the second 102, the numbers the tests
  // expect.
  int nextPid = 100;
  // Logs the search even when nothing is found, so a test can check which window was asked for
  // without any program running.
  bool activateWindow(const std::string& cls, const std::string& caption) override {
    looked.push_back(cls + "|" + caption);
    for (auto& w : windows)
      if (w.first == cls && w.second == caption) return true;
    return false;
  }
  int start(const std::string& program, const std::vector<std::string>& args) override {
    std::string line = program;
    for (auto& a : args) line += " " + a;
    started.push_back(line);
    // The generator announces its window; the utilities do not.
    if (program.ends_with("tarsa6")) windows.emplace_back("TMainForm", "Тарса 6");
    // The process counts as running until a test takes its id out of alive, which is how a test
    // ends a program.
    alive.insert(++nextPid);
    return nextPid;
  }
  bool running(int pid) override { return alive.count(pid) > 0; }
  bool activateProcess(int pid) override {
    activated.push_back(std::to_string(pid));
    return true;
  }
  bool open(const std::string& document) override {
    started.push_back("open " + document);
    return true;
  }
};

TEST(Launch, StartsOnceThenBringsToFront) {
  TempDir dir;
  Installation inst(dir);
  FakeLauncher fake;
  // The former launcher is kept to be put back at the end, since fake dies with this test.
  Launcher* previous = setLauncher(&fake);
  TData data;
  data.NSIPath = inst.nsi;
  SwitchToProgram(Target::Tarsa6, data);  // not in the program folder: nothing
  EXPECT_TRUE(fake.started.empty());
  writeFile(inst.program + "tarsa6", "x");
  SwitchToProgram(Target::Tarsa6, data);
  // The first press found no window and started the program, which announced one; this press finds
  // that window, so started keeps a single entry.
  SwitchToProgram(Target::Tarsa6, data);
  EXPECT_EQ(fake.started, (std::vector<std::string>{inst.program + "tarsa6"}));
  EXPECT_EQ(fake.looked.back(), "TMainForm|Тарса 6");
  EXPECT_TRUE(fake.activated.empty());  // found by its announced window
  // These three programs are not installed. The window is looked for before the file, so looked
  // grows while started stays at one.
  SwitchToProgram(Target::Mpcbase, data);
  EXPECT_EQ(fake.looked.back(), "TForm1|База данных ПДК");
  SwitchToProgram(Target::Prodcodes, data);
  EXPECT_EQ(fake.looked.back(), "TMainForm|Перелік виробництв");
  SwitchToProgram(Target::Ratebook, data);
  EXPECT_EQ(fake.looked.back(), "TMainForm|Нормативи ГДВ");
  EXPECT_EQ(fake.started.size(), 1u);

  OpenUserManual();  // no manual: nothing
  EXPECT_EQ(fake.started.size(), 1u);
  writeFile(inst.program + "tarsa6xpl.pdf", "%PDF");
  OpenUserManual();
  EXPECT_EQ(fake.started.back(), "open " + inst.program + "tarsa6xpl.pdf");
  setLauncher(previous);
}

// An outside utility announces no window: while the copy started here
// runs, a press brings its window to the front; once it ended, a press
// starts it again.
TEST(Launch, AUtilityStartedHereIsBroughtToTheFrontWhileItRuns) {
  TempDir dir;
  Installation inst(dir);
  FakeLauncher fake;
  Launcher* previous = setLauncher(&fake);
  TData data;
  data.NSIPath = inst.nsi;
  writeFile(inst.program + "ratebook", "x");
  writeFile(inst.program + "prodcodes.exe", "x");
  // Traced: Ratebook starts as 101, the second press activates 101, Prodcodes starts as 102, and
  // the last press activates 101 again.
  SwitchToProgram(Target::Ratebook, data);
  SwitchToProgram(Target::Ratebook, data);
  SwitchToProgram(Target::Prodcodes, data);
  SwitchToProgram(Target::Ratebook, data);
  EXPECT_EQ(fake.started, (std::vector<std::string>{inst.program + "ratebook", inst.program + "prodcodes.exe"}));
  EXPECT_EQ(fake.activated, (std::vector<std::string>{"101", "101"}));
  // With 101 ended, Ratebook is started anew as a third process, while Prodcodes, still running as
  // 102, is brought to the front.
  fake.alive.erase(101);
  SwitchToProgram(Target::Ratebook, data);
  SwitchToProgram(Target::Prodcodes, data);
  EXPECT_EQ(fake.started.size(), 3u);
  EXPECT_EQ(fake.started.back(), inst.program + "ratebook");
  EXPECT_EQ(fake.activated, (std::vector<std::string>{"101", "101", "102"}));
  // Another launcher knows none of these.
  FakeLauncher other;
  // Process ids remembered under the first launcher mean nothing to this one, so Prodcodes is
  // started and not activated.
  setLauncher(&other);
  SwitchToProgram(Target::Prodcodes, data);
  EXPECT_EQ(other.started, (std::vector<std::string>{inst.program + "prodcodes.exe"}));
  setLauncher(previous);
}

// The build's demo program folder holds the generators beside the program:
// its buttons are enabled and start them from there.
TEST(Launch, TheDemoProgramFolderStartsItsGenerators) {
  const std::string program = std::string(TARSA_BINARY_DIR) + "/demo-run/";
  if (!exists(program + "tarsa6")) GTEST_SKIP() << "no document generator in the build's demo program folder";
  // The program folder holds for the whole process, hence the reset at the end of the test.
  rt::os::setProgramFolder(program);
  FakeLauncher fake;
  Launcher* previous = setLauncher(&fake);
  TData data;
  const CommandStates commands = TestCommandFiles(data);
  EXPECT_TRUE(commands.ToT6);
  EXPECT_TRUE(commands.ToTXML);
  SwitchToProgram(Target::Tarsa6, data);
  SwitchToProgram(Target::Tarsa6, data);
  SwitchToProgram(Target::TarsaXml, data);
  EXPECT_EQ(fake.started, (std::vector<std::string>{program + "tarsa6", program + "tarsaxml"}));
  // Three presses give three searches but two starts: the second press for Tarsa6 ends at the
  // window it finds.
  EXPECT_EQ(fake.looked,
            (std::vector<std::string>{"TMainForm|Тарса 6", "TMainForm|Тарса 6", "TMainForm|Тарса XML"}));
  setLauncher(previous);
  rt::os::setProgramFolder({});
}

TEST(Launch, ReferenceCopiesReplaceWithoutQuestion) {
  TempDir dir;
  Installation inst(dir);
  TData data;
  data.NSIPath = inst.nsi;
  data.BackupPath = inst.program + "backup";
  testing::makeDirs(data.BackupPath);
  ScriptedDialogs dialogs;
  SaveReferenceCopies(data);
  EXPECT_EQ(readFile(data.BackupPath + "/pdk.dbf"), "pdk");
  // The backup now differs from the reference table, so the check below can tell which way the
  // restore copied.
  writeFile(data.BackupPath + "/pdk.dbf", "older");
  RestoreReferenceCopies(data);
  EXPECT_EQ(readFile(inst.nsi + "/PDK.DBF"), "older");  // the existing file, whatever its case
  EXPECT_EQ(readFile(inst.nsi + "/OBLIK.DBF"), "oblik");
}

}  // namespace
}  // namespace prep
