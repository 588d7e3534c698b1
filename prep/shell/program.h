// The program block of the data-preparation program: every form and the
// data module created once, the exception handler installed, the splash's
// checks, the open-database dialog while it answers 3.
#pragma once

namespace prep {

// Creates every form of the shell and the data module in the start-up order
// (the main window first); page forms register themselves with the main
// window as they are created.
void CreateForms();
// Frees them again (tests).
void DestroyForms();

// Steps 3 to 5: the handler, the splash and its wait, the open-database
// dialog again and again while it answers 3. True when a folder was opened
// and the message loop is to run (the main window is shown then).
bool StartProgram();

}  // namespace prep
