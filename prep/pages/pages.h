// The registration table of the pages: the main window's contents list in
// its order, each item with its form class, caption, picture and, once the
// page is built, the factory of its form. A new page adds its factory here.
#pragma once

#include <vector>

#include "prep/kit/page.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages();
// The forms of the pages' library that are created at start-up besides the
// pages: those never shown, and the dialogs the main window's hooks reach.
const std::vector<FormEntry>& StartupForms();

}  // namespace prep
