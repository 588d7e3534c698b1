// The application object of a program: the QApplication with the program's
// title and font, the application-wide exception handler, and the hook that
// keeps events flowing during the pauses of runtime/os.
//
// An exception that leaves an event handler reaches handleException: the
// program's OnException when set (a program may drop every error), else an
// error box with the message. Handlers connected through guard() never let
// an exception into Qt; Application::notify catches the rest as a backstop.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace rt::ui {

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // The application-wide exception handler (TMainForm.AppException and the
  // like); nullptr shows the default error box.
  static void setOnException(std::function<void(std::exception_ptr)> handler);
  // Exceptions that abandon an operation without any message (the data
  // layer's Abort): the test answers true for them.
  static void setSilentException(std::function<bool(std::exception_ptr)> test);
  static void handleException(std::exception_ptr error);

  // Runs the message loop until the main window closes.
  static int Run() { return exec(); }
};

// The text of an exception for a message box.
std::string exceptionText(std::exception_ptr error);

// Wraps an event handler so that an exception it throws goes to
// Application::handleException instead of through Qt.
template <class F>
auto guard(F f) {
  return [f = std::move(f)](auto&&... args) {
    try {
      f(std::forward<decltype(args)>(args)...);
    } catch (...) {
      Application::handleException(std::current_exception());
    }
  };
}

// Loads Qt's own Ukrainian texts (the buttons and captions of the standard
// file and folder dialogs, the edits' context menus ...) from Qt's
// translations folder; every program's start-up calls it once, after the
// application object is made. False when they are not installed: Qt's
// dialogs then speak English.
bool loadQtTranslations();

// Installs the pause hook of runtime/os (events flow during pauses) and the
// default font; Application does this itself, tests that make a plain
// QApplication call it.
void installRuntimeHooks();

}  // namespace rt::ui
