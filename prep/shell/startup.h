// The start-up checks of the data-preparation program: the installation
// (KALDOR.INI and the reference folder), the database engine's language
// drivers, the first copies of the reference bases and the file tests that
// enable commands of the main window.
#pragma once

#include <functional>
#include <string>

#include "common/drivers.h"

namespace prep {

class TData;

// Settings store entries of the language drivers (common/drivers.h).
using common::kDBaseDriverSection;
using common::kDBaseLangDriver;
using common::kLangDriverValue;
using common::kParadoxDriverSection;
using common::kParadoxLangDriver;

// Commands of the main window enabled by file tests at start-up.
struct CommandStates {
  bool MenuPdkLoad = false;  // backup\pdk.dbf
  bool Mpcbase = false;      // ToolButton4, MenuMpcbase: NSI\..\..\UTILS\mpcbase.exe
  bool ToT6 = false;         // ToolButton1, MenuToT6: tarsa6.exe
  bool ToTXML = false;       // ToolButton3, MenuToTXML: tarsaxml.exe
  bool MenuPdkSave = false;  // NSI\pdk.dbf
};

// True when both language drivers are set as required (exact, case-sensitive).
bool CheckBdeDrivers();
// Sets both language drivers. Throws std::runtime_error when the settings
// store cannot be written.
void FixBdeDrivers();

struct StartupSteps {
  std::function<void()> loadSettings;                         // REPORT.INI into TData
  std::function<void(const CommandStates&)> applyCommands;   // main window
  std::function<void(const std::string&)> setDbIniName;      // "T6.INI"
};

// The start-up routine; every failure shows its message and returns false.
bool Initialize(TData& data, const StartupSteps& steps);

// The file tests of the commands (also used by tests).
CommandStates TestCommandFiles(const TData& data);

}  // namespace prep
