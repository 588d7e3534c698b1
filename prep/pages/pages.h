// Creation of the page forms and of the shared pick-from-list dialogs at
// start-up, in their start-up order, and their registration with the main
// window (which must exist already).
#pragma once

namespace prep {

void CreatePageForms();
void DestroyPageForms();

}  // namespace prep
