// The programs' use of the application-wide exception handler: the
// handler takes the exception itself, and code that runs outside an event
// (the start-up sequence, handlers called directly) passes its errors to the
// same handler.
#pragma once

#include <exception>
#include <functional>

class QAction;

namespace common::ui {

// Installs the handler (nullptr: the runtime's default error box).
void setExceptionHandler(std::function<void(const std::exception& e)> handler);

// Runs fn; an exception it lets through goes to the application's handler.
void Guarded(const std::function<void()>& fn);

// Runs fn, Guarded, when the menu item or tool button is triggered.
void OnTriggered(QAction* action, std::function<void()> fn);

// Asks the application to terminate: the message loop ends once the
// current handler returns, and a start-up that has not reached the loop yet
// does not go on to it.
void Terminate();
bool Terminated();
// Clears the request (tests that start a program again).
void ResetTerminated();

}  // namespace common::ui
