// The start-up of the three programs, after every form exists: the splash
// window runs the program's start-up routine when it is activated (the
// activation step of common/splash.h), the program waits for its result in
// steps of 100 ms that keep messages flowing, and on success the
// open-database dialog is shown again and again while it answers 3 (ask
// again). Each program draws its own splash picture.
#pragma once

#include <functional>

#include "common/splash.h"
#include "runtime/ui/forms.h"

namespace common::ui {

// A form or data module of the start-up order: its class name, and how it is
// made and freed (its global instance set and cleared).
struct FormEntry {
  const char* className;  // "TFormTitle"
  void (*create)();
  void (*destroy)();
};

// An entry whose form is the class T with the global instance *Instance.
template <class T, T** Instance>
constexpr FormEntry FormOf(const char* className) {
  return {className, [] { *Instance = new T(); },
          [] {
            delete *Instance;
            *Instance = nullptr;
          }};
}

// A pause that keeps window messages flowing.
void PauseWithEvents(int ms);

class SplashWindow : public rt::ui::SplashForm {
  Q_OBJECT

 public:
  SplashWindow(const char* name, std::function<bool()> routine);

  // 0 while the checks run, 6 checks passed (pause running), 1 success, 2 failure.
  int StartResult() const { return activation_.Result(); }
  // The activation step; runs once (the window's activation, or the wait
  // when the window system activates no window). A routine that throws
  // shows the error's text in a "Помилка" box and fails.
  void RunActivation();
  bool activated() const { return activation_.Activated(); }

  // The pause after the checks (one second; tests shorten it).
  static inline int PauseMs = 1000;

 protected:
  void FormActivate() override;

 private:
  std::function<bool()> routine_;
  common::SplashActivation activation_;
};

// Shows the splash and waits for its result, then closes it. True when the
// start-up checks passed.
bool WaitForSplash(SplashWindow& splash);

// The open-database dialog of the start-up: openDatabase again and again
// while it answers 3, an error it throws going to the application's handler
// (and asking again) unless the handler asked the application to terminate
// (Terminate). True when it answered 1 and the folder dialog's modal
// result is 1 (a folder was confirmed).
bool OpenFirstDatabase(const std::function<int()>& openDatabase, const rt::ui::Form& folderDialog);

// The program block after the forms exist and the handler is installed:
// the splash's wait, the first open-database dialog, and the main window
// shown when a folder was opened. True when the message loop is to run.
bool RunStartup(SplashWindow& splash, const std::function<int()>& openDatabase, const rt::ui::Form& folderDialog,
                rt::ui::Form& mainWindow);

}  // namespace common::ui
