/*
 * Sends errors from menu actions and directly called code to one handler, and keeps a flag that
 * records a request to quit.
 */
#include "common/ui/application.h"

#include <QAction>
#include <stdexcept>

#include "runtime/ui/application.h"

namespace common::ui {

namespace {
bool gTerminated = false;
}  // namespace

void Terminate() {
  // The flag is needed beside quit(), which has no effect before the event loop runs; start-up
  // code can test it there.
  gTerminated = true;
  QCoreApplication::quit();
}

bool Terminated() { return gTerminated; }

void ResetTerminated() { gTerminated = false; }

void OnTriggered(QAction* action, std::function<void()> fn) {
  // The action is also the context object, so the connection ends with it.
  QObject::connect(action, &QAction::triggered, action, [fn = std::move(fn)] { Guarded(fn); });
}

void setExceptionHandler(std::function<void(const std::exception& e)> handler) {
  if (!handler) {
    rt::ui::Application::setOnException({});
    return;
  }
  rt::ui::Application::setOnException([handler = std::move(handler)](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      handler(e);
    } catch (...) {
      handler(std::runtime_error("Невідома помилка"));
    }
  });
}

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    rt::ui::Application::handleException(std::current_exception());
  }
}

}  // namespace common::ui
