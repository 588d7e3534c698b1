// The program block of the data-preparation program: every form and the
// data module created once, the exception handler installed, the splash's
// checks, the open-database dialog while it answers 3.
#pragma once

#include <functional>

namespace prep {

// Creates every form of the shell and the data module in the start-up order
// (the main window first). createPageForms runs right after the data module:
// it creates the page forms and the other forms of the program and registers
// the pages with the main window (MainForm->RegisterPage).
void CreateForms(const std::function<void()>& createPageForms = {});
// Frees the shell's forms again (tests); the docked page is undocked first,
// page forms are left to their creator.
void DestroyForms();

// Steps 3 to 5: the handler, the splash and its wait, the open-database
// dialog again and again while it answers 3. True when a folder was opened
// and the message loop is to run (the main window is shown then).
bool StartProgram();

}  // namespace prep
