// Test support: opens the database of a program folder once, offscreen, as
// the data-preparation program's main window does at a start, so that the
// folder holds what the program leaves in it (the DOZVIL tables made and
// filled, the fill rules, the exclusion list, the folder written into
// KALDOR.INI). The build runs it on a copy of the demo program folder.
//
//   prep_open_database <program folder>
//
// The program folder's KALDOR.INI names the reference and database folders;
// its settings.ini holds the language drivers. Every form is created, the
// start-up checks run, the open-database dialog is answered "Вибрати" on
// the folder KALDOR.INI offers, and the program closes again. Any box the
// start-up or the open shows is a failure: it is printed and the exit code
// is 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prep/pages/pages.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_start.h"
#include "prep/shell/program.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: prep_open_database <program folder>\n");
    return 2;
  }
  std::string program = argv[1];
  if (program.empty() || program.back() != '/') program += '/';
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(program + "settings.ini");

  rt::ui::Application app(argc, argv);
  rt::ui::setApplicationTitle("Тарса 6 X +");
  int failures = 0;
  rt::ui::DialogScript dialogs([&](const std::string& message) {
    std::fprintf(stderr, "prep_open_database: %s\n", message.c_str());
    ++failures;
  });
  dialogs.answerModal("FormOpen", [](QWidget&) { prep::FormOpen->ButtonOpen->click(); });

  prep::TFormStart::PauseMs = 0;
  prep::CreateForms(prep::ContentsPages(), prep::StartupForms());
  const bool opened = prep::StartProgram();
  if (prep::MainForm) prep::MainForm->Close();
  prep::DestroyForms();
  if (!opened) std::fprintf(stderr, "prep_open_database: the database of %s was not opened\n", program.c_str());
  return opened && failures == 0 ? 0 : 1;
}
