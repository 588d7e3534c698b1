/*
 * Carries the program from created forms to a visible main window, on the calling thread.
 * RunStartup first waits for the splash, then repeats the database dialog, then shows the main
 * window; a step that fails skips the rest. All waiting goes through PauseWithEvents, whose
 * message processing is what lets the splash receive its activation.
 */
#include "common/ui/startup.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "common/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace common::ui {

void PauseWithEvents(int ms) {
  QElapsedTimer timer;
  timer.start();
  // Runs before the first time check, so a pause of 0 still processes messages once; WaitForSplash
  // uses this to give the splash its chance to activate.
  rt::ui::ProcessMessages();
  while (timer.elapsed() < ms) {
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, ms - timer.elapsed())));
    rt::ui::ProcessMessages();
  }
}

SplashWindow::SplashWindow(const char* name, std::function<bool()> routine)
    : SplashForm(name), routine_(std::move(routine)) {}

void SplashWindow::FormActivate() { RunActivation(); }

void SplashWindow::RunActivation() {
  activation_.Run(routine_, PauseMs, [](const std::string& message) {
    rt::ui::MessageBox(message, "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
  });
}

bool WaitForSplash(SplashWindow& splash) {
  splash.Show();
  PauseWithEvents(0);
  // Without a window system that activates the splash, the wait runs its
  // activation step itself.
  if (!splash.activated()) splash.RunActivation();
  while (splash.StartResult() != 1 && splash.StartResult() != 2) PauseWithEvents(100);
  splash.Close();
  return splash.StartResult() == 1;
}

bool OpenFirstDatabase(const std::function<int()>& openDatabase, const rt::ui::Form& folderDialog) {
  int result = 3;
  do {
    // An open that fails on an error is reported and the dialog shown again.
    result = 3;
    Guarded([&] { result = openDatabase(); });
  } while (result == 3 && !Terminated());
  // Termination is tested first, so a request to terminate refuses the start even when the dialog
  // answered 1.
  return !Terminated() && result == 1 && folderDialog.ModalResult() == rt::ui::mrOk;
}

bool RunStartup(SplashWindow& splash, const std::function<int()>& openDatabase, const rt::ui::Form& folderDialog,
                rt::ui::Form& mainWindow) {
  if (!WaitForSplash(splash)) return false;
  if (!OpenFirstDatabase(openDatabase, folderDialog)) return false;
  mainWindow.Show();
  return true;
}

}  // namespace common::ui
