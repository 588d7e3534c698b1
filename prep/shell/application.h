// The application-wide exception handler of the data-preparation program:
// every exception that an event handler lets through reaches it instead of
// ending the program.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace prep {

using ExceptionHandler = std::function<void(const std::exception& e)>;
void setExceptionHandler(ExceptionHandler handler);
// Passes the exception to the handler (nothing when none is installed).
void HandleException(const std::exception& e);

// Runs fn; an exception it lets through goes to the handler.
void Guarded(const std::function<void()>& fn);

// The application object: events whose handlers throw go to the handler.
class TarsaApplication : public QApplication {
 public:
  TarsaApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace prep
