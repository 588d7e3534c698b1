/*
 * Checks the installation at program start and prepares the folders and commands the main window
 * depends on. Initialize runs the checks in order and stops at the first failure: the KALDOR.INI
 * state, the reference folder, then the language drivers. It fills the paths in TData as it goes,
 * and TestCommandFiles reads those paths, so it has to run last. The main window and the settings
 * are reached through the optional hooks in StartupSteps, and an empty hook is skipped.
 */
#include "prep/shell/startup.h"

#include "common/kaldor.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/inifiles.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using namespace rt::ui;

bool CheckBdeDrivers() {
  if (rt::os::settingsRead(kParadoxDriverSection, kLangDriverValue, "") != kParadoxLangDriver) return false;
  return rt::os::settingsRead(kDBaseDriverSection, kLangDriverValue, "") == kDBaseLangDriver;
}

void FixBdeDrivers() {
  rt::os::settingsWrite(kParadoxDriverSection, kLangDriverValue, kParadoxLangDriver);
  rt::os::settingsWrite(kDBaseDriverSection, kLangDriverValue, kDBaseLangDriver);
}

CommandStates TestCommandFiles(const TData& data) {
  const std::string program = rt::os::programFolder();
  CommandStates c;
  c.MenuPdkLoad = FileExists(data.BackupPath + "\\pdk.dbf");
  // The empty check matters: without it the path would begin at the root of the current drive
  // instead of the reference folder.
  c.Mpcbase = !data.NSIPath.empty() && !FindExecutable(data.NSIPath + "\\..\\..\\UTILS\\mpcbase.exe").empty();
  c.ToT6 = !FindExecutable(program + "\\tarsa6.exe").empty();
  c.ToTXML = !FindExecutable(program + "\\tarsaxml.exe").empty();
  c.MenuPdkSave = !data.NSIPath.empty() && FileExists(data.NSIPath + "\\pdk.dbf");
  return c;
}

bool Initialize(TData& data, const StartupSteps& steps) {
  if (steps.loadSettings) steps.loadSettings();
  common::UseBdeDrivers();
  const std::string program = rt::os::programFolder();
  const common::KaldorIni kaldor = common::ReadKaldorIni();
  if (kaldor.state == common::KaldorIni::State::Missing) {
    MessageBox(
        "Файл KALDOR.INI не знайдено! \n"
        "Переконайтеся у правильності установки програми. \n"
        "Програма повинна бути встановлена в каталог KALDOR. ",
        "Помилка", MB_OK | MB_ICONERROR);
    return false;
  }
  if (kaldor.state == common::KaldorIni::State::TooLarge) {
    MessageBox(
        "Файл KALDOR.INI завеликий (більше 1 МБ). \n"
        "Переконайтеся у правильності установки програми. ",
        "Помилка", MB_OK | MB_ICONERROR);
    return false;
  }
  data.NSIPath = kaldor.NSI;
  data.DBPath = kaldor.Database;
  if (!DirectoryExists(data.NSIPath)) {
    MessageBox("Помилка в файлі KALDOR.INI. Довідкові бази не знайдені", "Помилка", MB_OK | MB_ICONERROR);
    return false;
  }
  if (steps.setDbIniName) steps.setDbIniName("T6.INI");
  if (!CheckBdeDrivers()) {
    int answer = MessageBox(
        "Невірно налаштований BDE. Налаштувати BDE програмно? (При зміні налаштувань BDE таблиці, що заповнені на "
        "невірних налаштуваннях, не будут коректно працювати. Їх слід перезаповнити). Для Windows 7 та вище або у "
        "випадку, коли після натискання \"Так\" програма не відповідатиме тривалий час, запустіть її від імені "
        "адміністратора (одноразово).",
        "Увага", MB_YESNO);
    if (answer == IDYES) {
      FixBdeDrivers();
      MessageBox("Для збереження змін в налаштуваннях BDE програма має бути перезапущена.", "Зміни прийняті", MB_OK);
      // Even a successful repair ends this start, because the new driver settings take effect
      // after a restart. Any answer but Yes carries on with the drivers as they are.
      return false;
    }
  }
  data.BackupPath = program + "backup";
  if (!DirectoryExists(data.BackupPath)) ForceDirectories(data.BackupPath);
  data.DefaultsPath = program + "defaults";
  for (const char* name : {"\\pdk.dbf", "\\oblik.dbf"}) {
    // Existing backups are left alone. The copy's result is not examined, so a missing source does
    // not stop the start; the file tests below then leave the matching command disabled.
    if (!FileExists(data.BackupPath + name)) CopyFileTo(data.NSIPath + name, data.BackupPath + name, false);
  }
  if (steps.applyCommands) steps.applyCommands(TestCommandFiles(data));
  return true;
}

}  // namespace prep
