/*
 * Brings companion programs to the front or starts them, opens the manual and copies the reference
 * bases. Everything that touches the desktop goes through launcher(), which can be replaced.
 * SwitchToProgram tries an existing window first, then a process remembered in gStarted, and only
 * then starts the executable.
 */
#include "prep/shell/launch.h"

#include <map>

#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "runtime/os/process.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/finder.h"

namespace prep {
namespace {

class DesktopLauncher final : public Launcher {
 public:
  bool activateWindow(const std::string& windowClass, const std::string& caption) override {
    return rt::ui::bringWindowToFront(windowClass, caption);
  }
  int start(const std::string& program, const std::vector<std::string>& arguments) override {
    int pid = 0;
    return rt::os::startProgram(program, arguments, nullptr, &pid) ? pid : 0;
  }
  bool running(int pid) override { return rt::os::programRunning(pid); }
  bool activateProcess(int pid) override { return rt::ui::bringProcessWindowToFront(pid); }
  bool open(const std::string& document) override { return rt::os::openDocument(document); }
};

DesktopLauncher gDesktop;
// Null means that gDesktop is used. The pointer is not owned: setLauncher never deletes a
// launcher, so the installer must keep it alive while it is set.
Launcher* gLauncher = nullptr;
// The process each target was last started as.
std::map<Target, int> gStarted;

}  // namespace

Launcher& launcher() { return gLauncher ? *gLauncher : gDesktop; }

Launcher* setLauncher(Launcher* l) {
  Launcher* previous = gLauncher;
  gLauncher = l;
  // The remembered process ids have meaning only to the launcher that returned them.
  gStarted.clear();
  return previous;
}

TargetInfo targetInfo(Target t, const TData& data) {
  const std::string program = rt::os::programFolder();
  switch (t) {
    case Target::Tarsa6: return {"TMainForm", "Тарса 6", program + "\\tarsa6.exe"};
    case Target::TarsaXml: return {"TMainForm", "Тарса XML", program + "\\tarsaxml.exe"};
    case Target::Ratebook: return {"TMainForm", "Нормативи ГДВ", program + "\\ratebook.exe"};
    case Target::Prodcodes: return {"TMainForm", "Перелік виробництв", program + "\\prodcodes.exe"};
    // This utility is located relative to the reference folder, two levels up and then into UTILS,
    // while the others are in the program folder.
    case Target::Mpcbase: return {"TForm1", "База данных ПДК", data.NSIPath + "\\..\\..\\UTILS\\mpcbase.exe"};
  }
  return {};
}

void SwitchToProgram(Target t, const TData& data) {
  TargetInfo info = targetInfo(t, data);
  if (launcher().activateWindow(info.windowClass, info.caption)) return;
  // Started here and still running (perhaps still starting): brought to
  // the front when it shows a window, never started twice.
  const auto started = gStarted.find(t);
  if (started != gStarted.end()) {
    if (launcher().running(started->second)) {
      launcher().activateProcess(started->second);
      return;
    }
    // The process has ended, so its id is dropped before a new start; the system may give the same
    // number to another program.
    gStarted.erase(started);
  }
  // Without NSIPath the path built above has no base folder. The check comes this late so that a
  // window already open is still activated.
  if (t == Target::Mpcbase && data.NSIPath.empty()) return;
  std::string exe = FindExecutable(info.executable);
  if (exe.empty()) return;
  // A failed start returns 0 and is not remembered, so the next call tries again.
  if (const int pid = launcher().start(exe, {}); pid > 0) gStarted[t] = pid;
}

void OpenUserManual() {
  const std::string manual = rt::os::programFolder() + "tarsa6xpl.pdf";
  if (!FileExists(manual)) return;
  launcher().open(RealPath(manual));
}

void SaveReferenceCopies(const TData& data) {
  // With either folder unset, the names would begin at the root, so nothing is copied.
  if (data.NSIPath.empty() || data.BackupPath.empty()) return;
  for (const char* name : {"\\pdk.dbf", "\\oblik.dbf"}) CopyFileTo(data.NSIPath + name, data.BackupPath + name, true);
}

void RestoreReferenceCopies(const TData& data) {
  if (data.NSIPath.empty() || data.BackupPath.empty()) return;
  for (const char* name : {"\\pdk.dbf", "\\oblik.dbf"}) CopyFileTo(data.BackupPath + name, data.NSIPath + name, true);
}

}  // namespace prep
