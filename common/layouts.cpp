/*
 * Gathers the layouts of the embedded files into one list at the first look-up and answers later
 * ones by scanning it. The list is never changed once built, so the references and pointers handed
 * out into it stay good.
 */
#include "common/layouts.h"

#include "runtime/text/strings.h"

namespace common {

// Made by the build from common/layouts (cmake/EmbedLayouts.cmake).
extern const LayoutSource kLayoutSources[];
extern const int kLayoutSourceCount;

const std::vector<Layout>& AllLayouts() {
  // A LayoutError thrown in here leaves the list unbuilt, and the next call parses again.
  static const std::vector<Layout> all = [] {
    std::vector<Layout> out;
    for (int i = 0; i < kLayoutSourceCount; ++i) {
      auto part = ParseLayouts(kLayoutSources[i].text, kLayoutSources[i].file);
      for (auto& l : part) out.push_back(std::move(l));
    }
    CheckUniqueNames(out);
    return out;
  }();
  return all;
}

const Layout* FindLayout(std::string_view name) {
  for (const auto& l : AllLayouts())
    if (rt::text::equalsNoCase(l.name, name)) return &l;
  return nullptr;
}

const Layout& GetLayout(std::string_view name) {
  if (const Layout* l = FindLayout(name)) return *l;
  throw LayoutError("no layout of the table " + std::string(name) + " is declared");
}

}  // namespace common
