/*
 * Sends exceptions escaping Qt event delivery to one replaceable global handler; without one,
 * Guarded rethrows them.
 */
#include "prep/shell/application.h"

#include <stdexcept>

namespace prep {
namespace {
ExceptionHandler gHandler;
}

void setExceptionHandler(ExceptionHandler handler) { gHandler = std::move(handler); }

void HandleException(const std::exception& e) {
  if (gHandler) gHandler(e);
}

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (!gHandler) throw;
    gHandler(e);
  } catch (...) {
    if (!gHandler) throw;
    // The handler accepts only std::exception, so anything else thrown arrives as this generic
    // error.
    gHandler(std::runtime_error("Невідома помилка"));
  }
}

bool TarsaApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false if delivery throws, so Qt sees the event as unhandled.
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace prep
