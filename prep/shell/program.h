// The program block of the data-preparation program: every form and the
// data module created once, the exception handler installed, the splash's
// checks, the open-database dialog while it answers 3.
#pragma once

#include <vector>

#include "prep/kit/page.h"

namespace prep {

// Creates every form and the data module once, in the start-up order: the
// main window first (its contents list from the pages' registration table),
// then each form in its place: the shell's forms and the data module, the
// page forms of the table that are built (each registered with the main
// window by its class name) and `forms`, the other forms of the pages'
// libraries (StartupForms: the title-page details, the public-information
// switches, and the forms that connect the main window's hooks as they are
// made).
void CreateForms(std::vector<PageEntry> pages, std::vector<FormEntry> forms = {});
// Frees them again in the reverse order (tests); the docked page is
// undocked first.
void DestroyForms();

// Steps 3 to 5: the handler, the splash and its wait, the open-database
// dialog again and again while it answers 3. True when a folder was opened
// and the message loop is to run (the main window is shown then).
bool StartProgram();

}  // namespace prep
