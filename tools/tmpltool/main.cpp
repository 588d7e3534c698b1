// tmpltool: writes the spreadsheet templates of the program folder from
// their readable sources (dist/templates/*.sheet; the format is in sheet.h).
//   tmpltool sheet SOURCE OUT.fods   the template as a flat spreadsheet, which
//                                    the build has LibreOffice store as .xlt
//   tmpltool ini OUT SOURCE...       TEMPLATE.INI from the sources' info lines
//   tmpltool describe SOURCE         the descriptor the engine will read
//   tmpltool rtf SOURCE OUT.rtf      an RTF template (rtf.h)
// An output whose content is unchanged is not written again, so the office
// conversion after it runs only when a template really changed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/tmpltool/fods.h"
#include "tools/tmpltool/rtf.h"
#include "tools/tmpltool/sheet.h"

namespace {

namespace fs = std::filesystem;

bool writeIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return true;
    }
  }
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) {
      std::fprintf(stderr, "tmpltool: cannot write %s\n", tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::fprintf(stderr, "tmpltool: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: tmpltool sheet SOURCE OUT.fods\n"
               "       tmpltool ini OUT SOURCE...\n"
               "       tmpltool describe SOURCE\n"
               "       tmpltool rtf SOURCE OUT.rtf\n");
  return 2;
}

int printDescriptor(const tmpltool::Template& t) {
  const auto blocks = tmpltool::describe(t);
  std::printf("%s: %zu blocks\n", t.name.c_str(), blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    const auto& b = blocks[k];
    std::printf("block %zu %s kind %d row %d", k, b.label.c_str(), b.kind, b.descRow);
    if (b.kind == 1) std::printf(" band %d,%d-%d,%d", b.f1, b.c1, b.f2, b.c2);
    std::printf("\n");
    for (const auto& f : b.fields)
      std::printf("  %s%s %d %d %d\n", f.name.c_str(), f.totals ? " (total)" : "", f.row, f.col, f.group);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  try {
    if (cmd == "sheet" && argc == 4) {
      const tmpltool::Template t = tmpltool::parseFile(argv[2]);
      const std::string stem = fs::path(argv[2]).stem().string();
      if (t.name != stem) throw tmpltool::SourceError(std::string(argv[2]) + ": 'template " + t.name + "' in a file named " + stem);
      return writeIfChanged(argv[3], tmpltool::flatSpreadsheet(t)) ? 0 : 1;
    }
    if (cmd == "ini" && argc >= 4) {
      std::vector<tmpltool::Template> all;
      for (int i = 3; i < argc; ++i) all.push_back(tmpltool::parseFile(argv[i]));
      return writeIfChanged(argv[2], tmpltool::templateIni(all)) ? 0 : 1;
    }
    if (cmd == "describe" && argc == 3) return printDescriptor(tmpltool::parseFile(argv[2]));
    if (cmd == "rtf" && argc == 4) return writeIfChanged(argv[3], tmpltool::rtfTemplate(argv[2])) ? 0 : 1;
  } catch (const tmpltool::SourceError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return usage();
}
