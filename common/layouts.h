// The layouts of every table the programs create or upgrade, compiled in:
// the build embeds the layout files of common/layouts into the programs, so
// nothing at run time can be missing or differ from what the build made its
// tables from. The files are read once, at the first look-up.
#pragma once

#include <string_view>
#include <vector>

#include "common/layout.h"

namespace common {

// The layout of a table by its file name, without letter case ("OBJ.DB");
// LayoutError when none is declared.
const Layout& GetLayout(std::string_view name);
// The same, nullptr when none is declared.
const Layout* FindLayout(std::string_view name);
// Every declared layout, in the order of the files and of their tables.
const std::vector<Layout>& AllLayouts();

// One embedded layout file (made by the build).
struct LayoutSource {
  const char* file;
  const char* text;
};

}  // namespace common
