// The registration table of the pages: the main window's contents list in
// its order, each item with its form class, caption, picture and, once the
// page is built, the factory of its form. A new page adds its factory here,
// a form that answers the main window's hooks its entry in HookedForms.
#pragma once

#include <vector>

#include "prep/kit/page.h"
#include "prep/shell/program.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages();
// The forms outside the contents list that the main window's hooks reach.
const std::vector<HookedForm>& HookedForms();

}  // namespace prep
