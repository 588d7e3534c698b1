// Test support: a copy of one of the build's program folders (demo-built,
// the demo as built; demo-prepared, the demo as the data-preparation
// program leaves it after one open), set as the program folder of the test.
#pragma once

#include <string>

namespace common::testing {

class ProgramCopy {
 public:
  // Copies `source` (a folder with KALDOR.INI and DATA/NSI, DATA/DEMO) to
  // `folder`, writes its KALDOR.INI naming its own reference and database
  // folders and a settings store with the language drivers right beside
  // it, and sets both as the program's for the object's lifetime. `present`
  // is false, and nothing is copied or set, when the build has no such
  // folder.
  ProgramCopy(const std::string& source, const std::string& folder);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  bool present = false;
  std::string program;  // folder + "/"
  std::string db;       // program + "DATA/DEMO"
  std::string nsi;      // program + "DATA/NSI"

  // An executable of the program folder as a stand-in (an empty file with
  // the execute bit), e.g. "tarsa6xpl".
  void standIn(const std::string& name) const;
};

}  // namespace common::testing
