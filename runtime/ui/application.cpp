/*
 * Routes exceptions from event delivery to a single handler and sets up what a program needs from
 * Qt at start-up. The two callbacks live in function-local statics, so they can be set before an
 * application object exists. The runtime hooks are installed once and replace the plain pause by
 * one that keeps handling events on the application's thread.
 */
#include "runtime/ui/application.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>
#include <algorithm>
#include <stdexcept>

#include "runtime/os/process.h"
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

// The base class is built first, because the hooks read and may set the application font.
Application::Application(int& argc, char** argv) : QApplication(argc, argv) { installRuntimeHooks(); }

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    handleException(std::current_exception());
  }
  // An event whose handler threw is reported as not handled.
  return false;
}

void Application::setOnException(std::function<void(std::exception_ptr)> handler) { onException() = std::move(handler); }

void Application::setSilentException(std::function<bool(std::exception_ptr)> test) { silentTest() = std::move(test); }

void Application::handleException(std::exception_ptr error) {
  if (!error) return;
  // The program's handler comes first and ends the matter, so it also receives the exceptions that
  // the silent test would drop.
  if (onException()) {
    onException()(error);
    return;
  }
  if (silentTest() && silentTest()(error)) return;
  MessageBox(exceptionText(error), applicationTitle(), MB_OK | MB_ICONERROR);
}

bool loadQtTranslations() {
  // The application object owns the translator, which has to live as long as its texts are in use;
  // only a failed load deletes it here.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Ukrainian, QLocale::Ukraine), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

// An exception_ptr can be read only by throwing it again. A null one gives an empty text, and a
// thrown object not derived from std::exception gives the fixed message.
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
  rt::os::setPauseHook([](int ms) {
    QCoreApplication* app = QCoreApplication::instance();
    // Events belong to the application's thread, so any other thread just sleeps. The max keeps a
    // negative time from turning into a huge unsigned one.
    if (!app || QThread::currentThread() != app->thread()) {
      QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
      return;
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      // Events are handled at least once, even for a pause of 0. Handlers can therefore run inside
      // the pause and change state the caller relies on.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      qint64 left = ms - timer.elapsed();
      if (left <= 0) break;
      // Sleeps in short steps so that events do not wait: 25 ms left is slept as about 10, 10 and
      // 5.
      QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
    }
  });
}

}  // namespace rt::ui
