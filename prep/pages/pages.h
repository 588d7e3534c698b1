// The registration table of the pages: the main window's contents list in
// its order, each item with its form class, caption, picture and, once the
// page is built, the factory of its form. A new page adds its factory here,
// a form that is no page (but lives as long as they do) its entry in
// OtherForms().
#pragma once

#include <vector>

#include "prep/kit/page.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages();
// The forms made at start-up besides the pages, in the order they are made.
const std::vector<FormEntry>& OtherForms();

}  // namespace prep
