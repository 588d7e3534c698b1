#include "runtime/ui/application.h"

#include <QFont>
#include <QFontDatabase>
#include <stdexcept>

#include "runtime/ui/dialogs.h"

namespace rt::ui {

namespace {
std::function<void(std::exception_ptr)>& onException() {
  static std::function<void(std::exception_ptr)> handler;
  return handler;
}
std::function<bool(std::exception_ptr)>& silentTest() {
  static std::function<bool(std::exception_ptr)> test;
  return test;
}
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { installRuntimeHooks(); }

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    handleException(std::current_exception());
  }
  return false;
}

void Application::setOnException(std::function<void(std::exception_ptr)> handler) { onException() = std::move(handler); }

void Application::setSilentException(std::function<bool(std::exception_ptr)> test) { silentTest() = std::move(test); }

void Application::handleException(std::exception_ptr error) {
  if (!error) return;
  if (onException()) {
    onException()(error);
    return;
  }
  if (silentTest() && silentTest()(error)) return;
  MessageBox(exceptionText(error), applicationTitle(), MB_OK | MB_ICONERROR);
}

std::string exceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Невідома помилка";
  }
  return {};
}

void installRuntimeHooks() {
  // A readable default with Cyrillic letters wherever the desktop gives none.
  static bool done = false;
  if (done) return;
  done = true;
  const QString family = QApplication::font().family();
  if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic))
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  // TODO(lead): rt::os::setPauseHook([](int ms) { keep events flowing for ms }) once runtime/os offers it.
}

}  // namespace rt::ui
