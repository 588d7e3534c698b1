// The data-preparation program's use of the application-wide exception
// handler: code that runs outside an event (the start-up sequence, menu
// handlers called directly) passes its errors to the same handler.
#pragma once

#include <exception>
#include <functional>

namespace prep {

// Installs the handler (nullptr: the runtime's default error box).
void setExceptionHandler(std::function<void(const std::exception& e)> handler);

// Runs fn; an exception it lets through goes to the application's handler.
void Guarded(const std::function<void()>& fn);

}  // namespace prep
