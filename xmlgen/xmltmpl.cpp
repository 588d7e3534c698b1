// xmltmpl FOLDER: writes the six templates of the XML substantiation
// (bases1.xml ... bases3new.xml) into FOLDER from the data-set
// declarations compiled into the program. A file whose bytes would not
// change is left as it is.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "xmlgen/datasets.h"
#include "xmlgen/xmltemplate.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xmltmpl FOLDER\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  try {
    fs::create_directories(folder);
    for (int objClass = 1; objClass <= 3; ++objClass)
      for (bool newFormat : {false, true}) {
        const std::string bytes =
            xmlgen::TemplateFileBytes(xmlgen::DocumentTemplate(xmlgen::DocumentDataSetDecls(), objClass, newFormat));
        const fs::path path = folder / xmlgen::TemplateFileName(objClass, newFormat);
        std::ifstream old(path, std::ios::binary);
        std::stringstream was;
        was << old.rdbuf();
        if (old && was.str() == bytes) continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + path.string());
      }
  } catch (const std::exception& e) {
    std::cerr << "xmltmpl: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
