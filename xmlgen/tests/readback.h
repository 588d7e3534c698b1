// Reading documents of the XML generator's tests back: the bytes of a file,
// how often an element opens in a document, and what xmllint says of a
// file (empty when it is well-formed).
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

inline std::string xmllintFile(const std::string& path) {
  std::string out;
  FILE* p = ::popen(("'" + std::string(XMLLINT_EXE) + "' --noout '" + path + "' 2>&1").c_str(), "r");
  if (!p) return "xmllint did not start (scripts/install-deps)";
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int rc = ::pclose(p);
  if (rc != 0 && out.empty()) out = "xmllint failed (" + std::to_string(rc) + ")";
  return out;
}

}  // namespace xmlgen::testing
