// The registration table of the pages: the main window's contents list in
// its order, each item with its form class, caption, picture and, once the
// page is built, the factory of its form. A new page adds its factory here.
#pragma once

#include <vector>

#include "prep/kit/page.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages();
// The forms of the pages' libraries that the program creates at start-up
// besides the contents pages, each at its place in the start-up order
// (CreateForms): the title-page details and the public-information switches
// (never shown), and the forms the main window reaches through its hooks,
// which connect them as they are made (the cash-flow page, the fill rules
// with their editor, the substance exclusions, the substance reference
// book).
const std::vector<FormEntry>& StartupForms();

}  // namespace prep
