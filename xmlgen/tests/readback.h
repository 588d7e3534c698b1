// Reading documents of the XML generator's tests back: the bytes of a file,
// how often an element opens in a document, and what xmllint says of a
// file (empty when it is well-formed).
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/os/testing/run.h"

namespace xmlgen::testing {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The openings of an element: "<name>", "<name " or "<name/".
inline int countElements(const std::string& doc, const std::string& element) {
  int n = 0;
  for (size_t at = doc.find("<" + element); at != std::string::npos; at = doc.find("<" + element, at + 1)) {
    const char next = doc[at + 1 + element.size()];
    n += next == '>' || next == ' ' || next == '/';
  }
  return n;
}

// xmllint's complaints about a document; empty when it is well-formed.
inline std::string xmllintFile(const std::string& path) {
  const rt::os::testing::ProgramRun run = rt::os::testing::runMerged({XMLLINT_EXE, "--noout", path});
  if (run.status == -1) return "xmllint did not start (scripts/install-deps): " + run.err;
  if (run.status != 0 && run.out.empty()) return "xmllint failed (" + std::to_string(run.status) + ")";
  return run.out;
}

}  // namespace xmlgen::testing
